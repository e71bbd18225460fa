// The project editor's file actions, keys, drops, moves, cursor and thumbnails, on an editor
// of its own (no main window) on the offscreen screens.
#include "core/common.h"
#include "core/lang.h"
#include "show/video_show.h"
#include "project/file_entry.h"
#include "project/file_texts.h"
#include "project/project_model.h"
#include "project/thumbnail_loader.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/desktop_opener.h"
#include "support/editor_lists.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "ui/image_viewer.h"
#include "ui/monitor_project.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using testsupport::dropUrls;
using testsupport::listOrder;
using testsupport::waitUntil;

namespace {

// Letters of the selected rows' files, in list order.
QString selectedNames(TfMonitorProject& p)
{
    // Takes the completeBaseName of each selected row's file, so "A.png" gives "A". An empty
    // selection gives an empty string, which the tests compare against "".
    QStringList names;
    for (int row : p.vst_files->SelectedRows())
        names << QFileInfo(p.FileAt(row).FileName).completeBaseName();
    return names.join(QLatin1Char(' '));
}

// Clears first, so only the given rows end up selected. Each row is selected through its column-0
// index with the Rows flag, which covers every column of the row. The current index is not
// touched, and an empty list leaves nothing selected.
void selectRows(TfMonitorProject& p, const QList<int>& rows)
{
    QItemSelectionModel* sm = p.vst_files->selectionModel();
    sm->clearSelection();
    for (int row : rows)
        sm->select(p.Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Keeps the given order, so a drop offers the files in the same sequence the test lists them.
QList<QUrl> urlsOf(const QStringList& files)
{
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    return urls;
}

// The monitor's show windows, as the main window gives them to the editor (monitor HDMI-1).
struct ShowWindows {
    // Wires the three show windows and the editor to each other. It sets monitor key "HDMI-1" and
    // MonitorNum 1 on all three, points each window's ParentMonitorProject at the editor, and
    // hands the editor their addresses. The black screen is built with a null parent.
    explicit ShowWindows(TfMonitorProject& p) : editor(p), black(nullptr)
    {
        p.FMonitorKey = QStringLiteral("HDMI-1");
        image.MonitorNum = video.MonitorNum = black.MonitorNum = 1;
        image.ParentMonitorProject = video.ParentMonitorProject = black.ParentMonitorProject = &p;
        p.FImageShow = &image;
        p.FVideoShow = &video;
        p.FBlackScreen = &black;
    }
    // The members are destroyed after this body runs, and the editor outlives this struct. The
    // editor's pointers are therefore cleared first, so it never keeps addresses of destroyed
    // windows. Only the image and video windows are closed here.
    ~ShowWindows()
    {
        editor.FImageShow = nullptr;
        editor.FVideoShow = nullptr;
        editor.FBlackScreen = nullptr;
        image.close();
        video.close();
    }
    // Held by reference because the destructor writes back into it; the editor must outlive this
    // struct.
    TfMonitorProject& editor;
    TfImageShow image;
    TfVideoShow video;
    TfBlackScreen black;
};

}  // namespace

// init gives each test its own editor and cleanup destroys it, so dialogs and questions never
// carry over between tests. m_dir and m_language live for the whole run, so files made by one test
// stay for the next.
class TestEditorFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newEntriesTakeTheirFileData();
    void addingFocusesTheFirstEntryOfAnEmptyList_data();
    void addingFocusesTheFirstEntryOfAnEmptyList();
    void vanishedAndFolderNamesAreSkipped();
    void dialogAddsTheChosenFilesInOrder();
    void cancelledDialogAddsNothingButMarksASingleEntry();
    void addDialogFolder_data();
    void addDialogFolder();
    void questionsAndTheirDefaultButtons_data();
    void questionsAndTheirDefaultButtons();
    void deleteSelectedDeletesWhatWasSelectedWhenAsked();
    void deleteSelectedChoosesTheNeighbour_data();
    void deleteSelectedChoosesTheNeighbour();
    void deletingTheKindOnScreenTurnsTheMonitorBlack_data();
    void deletingTheKindOnScreenTurnsTheMonitorBlack();
    void deleteKindOkAndCancel_data();
    void deleteKindOkAndCancel();
    void deleteAllClearsAndTurnsBlack();
    void keysOpenTheDialogAndTheQuestion();
    void droppedPicturesKeepTheirOrder_data();
    void droppedPicturesKeepTheirOrder();
    void onlyPictureFilesAreTaken();
    void oneDroppedPictureOnAnEmptyListIsMarked();
    void droppedFilesAreNeverMoved_data();
    void droppedFilesAreNeverMoved();
    void rowsMoveWithinTheList_data();
    void rowsMoveWithinTheList();
    void rowDragOfAnotherListIsRefused();
    void handOverTheMarkCell_data();
    void handOverTheMarkCell();
    void thumbnailsArriveForTheRowsInView();
    void thumbnailIsPaintedAtTheCellCorner_data();
    void thumbnailIsPaintedAtTheCellCorner();
    void listRowsColumnsAndFontFollowTheResolution_data();
    void listRowsColumnsAndFontFollowTheResolution();
    void rowsDeletedWhileTheirThumbnailsAreMade();
    void missingFileRowIsGreyedInTheTablesLanguage_data();
    void missingFileRowIsGreyedInTheTablesLanguage();
    void previewOfAFileBackSinceTheLoadGivesItsSize();
    void openInFileManager_data();
    void topButtonsTriggerTheirActions_data();
    void topButtonsTriggerTheirActions();
    void openInFileManager();

private:
    // Both helpers return the path inside m_dir. picture only writes an image when none is there
    // yet; file always rewrites its contents.
    QString picture(const QString& name, QSize size = {64, 48});
    QString file(const QString& name, const QByteArray& bytes = "x");
    void fillPictures(const QString& letters);
    QMessageBox* waitForQuestion();

    // One directory for every test and data row. A picture name reused later keeps the size it was
    // first made with.
    QTemporaryDir m_dir;
    TLanguage m_language;
    // Replaced by some tests with an editor built for another dpi. It is reset in cleanup, and
    // explicitly in the thumbnail-deletion test.
    std::unique_ptr<TfMonitorProject> m_p;
};

void TestEditorFiles::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Makes QFileDialog use Qt's own widget dialog. The tests drive it through its "fileNameEdit"
    // child line edit and read its name filters.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // No session bus: the file manager's requests take the fallback at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrelo-test-bus");
}

void TestEditorFiles::init()
{
    // Fixes the default locale, so numbers the tests compare in cell texts (such as "2500.00" or
    // "2 KB") do not depend on the machine's locale.
    QLocale::setDefault(QLocale::c());
    // A fresh, unshown editor. Tests that need painting, focus or drops call show() and wait for
    // it to be exposed.
    m_p = std::make_unique<TfMonitorProject>(m_language);
    // Gives the list room for the fixed drop positions the tests use, such as (100, 300).
    m_p->resize(900, 700);
}

void TestEditorFiles::cleanup()
{
    // Destroys the editor together with any dialog or question it still owns.
    m_p.reset();
}

// An existing file is left as it is, so the size argument only counts the first time a name is
// used.
QString TestEditorFiles::picture(const QString& name, QSize size)
{
    const QString path = m_dir.filePath(name);
    if (!QFileInfo::exists(path)) {
        const QString format = QFileInfo(name).suffix().toLower();
        // The format comes from the lower-cased suffix. "size.jpg" and "lower.jpeg" are saved as
        // JPEG; "b.PNG", "UPPER.PNG" and any other suffix, such as "j2k" never reaching here, as
        // PNG.
        const QByteArray fmt = format == QLatin1String("jpeg") || format == QLatin1String("jpg") ? "JPEG" : "PNG";
        testsupport::gradientPicture(size).save(path, fmt.constData());
    }
    return path;
}

