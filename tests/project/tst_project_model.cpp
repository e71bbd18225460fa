/*
 * Tests TProjectModel, the list model of file entries, each with an id, a kind (image or video), a
 * file-exists test and a mark for the single show. The choosers hand rows to the shows: the first,
 * next and marked entry of a kind, stepping over missing files and following names when rows move.
 * Entries are moved and removed by id, thumbnails are matched by id, and cell texts and colours
 * follow the locale and the missing state. Facts of loaded entries are read off the calling thread
 * and reported with their own roles.
 */
#include "project/project_model.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Only the name and kind are set; every other field keeps TFilesData's defaults.
TFilesData entry(const QString& name, int type = TProjectModel::kImage)
{
    TFilesData d;
    d.FileName = name;
    d.FileType = type;
    return d;
}

// A model of images (I) and videos (V) named by letter; `missing` lists files that do not exist.
void fill(TProjectModel& m, const QString& kinds, const QString& names, const QString& missing = {})
{
    // Clear lets a test fill the same model again. Each letter of names becomes one entry, and the
    // kind at the same position in kinds decides its type: 'V' is a video and anything else an
    // image.
    m.Clear();
    for (qsizetype i = 0; i < names.size(); ++i)
        m.Append(entry(names.mid(i, 1), kinds[i] == QLatin1Char('V') ? TProjectModel::kVideo : TProjectModel::kImage));
    const QSet<QChar> gone(missing.begin(), missing.end());
    // File existence is judged from the name's first letter alone, so no test of these choosers
    // touches the disk.
    m.SetFileExists([gone](const QString& f) { return !gone.contains(f.at(0)); });
}

// The names a show steps through: the first file, then `steps` times the next (wrapping to
// the first as the shows do), each handed out through the model.
QString walk(TProjectModel& m, int type, int steps)
{
    QString seen;
    // An empty result comes from FirstOfType returning -1, when no entry of the kind exists or
    // every one is missing.
    int row = m.FirstOfType(type);
    // The loop runs steps + 1 times, so a walk of 7 steps yields up to eight names.
    for (int i = 0; i <= steps && row >= 0; ++i) {
        // The row is noted before the next is looked up, so NextOfType knows which row holds the
        // name on screen.
        m.NoteHandedOut(type, row);
        const QString name = m.At(row).FileName;
        seen += name;
        row = m.NextOfType(type, name);
        if (row < 0)
            row = m.FirstOfType(type);
    }
    return seen;
}
}  // namespace

class TestProjectModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void factsOfLoadedEntriesAreReadAfterwards_data();
    void factsOfLoadedEntriesAreReadAfterwards();
    void choosersWalkTheList_data();
    void choosersWalkTheList();
    void nextFollowsTheNameWhenTheRowChanged();
    void selectedEntryMustExist();
    void marksKeepOnePerKind();
    void movesKeepIdentityAndRenumber();
    void movesBeforeOneOfTheMovedRows_data();
    void movesBeforeOneOfTheMovedRows();
    void removedRowsTakeTheirThumbnailsAlong();
    void cellTexts_data();
    void cellTexts();
    void cellTextsFollowTheLocale_data();
    void cellTextsFollowTheLocale();
    void missingFileSaysSoInGrey_data();
    void missingFileSaysSoInGrey();
};

void TestProjectModel::choosersWalkTheList_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // The walk goes by handed-out rows, not by name. After the second A (row 2) it goes on to C
    // rather than back to B, so repeated names do not trap the show. With B and D missing, the
    // walk is A, C, A, C and so on.
    QTest::newRow("repeated names go on to the end") << "IIII" << "ABAC" << "" << 0 << "ABACABAC";
    QTest::newRow("missing files are stepped over") << "IIII" << "ABCD" << "BD" << 0 << "ACACACAC";
    QTest::newRow("other kind skipped") << "IVIV" << "ABCD" << "" << 1 << "BDBDBDBD";
    QTest::newRow("first entry missing") << "III" << "ABC" << "A" << 0 << "BCBCBCBC";
    QTest::newRow("all missing") << "II" << "AB" << "AB" << 0 << "";
    QTest::newRow("no entry of the kind") << "VV" << "AB" << "" << 0 << "";
}