// Truncates any earlier contents. The default is one byte "x". "broken.jpg" with "not a picture"
// gives the 13 bytes later compared as its FileSize.
QString TestEditorFiles::file(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    // If the file cannot be opened the path is still returned, with no file behind it.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// One picture per letter, "A.png" ...
void TestEditorFiles::fillPictures(const QString& letters)
{
    // "ABC" gives A.png, B.png and C.png. An empty string makes an AddFiles call with an empty
    // list.
    QStringList files;
    for (QChar c : letters)
        files << picture(QString(c) + QStringLiteral(".png"));
    // All names go in one call as pictures, so the list order follows the letters.
    m_p->AddFiles(files, TProjectModel::kImage);
}

QMessageBox* TestEditorFiles::waitForQuestion()
{
    // The question may appear only after the event loop has run, so this polls for up to 2 s. On
    // timeout it may return null, which every caller checks with QVERIFY.
    waitUntil([this] { return m_p->Question() && m_p->Question()->isVisible(); }, 2000);
    return m_p->Question();
}

void TestEditorFiles::newEntriesTakeTheirFileData()
{
    // A real 400 x 300 JPEG, so width and height come from the decoded header.
    const QString pic = picture(QStringLiteral("size.jpg"), {400, 300});
    // 3000 bytes, used below for the size shown in the video's cell.
    const QString clip = file(QStringLiteral("clip.mp4"), QByteArray(3000, 'v'));
    // A picture that declares 50,000 x 50,000 pixels: its size comes from the header alone.
    QFile bomb(m_dir.filePath(QStringLiteral("bomb.png")));
    QVERIFY(bomb.open(QIODevice::WriteOnly));
    bomb.write(testsupport::pngHeaderOnly({50000, 50000}));
    bomb.close();
    // AddFiles returns how many entries it added, here both pictures.
    QCOMPARE(m_p->AddFiles({pic, bomb.fileName()}, TProjectModel::kImage), 2);
    QCOMPARE(m_p->AddFiles({clip}, TProjectModel::kVideo), 1);

    const TFilesData& d = m_p->FileAt(0);
    QCOMPARE(d.FileName, pic);
    QCOMPARE(d.FileSize, QFileInfo(pic).size());
    QCOMPARE(d.FileDate, QFileInfo(pic).lastModified());
    QCOMPARE(d.Width, 400);
    QCOMPARE(d.Height, 300);
    // FileType 0 is a picture and PauseTime 15 its default; the video entry below gets FileType 1
    // and PauseTime 0.
    QCOMPARE(d.FileType, 0);
    QCOMPARE(d.PauseTime, 15);
    QVERIFY(!d.FileSelectedForShow);
    QVERIFY(!d.ThumbnailRequested);
    QVERIFY(!d.Thumbnail);
    // A new entry is checked, though not marked for show: these are two separate flags.
    QVERIFY(m_p->FileChecked(0));
    // The header alone gives 50000, so the file is never decoded as a whole.
    QCOMPARE(m_p->FileAt(1).Width, 50000);
    // Only the second line of the file cell is compared. 50000 x 50000 = 2,500,000,000 pixels,
    // shown as 2500.00 MP.
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(1, TProjectModel::ColFile)).toString().section(u'\n', 1),
             QStringLiteral("50000 x 50000     [2500.00 MP]     %1 bytes").arg(bomb.size()));
    const TFilesData& v = m_p->FileAt(2);
    QCOMPARE(v.FileType, 1);
    QCOMPARE(v.PauseTime, 0);
    QCOMPARE(v.Width, 0);
    QCOMPARE(v.FileSize, qint64(3000));
    // A video's cell has no dimensions. 3000 bytes / 1024 = 2.93, and the cell shows "2 KB", so
    // the value is cut down rather than rounded.
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(2, TProjectModel::ColFile)).toString(),
             clip + QStringLiteral("\n2 KB"));
}

void TestEditorFiles::addingFocusesTheFirstEntryOfAnEmptyList_data()
{
    // before: letters already in the list. added: letters chosen in the dialog. selected,
    // currentRow: the state expected after the add. firstMarked: whether row 0 ends up marked for
    // show.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("firstMarked");
    // Adding to an empty list selects and focuses its first entry. It is marked only when exactly
    // one entry results, as in the second row. With entries already there, the earlier current row
    // (Y, row 1) stays.
    QTest::newRow("three into an empty list") << "" << "ABC" << "A" << 0 << false;
    QTest::newRow("one into an empty list") << "" << "A" << "A" << 0 << true;
    QTest::newRow("onto a list with entries") << "XY" << "ABC" << "Y" << 1 << false;
}

void TestEditorFiles::addingFocusesTheFirstEntryOfAnEmptyList()
{
    QFETCH(QString, before);
    QFETCH(QString, added);
    QFETCH(QString, selected);
    QFETCH(int, currentRow);
    QFETCH(bool, firstMarked);
    // Shown and exposed, because the test checks focus at the end.
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    fillPictures(before);
    // Only the "XY" row gets here. It makes Y current and selected, so the test can check the add
    // leaves them alone.
    if (!before.isEmpty()) {
        m_p->vst_files->selectionModel()->setCurrentIndex(m_p->Model()->index(1, 0),
                                                           QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
    }
    // Focus is put elsewhere, so the final hasFocus check proves the add moves focus to the list.
    m_p->edDescription->setFocus();
    QStringList files;
    for (QChar c : added)
        files << picture(QString(c) + QStringLiteral(".png"));
    // Through the dialog's path, so that the mark of a single entry follows as well.
    m_p->Act_AddImagesExecute();
    // The dialog is not modal-blocking here: Act_AddImagesExecute returns with it open, and the
    // test fills it in.
    QFileDialog* dialog = m_p->OpenImageEnDialog;
    QVERIFY(dialog && dialog->isVisible());
    dialog->setDirectory(m_dir.path());
    QStringList quoted;
    for (const QString& f : files)
        quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(quoted.join(QLatin1Char(' ')));
    QTest::keyClick(name, Qt::Key_Return);
    // Return accepted the dialog, which hides it.
    QVERIFY(!dialog->isVisible());

    // Splitting on an empty string with SkipEmptyParts yields single letters. "XY" plus "ABC"
    // expects "X Y A B C", so new entries go to the end.
    QCOMPARE(listOrder(*m_p), QStringList(before.split(QString(), Qt::SkipEmptyParts) +
                                      added.split(QString(), Qt::SkipEmptyParts))
                              .join(QLatin1Char(' ')));
    QCOMPARE(selectedNames(*m_p), selected);
    QCOMPARE(m_p->vst_files->currentIndex().row(), currentRow);
    // On an empty list the current cell is the file column, not column 0.
    if (before.isEmpty())
        QCOMPARE(m_p->vst_files->currentIndex().column(), int(TProjectModel::ColFile));
    QCOMPARE(m_p->FileAt(0).FileSelectedForShow, firstMarked);
    QVERIFY(m_p->vst_files->hasFocus());
}

void TestEditorFiles::vanishedAndFolderNamesAreSkipped()
{
    const QString a = picture(QStringLiteral("A.png"));
    const QString b = picture(QStringLiteral("B.png"));
    const QString gone = picture(QStringLiteral("gone.png"));
    QVERIFY(QFile::remove(gone));
    // A folder whose name looks like a picture, to show that folders are skipped like missing
    // files.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.png")));
    // Of four names only A and B are taken. The return value counts only the entries added.
    QCOMPARE(m_p->AddFiles({a, gone, m_dir.filePath(QStringLiteral("folder.png")), b}, TProjectModel::kImage), 2);
    QCOMPARE(listOrder(*m_p), QStringLiteral("A B"));
    // An unreadable picture is still added, with size 0 x 0.
    const QString broken = file(QStringLiteral("broken.jpg"), "not a picture");
    QCOMPARE(m_p->AddFiles({broken}, TProjectModel::kImage), 1);
    // An unreadable picture gets width 0. Its FileSize is still the real 13 bytes.
    QCOMPARE(m_p->FileAt(2).Width, 0);
    QCOMPARE(m_p->FileAt(2).FileSize, qint64(13));
}

void TestEditorFiles::dialogAddsTheChosenFilesInOrder()
{
    m_p->show();
    // Upper- and lower-case suffixes. v.MP4 exists but is never chosen.
    picture(QStringLiteral("b.PNG"));
    picture(QStringLiteral("a.jpg"));
    file(QStringLiteral("v.MP4"));
    m_p->Act_AddVideoExecute();
    QFileDialog* dialog = m_p->OpenImageEnDialog;
    QVERIFY(dialog);
    // One dialog object serves both add actions. It is window-modal and takes several existing
    // files.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QVERIFY(dialog->nameFilters().constFirst().startsWith(QLatin1String("Video Files (*.mpg *.MPG ")));
    dialog->reject();
    m_p->Act_AddImagesExecute();
    // The same pointer is visible again, so the dialog is reused and only its filter changes.
    QVERIFY(dialog->isVisible());
    const QString filter = dialog->nameFilters().constFirst();
    QVERIFY(filter.startsWith(QLatin1String("Image Files (*.png *.PNG *.jpeg *.JPEG ")));
    // Each extension is expected in lower and upper case, as the start of the filter shows, so 19
    // extensions give 38 "*." patterns.
    QCOMPARE(filter.count(QLatin1String("*.")), 2 * 19);
    dialog->setDirectory(m_dir.path());
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    // Typed as b then a. The list keeps this order rather than sorting.
    name->setText(QStringLiteral("\"b.PNG\" \"a.jpg\""));
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(listOrder(*m_p), QStringLiteral("b a"));
    // Added through the picture action, so the entry is a picture (FileType 0).
    QCOMPARE(m_p->FileAt(0).FileType, 0);
}

void TestEditorFiles::cancelledDialogAddsNothingButMarksASingleEntry()
{
    m_p->show();
    fillPictures(QStringLiteral("A"));
    QVERIFY(!m_p->FileAt(0).FileSelectedForShow);
    m_p->Act_AddImagesExecute();
    QVERIFY(m_p->OpenImageEnDialog->isVisible());
    // A rejected dialog adds nothing, yet after it closes the list's single entry is marked for
    // show.
    m_p->OpenImageEnDialog->reject();
    QCOMPARE(m_p->FileCount(), 1);
    QVERIFY(m_p->FileAt(0).FileSelectedForShow);
}

void TestEditorFiles::addDialogFolder_data()
{
    // Each data row fixes which folders the entries come from, the last-add folder, a folder
    // removed afterwards, and the folder the dialog should open in. When the last entry's folder
    // is gone, the expected answer steps back to an earlier entry's folder: a, b..b with b removed
    // gives a. With no usable folder at all, the answer is a null string.
    QTest::addColumn<QStringList>("entries");  // the folders of the list's entries, in order
    QTest::addColumn<QString>("lastAdd");      // the folder of the last add (shared), if any
    QTest::addColumn<QString>("removed");      // a folder deleted afterwards, if any
    QTest::addColumn<QString>("expected");     // empty: the dialog's own choice
    QTest::newRow("nothing added, empty list") << QStringList{} << "" << "" << "";
    QTest::newRow("the list's last entry") << QStringList{"a", "b"} << "" << "" << "b";
    QTest::newRow("the last entry's folder is gone") << QStringList{"a", "b"} << "" << "b" << "a";
    QTest::newRow("a gone folder's many entries count once")
        << QStringList{"a", "b", "b", "b", "b", "b"} << "" << "b" << "a";
    QTest::newRow("every entry's folder is gone") << QStringList{"b"} << "" << "b" << "";
    QTest::newRow("the last add wins") << QStringList{"a"} << "c" << "" << "c";
    QTest::newRow("the last add's folder is gone") << QStringList{"a"} << "c" << "c" << "a";
}

void TestEditorFiles::addDialogFolder()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, lastAdd);
    QFETCH(QString, removed);
    QFETCH(QString, expected);
    // A directory of its own holding folders a, b and c, each with one x.png, so removing one
    // folder does not touch m_dir.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    for (const QString& f : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        QVERIFY(dir.mkpath(f));
        QVERIFY(testsupport::gradientPicture({8, 8}).save(dir.filePath(f + QStringLiteral("/x.png"))));
    }
    for (const QString& f : entries)
        QCOMPARE(m_p->AddFiles({dir.filePath(f + QStringLiteral("/x.png"))}, TProjectModel::kImage), 1);
    // The shared last-add folder, left null when the row names none.
    QString shared = lastAdd.isEmpty() ? QString() : dir.filePath(lastAdd);
    // Points at a local variable. It is cleared once the check is done, and the editor itself is
    // destroyed in cleanup.
    m_p->FAddFolder = &shared;
    if (!removed.isEmpty())
        QVERIFY(QDir(dir.filePath(removed)).removeRecursively());
    QCOMPARE(m_p->AddDialogFolder(), expected.isEmpty() ? QString() : dir.filePath(expected));
    m_p->FAddFolder = nullptr;
}

void TestEditorFiles::questionsAndTheirDefaultButtons_data()
{
    // action is the QAction's object name and text the exact question. okIsDefault tells whether
    // OK or Cancel is the default button.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("okIsDefault");
    // Removing everything or the selection defaults to Cancel; removing one kind of file defaults
    // to OK.
    QTest::newRow("delete all") << "Act_DeleteAll" << "Удалить все файлы из списка?" << false;
    QTest::newRow("delete selected") << "Act_DeleteSelected" << "Удалить все выделенные файлы из списка?" << false;
    QTest::newRow("delete images") << "Act_DeleteImages" << "Удалить все файлы с картинками из списка?" << true;
    QTest::newRow("delete videos") << "Act_DeleteVideo" << "Удалить все файлы с видео из списка?" << true;
}

void TestEditorFiles::questionsAndTheirDefaultButtons()
{
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(bool, okIsDefault);
    m_p->show();
    fillPictures(QStringLiteral("AB"));
    // Found by object name, as the main window's menus would reach it.
    m_p->findChild<QAction*>(action)->trigger();
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->windowTitle(), QStringLiteral("Vantrelo"));
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->parentWidget(), m_p.get());
    QCOMPARE(box->standardButtons(), QMessageBox::Ok | QMessageBox::Cancel);
    // defaultButton is a QPushButton, cast so it compares with the button() result.
    QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()),
             box->button(okIsDefault ? QMessageBox::Ok : QMessageBox::Cancel));
    // A second request while it is open asks nothing more.
    m_p->findChild<QAction*>(action)->trigger();
    // Still one message box child, so the open question is reused and not stacked.
    QCOMPARE(m_p->findChildren<QMessageBox*>().size(), 1);
    // Esc is Cancel: nothing is deleted.
    QTest::keyClick(box, Qt::Key_Escape);
    // The editor drops its Question() pointer once the box is closed.
    QVERIFY(waitUntil([this] { return !m_p->Question(); }, 2000));
    QCOMPARE(listOrder(*m_p), QStringLiteral("A B"));
}

void TestEditorFiles::deleteSelectedDeletesWhatWasSelectedWhenAsked()
{
    m_p->show();
    fillPictures(QStringLiteral("ABCDE"));
    // B and C are selected when the question is asked.
    selectRows(*m_p, {1, 2});
    m_p->Act_DeleteSelectedExecute();
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    // Meanwhile a running show selects the entry it shows.
    m_p->vst_files->TakeRow(4);
    QCOMPARE(selectedNames(*m_p), QStringLiteral("E"));
    box->button(QMessageBox::Ok)->click();
    QCOMPARE(listOrder(*m_p), QStringLiteral("A D E"));
    // Rows 1 and 2 went, so the row now at index 1 (D, the one below them) is selected and
    // current.
    QCOMPARE(selectedNames(*m_p), QStringLiteral("D"));
    QCOMPARE(m_p->vst_files->currentIndex().row(), 1);
}

void TestEditorFiles::deleteSelectedChoosesTheNeighbour_data()
{
    // letters is the starting list, selected the rows chosen before asking, and ok the button
    // clicked. left and selectedAfter are the expected list and selection; marked is whether row 0
    // ends up marked for show.
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("selectedAfter");
    QTest::addColumn<bool>("marked");
    // Deleting B and D from ABCDE leaves A C E, and E, the row after the last deleted one, is
    // selected.
    QTest::newRow("middle rows: the one below") << "ABCDE" << QList<int>{1, 3} << true << "A C E" << "E" << false;
    // Deleting C and E: nothing follows E, so B, the row above the first deleted one, is selected.
    QTest::newRow("last row among them: the one above the first") << "ABCDE" << QList<int>{2, 4} << true << "A B D" << "B" << false;
    QTest::newRow("all rows: none") << "AB" << QList<int>{0, 1} << true << "" << "" << false;
    // Only B is left; it is selected and, being the single entry, marked for show.
    QTest::newRow("one left is marked") << "AB" << QList<int>{0} << true << "B" << "B" << true;
    // Nothing selected: the question is still asked, and OK removes nothing.
    QTest::newRow("nothing selected") << "AB" << QList<int>{} << true << "A B" << "" << false;
    QTest::newRow("cancel") << "ABC" << QList<int>{1} << false << "A B C" << "B" << false;
}