void TestProjectModel::choosersWalkTheList()
{
    QFETCH(QString, kinds);
    QFETCH(QString, names);
    QFETCH(QString, missing);
    QFETCH(int, type);
    QFETCH(QString, expected);
    TProjectModel m;
    fill(m, kinds, names, missing);
    QCOMPARE(walk(m, type, 7), expected);
}

void TestProjectModel::nextFollowsTheNameWhenTheRowChanged()
{
    TProjectModel m;
    fill(m, "IIII", "ABAC");
    // Rows 0 and 2 both hold A, and row 2 is the one noted as on screen.
    m.NoteHandedOut(0, 2);  // the second A is on screen
    QCOMPARE(m.NextOfType(0, "A"), 3);
    // The row handed out no longer holds the name shown: the search starts at the first A.
    QCOMPARE(m.NextOfType(0, "B"), 2);
    // The file on screen was removed from the list: nothing follows, the show starts again.
    m.RemoveIds({m.IdAt(2), m.IdAt(0)});
    // Neither A row is left, so no row holds the name and -1 is returned; a fresh start begins at
    // B, now row 0.
    QCOMPARE(m.NextOfType(0, "A"), -1);
    QCOMPARE(m.FirstOfType(0), 0);
}

void TestProjectModel::selectedEntryMustExist()
{
    TProjectModel m;
    fill(m, "IIVI", "ABCD", "B");
    // Nothing is marked yet, so there is no selected picture.
    QCOMPARE(m.SelectedOfType(0), -1);
    m.MarkForShow(1);  // B is marked, but its file is missing
    QCOMPARE(m.SelectedOfType(0), -1);
    m.MarkForShow(3);
    QCOMPARE(m.SelectedOfType(0), 3);
    // The picture mark on D gives nothing for videos, since the search is per kind.
    QCOMPARE(m.SelectedOfType(1), -1);
}

// MarkForShow keeps one mark per kind: marking C clears A, but not the video B. With a single
// entry in the list, MarkSingleFileSelected marks it; with two entries it marks neither.
void TestProjectModel::marksKeepOnePerKind()
{
    TProjectModel m;
    fill(m, "IVIV", "ABCD");
    m.MarkForShow(0);
    m.MarkForShow(1);
    m.MarkForShow(2);
    QVERIFY(!m.At(0).FileSelectedForShow);
    QVERIFY(m.At(1).FileSelectedForShow);  // the video mark stays
    QVERIFY(m.At(2).FileSelectedForShow);
    m.MarkForShow(2);                        // marking again keeps it
    QVERIFY(m.At(2).FileSelectedForShow);

    TProjectModel one;
    fill(one, "V", "A");
    one.MarkSingleFileSelected();
    QVERIFY(one.At(0).FileSelectedForShow);
    TProjectModel two;
    fill(two, "II", "AB");
    two.MarkSingleFileSelected();
    QVERIFY(!two.At(0).FileSelectedForShow && !two.At(1).FileSelectedForShow);
}