void TestEditorFiles::deleteSelectedChoosesTheNeighbour()
{
    QFETCH(QString, letters);
    QFETCH(QList<int>, selected);
    QFETCH(bool, ok);
    QFETCH(QString, left);
    QFETCH(QString, selectedAfter);
    QFETCH(bool, marked);
    m_p->show();
    fillPictures(letters);
    selectRows(*m_p, selected);
    m_p->Act_DeleteSelectedExecute();
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    QCOMPARE(listOrder(*m_p), left);
    QCOMPARE(selectedNames(*m_p), selectedAfter);
    // The current index follows the first selected row, but only when OK left a selection.
    if (!selectedAfter.isEmpty() && ok)
        QCOMPARE(m_p->vst_files->currentIndex().row(), m_p->vst_files->SelectedRows().front());
    // FileAt(0) only exists when rows remain; the "all rows" case ends empty.
    if (m_p->FileCount() > 0)
        QCOMPARE(m_p->FileAt(0).FileSelectedForShow, marked);
}

void TestEditorFiles::deletingTheKindOnScreenTurnsTheMonitorBlack_data()
{
    // selectedType picks which entry is deleted: 0 the picture B, 1 the video V. imageShown and
    // videoShown are what the monitor shows; black is whether it turns black.
    QTest::addColumn<int>("selectedType");
    QTest::addColumn<bool>("imageShown");
    QTest::addColumn<bool>("videoShown");
    QTest::addColumn<bool>("black");
    // The monitor turns black only when the deleted kind is the one on screen. Nothing showing
    // never turns it black.
    QTest::newRow("picture while pictures show") << 0 << true << false << true;
    QTest::newRow("video while pictures show") << 1 << true << false << false;
    QTest::newRow("video while a video shows") << 1 << false << true << true;
    QTest::newRow("picture while a video shows") << 0 << false << true << false;
    QTest::newRow("picture, nothing shows") << 0 << false << false << false;
}

void TestEditorFiles::deletingTheKindOnScreenTurnsTheMonitorBlack()
{
    QFETCH(int, selectedType);
    QFETCH(bool, imageShown);
    QFETCH(bool, videoShown);
    QFETCH(bool, black);
    // Gives the editor show windows to switch between. It must be made before any deletion reaches
    // them.
    ShowWindows shows(*m_p);
    m_p->show();
    fillPictures(QStringLiteral("AB"));
    m_p->AddFiles({file(QStringLiteral("V.mp4"))}, TProjectModel::kVideo);
    if (imageShown)
        shows.image.show();
    if (videoShown)
        shows.video.show();
    // The list is A B V, so row 1 is a picture and row 2 the video.
    selectRows(*m_p, {selectedType == 0 ? 1 : 2});
    m_p->Act_DeleteSelectedExecute();
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    // One of the three entries was removed.
    QCOMPARE(m_p->FileCount(), 2);
    QCOMPARE(shows.black.isVisible(), black);
    // A show window that was visible is hidden only when the monitor turned black.
    QCOMPARE(shows.image.isVisible(), imageShown && !black);
    QCOMPARE(shows.video.isVisible(), videoShown && !black);
    QCOMPARE(m_p->btnShow_BlackScreen->isChecked(), black);
}
void TestEditorFiles::deleteKindOkAndCancel_data()
{
    // type 0 deletes pictures and 1 videos. ok is the button clicked, imageShown whether pictures
    // are on screen, left the expected list, black whether the monitor turns black.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("imageShown");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("black");
    // The list is A V B W. Deleting the pictures while pictures show leaves V W and turns the
    // monitor black.
    QTest::newRow("pictures, OK, pictures show") << 0 << true << true << "V W" << true;
    QTest::newRow("pictures, OK, nothing shows") << 0 << true << false << "V W" << false;
    QTest::newRow("pictures, Cancel, pictures show") << 0 << false << true << "A V B W" << false;
    QTest::newRow("videos, OK, pictures show") << 1 << true << true << "A B" << false;
    QTest::newRow("videos, Cancel") << 1 << false << false << "A V B W" << false;
}

void TestEditorFiles::deleteKindOkAndCancel()
{
    QFETCH(int, type);
    QFETCH(bool, ok);
    QFETCH(bool, imageShown);
    QFETCH(QString, left);
    QFETCH(bool, black);
    ShowWindows shows(*m_p);
    m_p->show();
    // Pictures and videos alternate, so the list reads "A V B W" and each kind is scattered.
    m_p->AddFiles({picture(QStringLiteral("A.png"))}, 0);
    m_p->AddFiles({file(QStringLiteral("V.mp4"))}, 1);
    m_p->AddFiles({picture(QStringLiteral("B.png"))}, 0);
    m_p->AddFiles({file(QStringLiteral("W.mkv"))}, 1);
    // A and V are selected before asking, to see what selection survives.
    selectRows(*m_p, {0, 1});
    if (imageShown)
        shows.image.show();
    (type == 0 ? m_p->Act_DeleteImages : m_p->Act_DeleteVideo)->trigger();
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
    QCOMPARE(listOrder(*m_p), left);
    QCOMPARE(shows.black.isVisible(), black);
    QCOMPARE(shows.image.isVisible(), imageShown && !black);
    // After OK the remaining entries are unselected. Cancel leaves the earlier selection A V.
    if (ok)
        QCOMPARE(selectedNames(*m_p), QString());  // what remains is unselected
    else
        QCOMPARE(selectedNames(*m_p), QStringLiteral("A V"));
}
void TestEditorFiles::deleteAllClearsAndTurnsBlack()
{
    ShowWindows shows(*m_p);
    m_p->show();
    fillPictures(QStringLiteral("ABC"));
    m_p->Act_DeleteAllExecute();
    QVERIFY(waitForQuestion());
    // The second call returns the box that is already visible without waiting.
    waitForQuestion()->button(QMessageBox::Cancel)->click();
    QCOMPARE(m_p->FileCount(), 3);
    QVERIFY(!shows.black.isVisible());
    // OK turns the monitor black whatever it showed, the desktop included.
    QCOMPARE(m_p->ShowGroup->Down(), m_p->btnShow_DeskTop);
    m_p->Act_DeleteAllExecute();
    QVERIFY(waitForQuestion());
    waitForQuestion()->button(QMessageBox::Ok)->click();
    QCOMPARE(m_p->FileCount(), 0);
    // OK removed all three entries and switched the monitor to the black screen.
    QVERIFY(shows.black.isVisible());
    QCOMPARE(m_p->ShowGroup->Down(), m_p->btnShow_BlackScreen);
    // Again while black: it stays black.
    fillPictures(QStringLiteral("A"));
    m_p->Act_DeleteAllExecute();
    QVERIFY(waitForQuestion());
    waitForQuestion()->button(QMessageBox::Ok)->click();
    QVERIFY(shows.black.isVisible());
    QVERIFY(m_p->btnShow_BlackScreen->isChecked());
}
void TestEditorFiles::keysOpenTheDialogAndTheQuestion()
{
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    fillPictures(QStringLiteral("AB"));
    m_p->vst_files->setFocus();
    // Shift+Insert on the list opens the image dialog.
    QTest::keyClick(m_p->vst_files, Qt::Key_Insert, Qt::ShiftModifier);
    QVERIFY(m_p->OpenImageEnDialog && m_p->OpenImageEnDialog->isVisible());
    // The dialog was opened for pictures, not videos.
    QVERIFY(m_p->OpenImageEnDialog->nameFilters().constFirst().startsWith(QLatin1String("Image Files")));
    m_p->OpenImageEnDialog->reject();
    selectRows(*m_p, {0});
    // Delete on the list asks the delete-selected question.
    QTest::keyClick(m_p->vst_files, Qt::Key_Delete);
    QMessageBox* box = waitForQuestion();
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Удалить все выделенные файлы из списка?"));
    box->button(QMessageBox::Ok)->click();
    // Only A was selected, so B remains.
    QCOMPARE(listOrder(*m_p), QStringLiteral("B"));
}