void TestProjectModel::movesKeepIdentityAndRenumber()
{
    TProjectModel m;
    fill(m, "IIIII", "ABCDE");
    const uint64_t b = m.IdAt(1), d = m.IdAt(3), a = m.IdAt(0);
    const QPersistentModelIndex keep = m.index(3, 2);  // D
    // D and B are moved before A. The result lists their new rows, and the rows keep list order
    // (B, then D) whatever the order of the ids.
    const std::vector<int> rows = m.MoveIds({d, b}, a);
    QCOMPARE(rows, (std::vector<int>{0, 1}));
    QString order;
    for (int i = 0; i < m.Count(); ++i)
        order += m.At(i).FileName;
    QCOMPARE(order, QStringLiteral("BDACE"));  // list order kept among the moved rows
    QCOMPARE(m.RowOfId(d), 1);
    // The persistent index on D follows it from row 3 to row 1.
    QCOMPARE(keep.row(), 1);
    // The number column shows the 1-based row, so row 4 reads "5" after the move.
    QCOMPARE(m.data(m.index(4, TProjectModel::ColNumber)).toString(), QStringLiteral("5"));
    // Target id 0 means the end of the list.
    m.MoveIds({a}, 0);  // to the end
    QCOMPARE(m.At(4).FileName, QStringLiteral("A"));
    // An unknown id moves nothing and returns no rows.
    QVERIFY(m.MoveIds({12345}, a).empty());
    QCOMPARE(m.Count(), 5);
}

void TestProjectModel::movesBeforeOneOfTheMovedRows_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("before");  // empty: the end
    QTest::addColumn<QString>("expected");
    // Moved rows gather before the first row after the target that is not moved. If no such row
    // follows, they go to the end. With B and D onto B, C is the next staying row, giving ABDCE.
    // With C and E onto E, nothing stays after E, so both go to the end, giving ABDCE. With D and
    // E onto D, the list stays ABCDE.
    QTest::newRow("a block onto its own first row stays") << "BC" << "B" << "ABCDE";
    QTest::newRow("a block onto its own last row stays") << "BC" << "C" << "ABCDE";
    QTest::newRow("scattered rows gather before the next row that stays") << "BD" << "B" << "ABDCE";
    QTest::newRow("before a moved row followed by moved rows only") << "DE" << "D" << "ABCDE";
    QTest::newRow("the last rows onto themselves") << "CE" << "E" << "ABDCE";
    QTest::newRow("to the end") << "AC" << "" << "BDEAC";
}

void TestProjectModel::movesBeforeOneOfTheMovedRows()
{
    QFETCH(QString, moved);
    QFETCH(QString, before);
    QFETCH(QString, expected);
    TProjectModel m;
    fill(m, "IIIII", "ABCDE");
    // Returns 0 for a name not in the list, the same value that means "the end"; it is called only
    // with names that are present.
    const auto idOf = [&m](QChar name) {
        for (int i = 0; i < m.Count(); ++i)
            if (m.At(i).FileName == QString(name))
                return m.IdAt(i);
        return uint64_t(0);
    };
    std::vector<uint64_t> ids;
    for (QChar c : moved)
        ids.push_back(idOf(c));
    QSignalSpy numbers(&m, &QAbstractItemModel::dataChanged);
    m.MoveIds(ids, before.isEmpty() ? 0 : idOf(before.at(0)));
    QString order;
    for (int i = 0; i < m.Count(); ++i)
        order += m.At(i).FileName;
    QCOMPARE(order, expected);
    QVERIFY(!numbers.isEmpty());  // the number column is repainted
}

void TestProjectModel::removedRowsTakeTheirThumbnailsAlong()
{
    TProjectModel m;
    fill(m, "III", "ABC");
    const uint64_t b = m.IdAt(1);
    // A row's thumbnail can be requested only once in its life, so a second take answers false.
    QVERIFY(m.TakeThumbnailRequest(1));
    QVERIFY(!m.TakeThumbnailRequest(1));  // one request per row in its life
    m.RemoveIds({b});
    // A thumbnail that arrives for a row that is gone is dropped.
    QVERIFY(!m.SetThumbnail(b, QImage(4, 3, QImage::Format_RGB32)));
    // After B is removed, C is at row 1, and a thumbnail given by its id is stored and read back
    // under ThumbnailRole.
    QVERIFY(m.SetThumbnail(m.IdAt(1), QImage(4, 3, QImage::Format_RGB32)));
    QCOMPARE(m.data(m.index(1, TProjectModel::ColThumbnail), TProjectModel::ThumbnailRole).value<QImage>().size(),
             QSize(4, 3));
}