void TestEditorFiles::droppedPicturesKeepTheirOrder_data()
{
    QTest::addColumn<QString>("letters");
    // row is the row under the drop (-1 for the empty area below the rows). where is the point in
    // that row: top edge, middle, or bottom edge.
    QTest::addColumn<int>("row");  // -1: below the last row
    QTest::addColumn<int>("where");  // 0 top edge, 1 middle, 2 bottom edge
    QTest::addColumn<QString>("expected");
    // Dropping on the top edge or the middle of row 1 (X) inserts before X. Dropping on its bottom
    // edge inserts after it.
    QTest::newRow("above row 2") << "WXYZ" << 1 << 0 << "W A B C X Y Z";
    QTest::newRow("on row 2") << "WXYZ" << 1 << 1 << "W A B C X Y Z";
    QTest::newRow("below row 2") << "WXYZ" << 1 << 2 << "W X A B C Y Z";
    QTest::newRow("below the last row") << "WXYZ" << 3 << 2 << "W X Y Z A B C";
    QTest::newRow("empty area") << "WX" << -1 << 0 << "W X A B C";
    // Dropping on an empty list just fills it in drop order.
    QTest::newRow("empty list") << "" << -1 << 0 << "A B C";
}

void TestEditorFiles::droppedPicturesKeepTheirOrder()
{
    QFETCH(QString, letters);
    QFETCH(int, row);
    QFETCH(int, where);
    QFETCH(QString, expected);
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    fillPictures(letters);
    TFileListView* list = m_p->vst_files;
    QPoint pos;
    if (row < 0) {
        // 5 pixels above the viewport's bottom, below the last of at most four rows in a 700-pixel
        // editor.
        pos = QPoint(200, list->viewport()->height() - 5);
    } else {
        const QRect r = list->visualRect(m_p->Model()->index(row, TProjectModel::ColFile));
        // 2 pixels inside the row's top or bottom edge, or its vertical centre.
        pos = QPoint(r.center().x(), where == 0 ? r.top() + 2 : where == 1 ? r.center().y() : r.bottom() - 2);
    }
    // A JPEG between two PNGs, to show mixed formats keep the order they are dropped in.
    const QStringList files = {picture(QStringLiteral("A.png")), picture(QStringLiteral("B.jpg")),
                               picture(QStringLiteral("C.png"))};
    QVERIFY(dropUrls(list, urlsOf(files), pos));
    QCOMPARE(listOrder(*m_p), expected);
    // The number column is renumbered 1..n after an insert in the middle.
    for (int i = 0; i < m_p->FileCount(); ++i)
        QCOMPARE(m_p->Model()->data(m_p->Model()->index(i, TProjectModel::ColNumber)).toString(), QString::number(i + 1));
}