void TestProjectModel::cellTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");
    QTest::newRow("12 MP picture") << 0 << 4000 << 3000 << qint64(2621440)
                                   << "/p/a.jpg\n4000 x 3000     [12.00 MP]     2,560 KB";
    QTest::newRow("huge picture") << 0 << 50000 << 50000 << qint64(512) << "/p/a.jpg\n50000 x 50000     [2500.00 MP]     512 bytes";
    // Type 1 rows are videos, so the cell holds the size alone with no picture part.
    QTest::newRow("unreadable") << 1 << 0 << 0 << qint64(-1) << "/p/a.jpg\n-1 bytes";
    QTest::newRow("10 MiB less one") << 1 << 0 << 0 << qint64(10485759) << "/p/a.jpg\n10,239 KB";
    QTest::newRow("10 MiB") << 1 << 0 << 0 << qint64(10485760) << "/p/a.jpg\n10 MB";
    QTest::newRow("15.25 MB") << 1 << 0 << 0 << qint64(15990784) << "/p/a.jpg\n15.25 MB";
    QTest::newRow("15.5 MB") << 1 << 0 << 0 << qint64(16252928) << "/p/a.jpg\n15.5 MB";
    QTest::newRow("GB") << 1 << 0 << 0 << qint64(1610612736) << "/p/a.jpg\n1.5 GB";
}

void TestProjectModel::cellTexts()
{
    QFETCH(int, type);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    // Setting a fixed default locale makes the texts the same on every machine.
    QLocale::setDefault(QLocale::c());
    TProjectModel m;
    TFilesData d = entry("/p/a.jpg", type);
    d.Width = width;
    d.Height = height;
    d.FileSize = size;
    d.FileDate = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1));
    m.Append(d);
    QCOMPARE(m.data(m.index(0, TProjectModel::ColFile)).toString(), expected);
    QCOMPARE(m.data(m.index(0, TProjectModel::ColDate)).toString().left(11), QStringLiteral("07.03.2024\n"));
    // The mark column's text differs between a video and a picture.
    QCOMPARE(m.data(m.index(0, TProjectModel::ColSelected)).toString(),
             type ? QStringLiteral("Видео для одиночного показа") : QStringLiteral("Картинка для одиночного показа"));
    // The accessible text of the number column is the 1-based row.
    QCOMPARE(m.data(m.index(0, TProjectModel::ColNumber), Qt::AccessibleTextRole).toString(), QStringLiteral("1"));
}

void TestProjectModel::cellTextsFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("video");
    QTest::newRow("en_US") << "en_US" << "4000 x 3000     [12.00 MP]     2,560 KB" << "15.25 MB";
    QTest::newRow("de_DE") << "de_DE" << "4000 x 3000     [12,00 MP]     2.560 KB" << "15,25 MB";
    // In ru_RU the digit group separator is a no-break space (U+00A0), and the decimal sign is a
    // comma.
    QTest::newRow("ru_RU") << "ru_RU" << QString::fromUtf8("4000 x 3000     [12,00 MP]     2\u00a0560 KB")
                           << "15,25 MB";
}

void TestProjectModel::cellTextsFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, picture);
    QFETCH(QString, video);
    QLocale::setDefault(QLocale(locale));
    TProjectModel m;
    TFilesData d = entry("/p/a.jpg", TProjectModel::kImage);
    d.Width = 4000;
    d.Height = 3000;
    d.FileSize = 2621440;
    d.FileDate = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
    m.Append(d);
    TFilesData v = entry("/p/v.mp4", TProjectModel::kVideo);
    v.FileSize = 15990784;
    m.Append(v);
    QCOMPARE(m.data(m.index(0, TProjectModel::ColFile)).toString(), QStringLiteral("/p/a.jpg\n") + picture);
    QCOMPARE(m.data(m.index(1, TProjectModel::ColFile)).toString(), QStringLiteral("/p/v.mp4\n") + video);
    // The date keeps its dots in every locale.
    QCOMPARE(m.data(m.index(0, TProjectModel::ColDate)).toString().left(11), QStringLiteral("31.12.2024\n"));
    // The C locale is restored so later tests don't run under the row's locale.
    QLocale::setDefault(QLocale::c());
}

void TestProjectModel::missingFileSaysSoInGrey_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("picture") << 0 << false << false << "/p/b.jpg\n4000 x 3000     [12.00 MP]     2,560 KB"
                             << "07.03.2024\n09:05:01";
    // A missing entry shows its name and the missing-file text instead of its facts; its empty
    // date and time leave just "\n" in the date cell.
    QTest::newRow("missing picture") << 0 << true << false << "/p/b.jpg\nФайл отсутствует" << "\n";
    QTest::newRow("missing marked picture") << 0 << true << true << "/p/b.jpg\nФайл отсутствует" << "\n";
    QTest::newRow("video") << 1 << false << false << "/p/b.jpg\n2,560 KB" << "07.03.2024\n09:05:01";
    QTest::newRow("missing video") << 1 << true << false << "/p/b.jpg\nФайл отсутствует" << "\n";
}

void TestProjectModel::missingFileSaysSoInGrey()
{
    QFETCH(int, type);
    QFETCH(bool, missing);
    QFETCH(bool, marked);
    QFETCH(QString, fileText);
    QFETCH(QString, dateText);
    QLocale::setDefault(QLocale::c());
    TProjectModel m;
    TFilesData present = entry("/p/a.jpg", TProjectModel::kImage);
    present.Width = 640;
    present.Height = 480;
    present.FileSize = 512;
    present.FileDate = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1));
    m.Append(present);
    // As a load reads it: a missing file leaves its sizes and date unknown.
    TFilesData d = entry("/p/b.jpg", type);
    d.FileMissing = missing;
    d.FileSize = missing ? -1 : 2621440;
    d.Width = missing || type ? 0 : 4000;
    d.Height = missing || type ? 0 : 3000;
    d.FileDate = missing ? QDateTime() : present.FileDate;
    d.FileSelectedForShow = marked;
    m.Append(d);
    const auto text = [&](int row, int col, int role = Qt::DisplayRole) { return m.data(m.index(row, col), role).toString(); };
    QCOMPARE(text(1, TProjectModel::ColFile), fileText);
    QCOMPARE(text(1, TProjectModel::ColFile, Qt::ToolTipRole), fileText);
    QCOMPARE(text(1, TProjectModel::ColFile, Qt::AccessibleTextRole), fileText);
    QCOMPARE(text(1, TProjectModel::ColDate), dateText);
    // 640 x 480 = 307200 pixels gives 0.31 MP, and 512 bytes stay as bytes.
    QCOMPARE(text(0, TProjectModel::ColFile), QStringLiteral("/p/a.jpg\n640 x 480     [0.31 MP]     512 bytes"));
    // The row's texts are grey like the mark of an unmarked entry; the mark keeps its colours.
    for (int col : {TProjectModel::ColNumber, TProjectModel::ColFile, TProjectModel::ColDate}) {
        const QVariant colour = m.data(m.index(1, col), Qt::ForegroundRole);
        QCOMPARE(colour.isValid(), missing);
        if (missing)
            QCOMPARE(colour.value<QColor>(), TProjectModel::GreyText());
        QVERIFY(!m.data(m.index(0, col), Qt::ForegroundRole).isValid());
    }
    const QColor mark = m.data(m.index(1, TProjectModel::ColSelected), Qt::ForegroundRole).value<QColor>();
    // A marked entry's mark is green, and an unmarked one's is grey, whether the file is missing
    // or not.
    QCOMPARE(mark, marked ? QColor(0, 128, 0) : TProjectModel::GreyText());
    QVERIFY(!m.data(m.index(1, TProjectModel::ColThumbnail), Qt::ForegroundRole).isValid());

    // The text follows the interface's language; only the missing entry's cell changes.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.SetMissingFileText(QStringLiteral("File missing"));
    QCOMPARE(text(1, TProjectModel::ColFile), missing ? QStringLiteral("/p/b.jpg\nFile missing") : fileText);
    // Only the missing entry's file cell is reported, as a range of that single cell.
    QCOMPARE(changed.count(), missing ? 1 : 0);
    if (missing) {
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), m.index(1, TProjectModel::ColFile));
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>(), m.index(1, TProjectModel::ColFile));
    }
}