void TestEditorFiles::onlyPictureFilesAreTaken()
{
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    // A lower-case .jpeg with its own size, checked below.
    const QString lowerJpeg = picture(QStringLiteral("lower.jpeg"), {30, 20});
    const QString upper = picture(QStringLiteral("UPPER.PNG"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.jpg")));
    const QString gone = picture(QStringLiteral("gone.png"));
    QVERIFY(QFile::remove(gone));
    // None of these is taken: a video, a text file, ".JP", ".web", a name with no suffix, a folder
    // named like a picture, and a deleted file.
    const QStringList others = {file(QStringLiteral("clip.mp4")), file(QStringLiteral("notes.txt")),
                                file(QStringLiteral("short.JP")), file(QStringLiteral("part.web")),
                                file(QStringLiteral("noextension")), m_dir.filePath(QStringLiteral("folder.jpg")),
                                gone};
    const QString jp2 = file(QStringLiteral("j2k.jp2"), "not really");
    // The order becomes clip, notes, lower.jpeg, short.JP, part.web, UPPER.PNG, noextension,
    // folder.jpg, gone.png, then j2k.jp2 and a remote https URL.
    QList<QUrl> urls = urlsOf(others);
    urls.insert(2, QUrl::fromLocalFile(lowerJpeg));
    urls.insert(5, QUrl::fromLocalFile(upper));
    urls << QUrl::fromLocalFile(jp2) << QUrl(QStringLiteral("https://example.org/remote.png"));
    QVERIFY(dropUrls(m_p->vst_files, urls, {100, 300}));
    // Only lower.jpeg, UPPER.PNG and j2k.jp2 are taken, in drop order. The .jp2 is taken by its
    // suffix even though its contents are no picture.
    QCOMPARE(listOrder(*m_p), QStringLiteral("lower UPPER j2k"));
    // Read from the file: 30 x 20.
    QCOMPARE(m_p->FileAt(0).Width, 30);
    QCOMPARE(m_p->FileAt(0).Height, 20);
    QCOMPARE(m_p->FileAt(0).FileType, 0);
    QCOMPARE(m_p->FileAt(0).PauseTime, 15);
    // Nothing to take at all: the drag is refused.
    QVERIFY(!dropUrls(m_p->vst_files, {QUrl(QStringLiteral("https://example.org/a.png"))}, {100, 300}));
    // Files that are no pictures leave the list as it was.
    QVERIFY(dropUrls(m_p->vst_files, urlsOf(others), {100, 300}));
    // The drop of local files is accepted but adds nothing, so the three entries remain.
    QCOMPARE(m_p->FileCount(), 3);
}

void TestEditorFiles::oneDroppedPictureOnAnEmptyListIsMarked()
{
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    // The one picture dropped on an empty list is marked for show.
    QVERIFY(dropUrls(m_p->vst_files, urlsOf({picture(QStringLiteral("A.png"))}), {100, 100}));
    QCOMPARE(m_p->FileCount(), 1);
    QVERIFY(m_p->FileAt(0).FileSelectedForShow);
    // The same picture again: a second entry, nothing marked anew.
    QVERIFY(dropUrls(m_p->vst_files, urlsOf({picture(QStringLiteral("A.png"))}), {100, 300}));
    // The same file twice gives two entries; duplicates are not merged.
    QCOMPARE(listOrder(*m_p), QStringLiteral("A A"));
    QVERIFY(!m_p->FileAt(1).FileSelectedForShow);
}

void TestEditorFiles::droppedFilesAreNeverMoved_data()
{
    // offered is the set of actions the drag source allows. taken is whether the list accepts, and
    // action which one it chooses.
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("action");
    // Given copy or move, the list copies. Given move or link, it links. Given only move, it
    // refuses, so files are never moved.
    QTest::newRow("copy or move: copy") << int(Qt::CopyAction | Qt::MoveAction) << true << int(Qt::CopyAction);
    QTest::newRow("move or link: link") << int(Qt::MoveAction | Qt::LinkAction) << true << int(Qt::LinkAction);
    QTest::newRow("move only: refused") << int(Qt::MoveAction) << false << int(Qt::IgnoreAction);
}

void TestEditorFiles::droppedFilesAreNeverMoved()
{
    QFETCH(int, offered);
    QFETCH(bool, taken);
    QFETCH(int, action);
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    // Set by dropUrls to the action the list accepted.
    Qt::DropAction chosen = Qt::IgnoreAction;
    QCOMPARE(dropUrls(m_p->vst_files, urlsOf({picture(QStringLiteral("A.png"))}), {100, 100},
                      Qt::DropActions(offered), &chosen),
             taken);
    QCOMPARE(m_p->FileCount(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(int(chosen), action);
}

void TestEditorFiles::rowsMoveWithinTheList_data()
{
    // moved is the rows dragged, mode the drop mode, and target the row under the drop (-1 with
    // Nowhere).
    QTest::addColumn<QList<int>>("moved");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("expected");
    using M = TFileListView::DropMode;
    // A and C taken out of ABCDEF leave B D E F. Below E gives B D E A C F; above E, or on E,
    // gives B D A C E F.
    QTest::newRow("rows 1 and 3 below row 5") << QList<int>{0, 2} << int(M::Below) << 4 << "B D E A C F";
    QTest::newRow("rows 1 and 3 above row 5") << QList<int>{0, 2} << int(M::Above) << 4 << "B D A C E F";
    QTest::newRow("rows 1 and 3 on row 5") << QList<int>{0, 2} << int(M::On) << 4 << "B D A C E F";
    QTest::newRow("row 6 above row 1") << QList<int>{5} << int(M::Above) << 0 << "F A B C D E";
    QTest::newRow("rows 2 and 4 to the end") << QList<int>{1, 3} << int(M::Nowhere) << -1 << "A C E F B D";
    // Dropping rows on or next to one of themselves leaves the order unchanged.
    QTest::newRow("rows 2 and 3 onto row 3") << QList<int>{1, 2} << int(M::On) << 2 << "A B C D E F";
    QTest::newRow("rows 2 and 3 below row 2") << QList<int>{1, 2} << int(M::Below) << 1 << "A B C D E F";
    QTest::newRow("rows 5 and 6 above row 6") << QList<int>{4, 5} << int(M::Above) << 5 << "A B C D E F";
}

void TestEditorFiles::rowsMoveWithinTheList()
{
    QFETCH(QList<int>, moved);
    QFETCH(int, mode);
    QFETCH(int, target);
    QFETCH(QString, expected);
    fillPictures(QStringLiteral("ABCDEF"));
    // A thumbnail on A, checked after the move to show it travels with A's entry.
    const QImage thumb(8, 6, QImage::Format_RGB32);
    QVERIFY(m_p->Model()->SetThumbnail(m_p->Model()->IdAt(0), thumb));
    // Ids are taken before the move, because the rows change under it.
    std::vector<uint64_t> ids;
    for (int row : moved)
        ids.push_back(m_p->Model()->IdAt(row));
    selectRows(*m_p, moved);
    // MoveRows is called directly with ids and a drop target, without a drag.
    m_p->vst_files->MoveRows(ids, {TFileListView::DropMode(mode), target});
    QCOMPARE(listOrder(*m_p), expected);
    // Numbers run 1..6 again after any move.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(m_p->Model()->data(m_p->Model()->index(i, TProjectModel::ColNumber)).toString(), QString::number(i + 1));
    // The moved rows keep their selection and their thumbnails.
    QStringList movedNames;
    for (int row : moved)
        movedNames << QString(QChar(u'A' + row));
    QCOMPARE(selectedNames(*m_p), movedNames.join(QLatin1Char(' ')));
    // Every name is one letter, so A's index in the list string with spaces removed is its row.
    const int a = int(listOrder(*m_p).remove(u' ').indexOf(u'A'));
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(a, TProjectModel::ColThumbnail), TProjectModel::ThumbnailRole)
                 .value<QImage>()
                 .size(),
             thumb.size());
}

void TestEditorFiles::rowDragOfAnotherListIsRefused()
{
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    fillPictures(QStringLiteral("ABC"));
    // The list's own format, but not from a drag of this list (no drag source).
    std::unique_ptr<QMimeData> data(m_p->vst_files->RowsMimeData({0}));
    QWidget* vp = m_p->vst_files->viewport();
    // Row 2, column 2: a place where a row drop would otherwise land.
    const QPoint pos = m_p->vst_files->visualRect(m_p->Model()->index(2, 2)).center();
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    // Already the move is refused, and below the drop as well, so the order stays A B C.
    QVERIFY(!move.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(listOrder(*m_p), QStringLiteral("A B C"));
}

void TestEditorFiles::handOverTheMarkCell_data()
{
    // column is the cell under the mouse and dy the offset from its top, or from its bottom when
    // negative. hand is whether the pointing hand should show.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("dy");  // from the cell's top; negative from its bottom
    QTest::addColumn<bool>("hand");
    QTest::newRow("middle of the mark cell") << 3 << 30 << true;
    // The hand area of the mark cell starts 3 pixels below the top and ends 5 pixels above the
    // bottom. At 2 or at 4 from the bottom the cursor stays an arrow.
    QTest::newRow("3 below its top") << 3 << 3 << true;
    QTest::newRow("2 below its top") << 3 << 2 << false;
    QTest::newRow("5 above its bottom") << 3 << -5 << true;
    QTest::newRow("4 above its bottom") << 3 << -4 << false;
    QTest::newRow("file column") << 2 << 30 << false;
    QTest::newRow("date column") << 4 << 30 << false;
}

void TestEditorFiles::handOverTheMarkCell()
{
    QFETCH(int, column);
    QFETCH(int, dy);
    QFETCH(bool, hand);
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    fillPictures(QStringLiteral("AB"));
    TFileListView* list = m_p->vst_files;
    // 0 before any mouse move. The move below sets 3 over the hand area and -1 elsewhere.
    QCOMPARE(list->Tag(), 0);
    const QRect cell = list->visualRect(m_p->Model()->index(1, column));
    // A negative dy counts from top + height, one past bottom(). So dy -5 is bottom() - 4 (inside)
    // and -4 is bottom() - 3 (outside).
    const QPoint pos(cell.center().x(), dy >= 0 ? cell.top() + dy : cell.top() + cell.height() + dy);
    QTest::mouseMove(list->viewport(), pos);
    QCOMPARE(list->Tag(), hand ? 3 : -1);
    QCOMPARE(list->viewport()->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Off the rows the tag drops, the cursor stays.
    QTest::mouseMove(list->viewport(), QPoint(cell.center().x(), list->viewport()->height() - 3));
    QCOMPARE(list->Tag(), -1);
    QCOMPARE(list->viewport()->cursor().shape(), hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TestEditorFiles::thumbnailsArriveForTheRowsInView()
{
    QStringList files;
    // 40 pictures 320..359 pixels wide and 200 high, so each row expects a different thumbnail
    // height.
    for (int i = 0; i < 40; ++i)
        files << picture(QStringLiteral("t%1.jpg").arg(i), {320 + i, 200});
    // Row 40 is unreadable and gets no thumbnail.
    files << file(QStringLiteral("broken.png"), "no picture");
    m_p->AddFiles(files, TProjectModel::kImage);
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    TFileListView* list = m_p->vst_files;
    // The view jumps straight to the end, so the rows at the top never come into view.
    list->scrollToBottom();
    QTest::qWait(20);
    // The first row visible after the jump; the check below needs more than 20 rows above it.
    const int first = list->indexAt(QPoint(5, 5)).row();
    const int last = m_p->FileCount() - 1;
    QVERIFY(first > 20);
    const auto thumbOf = [this](int row) {
        return m_p->Model()->data(m_p->Model()->index(row, TProjectModel::ColThumbnail), TProjectModel::ThumbnailRole)
            .value<QImage>();
    };
    QVERIFY(waitUntil([&] {
        // Every visible picture row except the unreadable last one needs a thumbnail, and no job
        // may be pending.
        for (int row = first; row < last; ++row)
            if (thumbOf(row).isNull())
                return false;
        return m_p->ThumbnailLoader()->PendingCount() == 0;
    }, 20000));
    for (int row = first; row < last; ++row) {
        const QImage t = thumbOf(row);
        QCOMPARE(t.width(), 80);
        // Wider than 4:3, so the width fits 80. Row 30 is 350 wide: 80 * 200 / 350 = 45 (45.7 cut
        // down).
        QCOMPARE(t.height(), 80 * 200 / (320 + row));  // fitted into 80 x 60, never enlarged
    }
    // The unreadable picture keeps an empty cell and is never asked again.
    QVERIFY(thumbOf(last).isNull());
    QVERIFY(m_p->FileAt(last).ThumbnailRequested);
    // Painting again asks nothing new: the unreadable row is not requested a second time.
    list->viewport()->repaint();
    QCOMPARE(m_p->ThumbnailLoader()->PendingCount(), 0);
    // Rows that never came into view (the view jumped from the top to the end) were never
    // asked for.
    QVERIFY(!m_p->FileAt(first - 5).ThumbnailRequested);
    QVERIFY(thumbOf(first - 5).isNull());
}

void TestEditorFiles::listRowsColumnsAndFontFollowTheResolution_data()
{
    // The expected row height, number and mark column widths, minimum header height and font pixel
    // size at each dpi.
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<int>("numberColumn");
    QTest::addColumn<int>("markColumn");
    QTest::addColumn<int>("headerHeight");  // at least
    QTest::addColumn<int>("fontPixels");
    // 144 dpi is 1.5 and 192 dpi 2 times the 96 dpi values: 62, 93, 124 for the row height; 12,
    // 18, 24 for the font.
    QTest::newRow("96") << 96 << 62 << 70 << 110 << 20 << 12;
    QTest::newRow("144") << 144 << 93 << 105 << 165 << 30 << 18;
    QTest::newRow("192") << 192 << 124 << 140 << 220 << 40 << 24;
}

void TestEditorFiles::listRowsColumnsAndFontFollowTheResolution()
{
    QFETCH(int, dpi);
    QFETCH(int, rowHeight);
    QFETCH(int, numberColumn);
    QFETCH(int, markColumn);
    QFETCH(int, headerHeight);
    QFETCH(int, fontPixels);
    // Replaces the editor made by init with one built for this dpi.
    m_p = std::make_unique<TfMonitorProject>(m_language, nullptr, nullptr, dpi);
    // The window is scaled as well, so the list has the same room at every dpi.
    m_p->resize(ScaleByDPI(QSize(900, 700), dpi));
    fillPictures(QStringLiteral("AB"));
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    TFileListView* list = m_p->vst_files;
    QCOMPARE(list->visualRect(m_p->Model()->index(1, TProjectModel::ColFile)).height(), rowHeight);
    QCOMPARE(list->header()->sectionSize(TProjectModel::ColNumber), numberColumn);
    QCOMPARE(list->header()->sectionSize(TProjectModel::ColSelected), markColumn);
    QVERIFY(list->header()->height() >= headerHeight);
    QCOMPARE(QFontInfo(list->font()).pixelSize(), fontPixels);
    QCOMPARE(QFontInfo(list->header()->font()).pixelSize(), fontPixels);
    // The two lines of a picture's file cell fit its row.
    const QFontMetrics fm(list->font());
    // Two text lines plus a scaled 4-pixel margin must fit in the row.
    QVERIFY(2 * fm.lineSpacing() + ScaleByDPI(4, dpi) <= rowHeight);
}

void TestEditorFiles::thumbnailIsPaintedAtTheCellCorner_data()
{
    // dpi chooses the thumbnail box and thumbnail the size of the red picture.
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("smaller than its box") << 96 << QSize(40, 30);
    // A thumbnail that fills the whole box, allowed because the size check below uses <=.
    QTest::newRow("the whole box at 144 dpi") << 144 << QSize(120, 90);
}

// The thumbnail stands at the cell's corner, whole, and nothing of it below its row.
void TestEditorFiles::thumbnailIsPaintedAtTheCellCorner()
{
    QFETCH(int, dpi);
    QFETCH(QSize, thumbnail);
    m_p = std::make_unique<TfMonitorProject>(m_language, nullptr, nullptr, dpi);
    // The list's delegate must use the same box the free function gives for this dpi.
    const QSize box = m_p->vst_files->Delegate()->ThumbnailBox();
    QCOMPARE(box, ThumbnailBox(dpi));
    QVERIFY(thumbnail.width() <= box.width() && thumbnail.height() <= box.height());
    m_p->resize(900, 700);
    fillPictures(QStringLiteral("AB"));
    QImage red(thumbnail, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Set directly on row 1's id, so that row needs no thumbnail job.
    QVERIFY(m_p->Model()->SetThumbnail(m_p->Model()->IdAt(1), red));
    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    TFileListView* list = m_p->vst_files;
    // The selected row is painted in the highlight colour: look at the row that is not.
    list->selectionModel()->clearSelection();
    const QRect cell = list->visualRect(m_p->Model()->index(1, TProjectModel::ColThumbnail));
    const QImage shot = list->viewport()->grab().toImage();
    // One pixel in from the cell's corner, where the thumbnail's first pixel is expected.
    const QPoint corner = cell.topLeft() + QPoint(1, 1);
    QCOMPARE(QColor(shot.pixel(corner)), QColor(Qt::red));
    // The thumbnail's last pixel, which must still lie inside the cell.
    const QPoint last = corner + QPoint(thumbnail.width() - 1, thumbnail.height() - 1);
    QVERIFY(cell.contains(last));
    QCOMPARE(QColor(shot.pixel(last)), QColor(Qt::red));
    // One pixel past its right edge is not red, nor is the pixel just outside the top-left corner.
    QVERIFY(QColor(shot.pixel(corner + QPoint(thumbnail.width(), 10))) != QColor(Qt::red));
    QVERIFY(QColor(shot.pixel(corner - QPoint(1, 1))) != QColor(Qt::red));
    // Up to 40 pixels below the row, nothing red, so the thumbnail is not painted over the next
    // row.
    for (int y = cell.bottom() + 1; y < std::min(shot.height(), cell.bottom() + 40); ++y)
        QVERIFY(QColor(shot.pixel(corner.x() + 5, y)) != QColor(Qt::red));
    // The row that has its picture asked for none; the other one did.
    QVERIFY(!m_p->FileAt(1).ThumbnailRequested);
    QVERIFY(m_p->FileAt(0).ThumbnailRequested);
}

namespace {
// Pixels of a text cell: those written in a dark colour and those in the list's grey.
struct Ink {
    // Each count is of pixels inside one cell.
    int dark = 0;
    int grey = 0;
};
// A pixel is dark when its channels sum below 330 (average under 110). Otherwise it is grey when
// each channel is within 5 of GreyText. (100, 100, 100) sums to 300 and is dark. Dark is tested
// first, so no pixel counts twice.
Ink inkOf(const QImage& shot, const QRect& cell)
{
    Ink ink;
    const QColor grey = TProjectModel::GreyText();
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 3 * 110)
                ++ink.dark;
            else if (std::abs(c.red() - grey.red()) < 6 && std::abs(c.green() - grey.green()) < 6 &&
                     std::abs(c.blue() - grey.blue()) < 6)
                ++ink.grey;
        }
    return ink;
}
}  // namespace

void TestEditorFiles::missingFileRowIsGreyedInTheTablesLanguage_data()
{
    // table names a built-in language table, and says the text expected on the missing row's
    // second line.
    QTest::addColumn<QString>("table");  // "" for none
    QTest::addColumn<QString>("says");
    // Without a table the Russian text is used.
    QTest::newRow("no table") << "" << "Файл отсутствует";
    QTest::newRow("Russian") << "LangRussian" << "Файл отсутствует";
    QTest::newRow("English") << "LangEnglish" << "File missing";
}

void TestEditorFiles::missingFileRowIsGreyedInTheTablesLanguage()
{
    QFETCH(QString, table);
    QFETCH(QString, says);
    // m_language is shared by all tests, so it is cleared when this test ends, also after a failed
    // check.
    const auto unload = qScopeGuard([this] { m_language.Clear(); });
    if (!table.isEmpty())
        QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    // Applied after loading, so the model's texts take the new table.
    m_p->ApplyLanguage();
    // A present picture, and one whose file was missing when the project was loaded.
    std::optional<TFilesData> present = MakeFileEntry(picture(QStringLiteral("here.png")), TProjectModel::kImage);
    QVERIFY(present);
    m_p->AppendFile(*present, true);
    TFilesData gone;
    gone.FileName = m_dir.filePath(QStringLiteral("gone.png"));
    // FileSize -1 with FileMissing, the state of an entry whose file was missing when the project
    // loaded.
    gone.FileSize = -1;
    gone.FileMissing = true;
    m_p->AppendFile(gone, true);
    TProjectModel* model = m_p->Model();
    // The second line of the missing row is the table's text, not a size.
    QCOMPARE(model->data(model->index(1, TProjectModel::ColFile)).toString(), gone.FileName + "\n" + says);
    // The present row keeps its usual cell text, formatted with the default locale set in init.
    QCOMPARE(model->data(model->index(0, TProjectModel::ColFile)).toString(), FileCellText(*present, QLocale()));

    m_p->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
    TFileListView* list = m_p->vst_files;
    list->selectionModel()->clearSelection();
    const QRect presentCell = list->visualRect(model->index(0, TProjectModel::ColFile));
    const QRect goneCell = list->visualRect(model->index(1, TProjectModel::ColFile));
    QImage shot = list->viewport()->grab().toImage();
    const Ink here = inkOf(shot, presentCell);
    const Ink missing = inkOf(shot, goneCell);
    // The present row is written in dark ink. The missing row has no dark pixels and more than 20
    // grey ones.
    QVERIFY2(here.dark > 20, qPrintable(QString::number(here.dark)));
    QCOMPARE(missing.dark, 0);
    QVERIFY2(missing.grey > 20, qPrintable(QString::number(missing.grey)));
    // Selected, it is written like every selected row, in the highlight's text colour.
    list->selectionModel()->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    shot = list->viewport()->grab().toImage();
    QCOMPARE(inkOf(shot, goneCell).grey, 0);
}

void TestEditorFiles::previewOfAFileBackSinceTheLoadGivesItsSize()
{
    // The viewer is parented to the editor, and the editor gets its address.
    TfImageViewer viewer(m_p.get(), m_language);
    m_p->FImageViewer = &viewer;
    TFilesData back;
    back.FileName = m_dir.filePath(QStringLiteral("back.png"));
    // Appended as missing, and only then is the file created, so the entry still says -1.
    back.FileSize = -1;
    back.FileMissing = true;
    m_p->AppendFile(back, true);
    picture(QStringLiteral("back.png"));
    QSignalSpy shown(&viewer, &TfImageViewer::PictureShown);
    m_p->ShowFileViewer(0);
    QCOMPARE(viewer.FileName(), back.FileName);
    // Measured on the preview's reader, with the picture.
    QVERIFY(shown.wait(10000) || shown.count() > 0);
    // The size comes from the file now present, not from the entry's -1.
    QCOMPARE(viewer.FileSize(), QFileInfo(back.FileName).size());
    viewer.close();
}

void TestEditorFiles::rowsDeletedWhileTheirThumbnailsAreMade()
{
    QStringList files;
    // 60 entries from six files; picture reuses big0..big5, so each file appears ten times.
    for (int i = 0; i < 60; ++i)
        files << picture(QStringLiteral("big%1.jpg").arg(i % 6), {1600, 1200});
    for (int round = 0; round < 3; ++round) {
        // A fresh editor each round, so every round starts with all jobs pending.
        m_p = std::make_unique<TfMonitorProject>(m_language);
        // Tall enough that many rows are visible and request thumbnails at once.
        m_p->resize(900, 2000);
        m_p->AddFiles(files, TProjectModel::kImage);
        m_p->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_p.get()));
        // Painting synchronously puts in thumbnail requests for the visible rows.
        m_p->vst_files->viewport()->repaint();
        QVERIFY(m_p->ThumbnailLoader()->PendingCount() > 0);
        std::vector<uint64_t> gone;
        // Even rows, taken by id, so removal does not depend on rows shifting.
        for (int row = 0; row < m_p->FileCount(); row += 2)
            gone.push_back(m_p->Model()->IdAt(row));
        if (round == 0) {
            // Every second row goes while the jobs run; the others still get theirs.
            m_p->Model()->RemoveIds(gone);
            QVERIFY(waitUntil([this] { return m_p->ThumbnailLoader()->PendingCount() == 0; }, 30000));
            // The rows that moved up may now be in view and ask for thumbnails, so the loader is
            // waited on again.
            m_p->vst_files->viewport()->repaint();
            QVERIFY(waitUntil([this] { return m_p->ThumbnailLoader()->PendingCount() == 0; }, 30000));
            for (uint64_t id : gone)
                QCOMPARE(m_p->Model()->RowOfId(id), -1);
            int withThumb = 0;
            for (int row = 0; row < m_p->FileCount(); ++row)
                withThumb += m_p->FileAt(row).Thumbnail ? 1 : 0;
            // At least some remaining rows got their thumbnails.
            QVERIFY(withThumb > 0);
        } else if (round == 1) {
            m_p->ClearFiles();
            // Clearing the list drops every pending job at once.
            QCOMPARE(m_p->ThumbnailLoader()->PendingCount(), 0);
            // Jobs already running still deliver their results; they must not bring rows back.
            QTest::qWait(200);  // results of running jobs arrive for rows that are gone
            QCOMPARE(m_p->FileCount(), 0);
        }
        // Round 2: the editor goes while its jobs run.
        m_p.reset();
    }
}

void TestEditorFiles::openInFileManager_data()
{
    // kind chooses how the focused entry's file is set up, and opened whether its folder reaches
    // the opener.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    // A present file and a missing file in an existing folder both open that folder. A missing
    // folder, or no focused row, opens nothing.
    QTest::newRow("file exists") << "file" << true;
    QTest::newRow("file gone, folder there") << "gone" << true;
    QTest::newRow("folder gone") << "nofolder" << false;
    QTest::newRow("no focused row") << "none" << false;
}

void TestEditorFiles::openInFileManager()
{
    QFETCH(QString, kind);
    QFETCH(bool, opened);
    // The file manager's fallback: the folder goes to the desktop's opener.
    testsupport::FakeDesktopOpener opener;
    QVERIFY(opener.isValid());
    const QString sub = m_dir.filePath(QStringLiteral("sub"));
    QDir().mkpath(sub);
    TFilesData d;
    // A name with a space and quotes, or, for "nofolder", a path under a folder that does not
    // exist.
    d.FileName = kind == QLatin1String("nofolder") ? QStringLiteral("/nowhere/at/all/x.png")
                                                     : sub + QStringLiteral("/x \"quoted\".png");
    if (kind == QLatin1String("file"))
        picture(QStringLiteral("sub/x \"quoted\".png"));
    else
        QFile::remove(d.FileName);
    m_p->AppendFile(d, true);
    // With "none" no index is made current, so there is nothing to open.
    if (kind != QLatin1String("none"))
        m_p->vst_files->setCurrentIndex(m_p->Model()->index(0, 2));
    m_p->Act_OpenInExplorerExecute();
    if (opened)
        QVERIFY(testsupport::waitUntil([&] { return !opener.urls().isEmpty(); }, 10000));
    // The folder of the file is expected, never the file itself, and nothing when it cannot be
    // opened.
    QCOMPARE(opener.urlsSoFar(), opened ? QList<QUrl>{QUrl::fromLocalFile(sub)} : QList<QUrl>{});
}

// The four top buttons keep their form names and each triggers its own action and shows its
// caption.
void TestEditorFiles::topButtonsTriggerTheirActions_data()
{
    // button is the tool button's object name, action the action's object name, and member the
    // index into the editor's button members.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("member");
    QTest::newRow("add images") << "SpTBXButton1" << "Act_AddImages" << 0;
    QTest::newRow("add video") << "SpTBXButton2" << "Act_AddVideo" << 1;
    QTest::newRow("delete images") << "SpTBXButton3" << "Act_DeleteImages" << 2;
    QTest::newRow("delete video") << "SpTBXButton4" << "Act_DeleteVideo" << 3;
}

void TestEditorFiles::topButtonsTriggerTheirActions()
{
    QFETCH(QString, button);
    QFETCH(QString, action);
    QFETCH(int, member);
    // The editor's four button members, in the order the data rows index them.
    const QToolButton* members[] = {m_p->btnAddImages, m_p->btnAddVideo, m_p->btnDeleteImages, m_p->btnDeleteVideo};
    auto* b = m_p->findChild<QToolButton*>(button);
    auto* a = m_p->findChild<QAction*>(action);
    QVERIFY(b && a);
    // The button found by name is the same object as the editor's member.
    QCOMPARE(b, members[member]);
    // The button's accessible name follows the action's text.
    QCOMPARE(b->accessibleName(), a->text());
    // Only the binding is under test: the action's own work (dialogs, questions) is cut off.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    QSignalSpy triggered(a, &QAction::triggered);
    b->click();
    // One click triggers exactly one action.
    QCOMPARE(triggered.count(), 1);
    a->setText(QStringLiteral("Renamed"));
    // Renaming the action renames the button's accessible name, so the button tracks the action's
    // text.
    QCOMPARE(b->accessibleName(), QStringLiteral("Renamed"));
}

QTEST_MAIN(TestEditorFiles)
#include "tst_editor_files.moc"