// After its facts are read, a missing file stays in the list flagged as missing, while a folder or
// a device is removed. Only a picture gets a size, read from its header.
void TestProjectModel::factsOfLoadedEntriesAreReadAfterwards_data()
{
    QTest::addColumn<QString>("name");  // in the test's folder, or an absolute path
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QSize>("size");  // the picture's, as its header says
    QTest::newRow("picture") << "p.png" << 0 << true << false << QSize(8, 6);
    QTest::newRow("video") << "v.mp4" << 1 << true << false << QSize();
    QTest::newRow("missing") << "gone.png" << 0 << true << true << QSize();
    QTest::newRow("folder") << "folder.png" << 0 << false << false << QSize();
    QTest::newRow("device") << "/dev/null" << 1 << false << false << QSize();
}

void TestProjectModel::factsOfLoadedEntriesAreReadAfterwards()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(bool, kept);
    QFETCH(bool, missing);
    QFETCH(QSize, size);
    QTemporaryDir dir;
    // The picture is 8 x 6, the video holds plain text, and folder.png is a directory that carries
    // a picture's extension.
    QVERIFY(QImage(8, 6, QImage::Format_RGB32).save(dir.filePath("p.png")));
    QFile video(dir.filePath("v.mp4"));
    QVERIFY(video.open(QIODevice::WriteOnly) && video.write("not really a video") > 0);
    video.close();
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    const QString path = name.startsWith('/') ? name : dir.filePath(name);

    TProjectModel m;
    m.Append(entry(dir.filePath("p.png")));  // an entry added with its facts: not read again
    TFilesData loaded = entry(path, type);
    // FactsUnread asks the model to read the facts itself; a size of -1 is what a load leaves
    // before they are known.
    loaded.FactsUnread = true;
    loaded.FileSize = -1;
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.Append(loaded);
    // Nothing is read on the calling thread: the cell shows the name alone until the answer.
    QCOMPARE(m.data(m.index(1, TProjectModel::ColFile)).toString(), path);
    QVERIFY(m.At(1).FactsUnread);
    // The wait ends when the row is either dropped or filled, with up to 10 s for the read.
    QVERIFY(testsupport::waitUntil([&] { return m.Count() == 1 || !m.At(1).FactsUnread; }, 10000));
    QCOMPARE(m.Count(), kept ? 2 : 1);
    QVERIFY(!m.At(0).FactsUnread);
    if (!kept)
        return;
    const TFilesData& d = m.At(1);
    QCOMPARE(d.FileMissing, missing);
    QCOMPARE(d.FileSize, missing ? -1 : QFileInfo(path).size());
    QCOMPARE(d.FileDate.isValid(), !missing);
    // A video or a missing file keeps a 0 x 0 size.
    QCOMPARE(QSize(d.Width, d.Height), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(m.data(m.index(1, TProjectModel::ColFile)).toString().endsWith(m.MissingFileText()), missing);
    // The change names the facts' roles alone: the editor does not take it for an edit.
    QCOMPARE(changed.count(), 1);
    // The single change carries FactsRoles as its roles argument.
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), TProjectModel::FactsRoles());
}

QTEST_MAIN(TestProjectModel)
#include "tst_project_model.moc"
