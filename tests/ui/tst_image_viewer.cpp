// The picture preview on the offscreen platform: texts, reading off the main thread at the
// view's size, failures, copying, keys and language.
#include "core/common.h"
#include "imaging/image_io.h"
#include "core/lang.h"
#include "project/file_texts.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"
#include "ui/image_viewer.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using testsupport::waitUntil;

namespace {

// Returns the path only when the whole of data was written, and an empty string if the file cannot
// be opened or the write comes up short, so callers can test the result with isEmpty().
QString writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return {};
    return path;
}

// Each channel may differ by up to 59 either way, so colours that went through JPEG compression
// and scaling still match. For example, a decoded red of (240, 12, 8) counts as near pure red.
bool isNear(QColor c, QColor want)
{
    return std::abs(c.red() - want.red()) < 60 && std::abs(c.green() - want.green()) < 60
        && std::abs(c.blue() - want.blue()) < 60;
}

// The WindowText role of the size line's palette is the colour that line is drawn in. The failure
// test compares it before and after a failed load.
QColor infoColour(const TfImageViewer& w)
{
    return w.L_ImageSize->palette().color(QPalette::WindowText);
}

// A colour that reads as a warning: clearly more red than green or blue.
bool isWarning(QColor c)
{
    // Integer halves of red set the bar. For example, (200, 90, 90) is a warning because 90 < 100,
    // while (128, 64, 0) is not, because green 64 is not below 128 / 2 = 64.
    return c.red() >= 128 && c.green() < c.red() / 2 && c.blue() < c.red() / 2;
}

}  // namespace

// QTest runs the private slots in declaration order. initTestCase runs once before them and
// cleanup after each test function, so the fixture files and the owner widget are shared by every
// test.
class TestImageViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void sizeText_data();
    void sizeText();
    void infoText_data();
    void infoText();
    void layoutAndSize();
    void exifTurnedPictureIsUprightFittedAndDescribed();
    void largePictureIsReadOffTheMainThreadAtTheViewsSize();
    void largerViewGetsASharperPicture();
    void failuresClearTheViewAndSaySo_data();
    void failuresClearTheViewAndSaySo();
    void pictureOverTheAllocationLimitStillGivesItsSize();
    void secondPreviewShowsTheSecondFile();
    void copyPutsTheWholePictureOnTheClipboard();
    void escapeClosesAndTheWheelDoesNothing();
    void languageTable();

private:
    // Shows a file in a viewer and returns once the picture, or the failure message, is on show.
    void preview(TfImageViewer& w, const QString& file, int64_t size);
    // Holds every fixture file for the whole run.
    QTemporaryDir m_dir;
    QString m_turned, m_big, m_plain, m_png, m_corrupt;
    // One language table shared by all viewers. It starts empty, which keeps the form's built-in
    // Russian texts.
    TLanguage m_language;
    // The parent given to every viewer, sized 900 x 640. The 880 x 620 checked in layoutAndSize is
    // 20 smaller each way.
    QWidget m_owner;
};

void TestImageViewer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_owner.resize(900, 640);
    // A 1600 x 800 landscape JPEG carrying orientation 6. The upright size checked at the end of
    // this method is 800 x 1600, so the reader swaps width and height.
    m_turned = writeFile(m_dir.filePath("turned.jpg"), testsupport::jpegWithOrientation(testsupport::halves(QSize(1600, 800), qRgb(255, 0, 0), qRgb(0, 0, 255)), 6));
    // A large 6000 x 4000 picture for the tests on threaded reading and on sizing to the view.
    QVERIFY(testsupport::halves(QSize(6000, 4000), qRgb(255, 0, 0), qRgb(0, 0, 255)).save(m_dir.filePath("big.jpg"), "JPEG", 85));
    m_big = m_dir.filePath("big.jpg");
    // Smaller than the view, so it shows at its own 300 x 200.
    QVERIFY(testsupport::halves(QSize(300, 200), qRgb(255, 0, 0), qRgb(0, 0, 255)).save(m_dir.filePath("plain.jpg"), "JPEG", 90));
    m_plain = m_dir.filePath("plain.jpg");
    QVERIFY(testsupport::halves(QSize(2000, 1500), qRgb(255, 0, 0), qRgb(0, 0, 255)).save(m_dir.filePath("wide.png"), "PNG"));
    m_png = m_dir.filePath("wide.png");
    // A short header followed by 500 filler bytes. The file exists but cannot be decoded, which
    // must give the "cannot be read" message rather than "does not exist".
    m_corrupt = writeFile(m_dir.filePath("corrupt.jpg"), QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(500, 'x'));
    QVERIFY(!m_turned.isEmpty() && !m_corrupt.isEmpty());
    QCOMPARE(ReadImageSize(m_turned), QSize(800, 1600));
}

// Emptying the table after each test keeps a loaded English table from leaking into later tests,
// which expect the Russian defaults.
void TestImageViewer::cleanup()
{
    m_language.Clear();
}

// The spy is made before ShowFile, so a signal sent during the call itself is counted by count().
// Otherwise the helper waits up to 10 s. Failures also come through here, so PictureShown is
// expected for them too.
void TestImageViewer::preview(TfImageViewer& w, const QString& file, int64_t size)
{
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    w.ShowFile(file, size);
    QVERIFY(w.isVisible());
    QVERIFY(shown.count() > 0 || shown.wait(10000));
    QVERIFY(!w.Loading());
}

// The rows give the rules. Below 1024 bytes the size is in bytes, with grouping. Below 10 MiB it
// is in whole KB, truncated (2047 gives 1 KB). Below 1 GiB it is in MB, with up to two decimals
// and trailing zeros dropped. Above that it is in GB.
void TestImageViewer::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "en_US" << "0 bytes";
    QTest::newRow("1023") << qint64(1023) << "en_US" << "1,023 bytes";
    QTest::newRow("1024") << qint64(1024) << "en_US" << "1 KB";
    QTest::newRow("2047: remainder dropped") << qint64(2047) << "en_US" << "1 KB";
    // 10,485,759 / 1024 = 10,239.999, which is truncated to 10,239 KB one byte below the switch to
    // MB.
    QTest::newRow("10,485,759") << qint64(10485759) << "en_US" << "10,239 KB";
    QTest::newRow("10,485,760") << qint64(10485760) << "en_US" << "10 MB";
    QTest::newRow("12 MiB: no decimals") << qint64(12582912) << "en_US" << "12 MB";
    QTest::newRow("10.25 MiB") << qint64(10747904) << "en_US" << "10.25 MB";
    QTest::newRow("10.5 MiB: trailing zero dropped") << qint64(11010048) << "en_US" << "10.5 MB";
    // 1,073,741,823 bytes is 1023.999 MiB, which rounds at two decimals to 1,024 MB one byte below
    // the switch to GB.
    QTest::newRow("1,073,741,823") << qint64(1073741823) << "en_US" << "1,024 MB";
    QTest::newRow("1,073,741,824") << qint64(1073741824) << "en_US" << "1 GB";
    QTest::newRow("1.5 GiB") << qint64(1610612736) << "en_US" << "1.5 GB";
    QTest::newRow("1500 GiB") << qint64(1610612736000) << "en_US" << "1,500 GB";
    // Grouping and decimal separators follow the locale passed in, not the system's.
    QTest::newRow("German 1023") << qint64(1023) << "de_DE" << "1.023 bytes";
    QTest::newRow("German 10.5 MiB") << qint64(11010048) << "de_DE" << "10,5 MB";
    QTest::newRow("German 12 MiB") << qint64(12582912) << "de_DE" << "12 MB";
}

void TestImageViewer::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(FileSizeText(bytes, QLocale(locale)), text);
}

// The format is "W x H pix", five spaces, megapixels as pixels / 1,000,000 to two decimals, five
// spaces, then the size text. For example, 200 x 400 = 80,000 pixels gives 0.08 MP.
void TestImageViewer::infoText_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("2000 x 1000") << qint64(2000) << qint64(1000) << qint64(512) << "en_US"
                                 << "2000 x 1000 pix     (2.00 MP)     512 bytes";
    QTest::newRow("German") << qint64(2000) << qint64(1000) << qint64(20480) << "de_DE"
                            << "2000 x 1000 pix     (2,00 MP)     20 KB";
    QTest::newRow("small") << qint64(200) << qint64(400) << qint64(1024) << "en_US"
                           << "200 x 400 pix     (0.08 MP)     1 KB";
    // 50000 x 50000 = 2.5e9 pixels, which is beyond the range of a 32-bit int, hence the qint64
    // columns. It shows as 2500.00 MP without grouping.
    QTest::newRow("beyond 2^31 pixels") << qint64(50000) << qint64(50000) << qint64(1073741824) << "en_US"
                                        << "50000 x 50000 pix     (2500.00 MP)     1 GB";
}

void TestImageViewer::infoText()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(qint64, bytes);
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QCOMPARE(TfImageViewer::InfoText(width, height, bytes, QLocale(locale)), text);
}

// Before any table is loaded and before showing, the window is modal, carries the Russian texts,
// and its buttons take no focus. The 300 ms filter timer is idle.
void TestImageViewer::layoutAndSize()
{
    TfImageViewer w(&m_owner, m_language);
    QCOMPARE(w.size(), QSize(880, 620));
    QCOMPARE(w.windowModality(), Qt::ApplicationModal);
    QCOMPARE(w.windowTitle(), QString("Просмотр картинки"));
    QCOMPARE(w.btnCopy->text(), QString("Копировать"));
    QCOMPARE(w.btnCopy->toolTip(), QString("Копировать изображение в буфер обмена"));
    QCOMPARE(w.btnExplorer->toolTip(), QString("Открыть директорию с файлом в проводнике"));
    QCOMPARE(w.btnCopy->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.btnExplorer->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.FilterTimer->interval(), 300);
    QVERIFY(!w.FilterTimer->isActive());
    // Each child is looked up by objectName. QVERIFY2 prints the name that was not found.
    for (const char* name : {"PanelTop", "L_FileName", "L_ImageSize", "PanelButtons", "btnCopy", "btnExplorer",
                             "btnClose", "ImageEnView"})
        QVERIFY2(w.findChild<QWidget*>(name), name);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.PanelTop->height(), 40);
    QCOMPARE(w.PanelButtons->width(), 336);
    // The view fills everything below the 40-pixel top panel: 620 - 40 = 580 high at y = 40.
    QCOMPARE(w.ImageEnView->geometry(), QRect(0, 40, 880, 580));
}

void TestImageViewer::exifTurnedPictureIsUprightFittedAndDescribed()
{
    TfImageViewer w(&m_owner, m_language);
    // 123456 bytes / 1024 = 120.56, which is truncated to the "120 KB" checked below.
    preview(w, m_turned, 123456);
    QCOMPARE(w.L_FileName->text(), m_turned);
    QCOMPARE(w.PictureSize(), QSize(800, 1600));
    QCOMPARE(w.L_ImageSize->text(), TfImageViewer::InfoText(800, 1600, 123456, QLocale::system()));
    QVERIFY(w.L_ImageSize->text().startsWith("800 x 1600 pix     (1"));
    QVERIFY(w.L_ImageSize->text().endsWith(" MP)     120 KB"));
    // Fitted into the view's height, never larger than the view, upright: red above blue.
    const QRect r = w.ImageEnView->PictureRect();
    // Fitted to the height: in a 580-high view the 1:2 picture is about 290 wide. The one-pixel
    // tolerance allows for rounding.
    QCOMPARE(r.height(), w.ImageEnView->height());
    QVERIFY(std::abs(r.width() - r.height() / 2) <= 1);
    const QImage& im = w.ImageEnView->Image();
    // The image kept is the scaled one, not the 800 x 1600 original.
    QVERIFY(im.width() <= w.ImageEnView->width() && im.height() <= w.ImageEnView->height());
    QVERIFY(isNear(im.pixelColor(im.width() / 2, im.height() / 4), Qt::red));
    QVERIFY(isNear(im.pixelColor(im.width() / 2, 3 * im.height() / 4), Qt::blue));
    // Drawn unfiltered first, smoothed once the filter timer has run.
    QVERIFY(w.FilterTimer->isActive());
    QVERIFY(!w.ImageEnView->FastLinearFilter());
    // Polls for up to 2 s, well past the 300 ms interval, then checks that the timer stopped after
    // firing once.
    QVERIFY(waitUntil([&] { return w.ImageEnView->FastLinearFilter(); }, 2000));
    QVERIFY(!w.FilterTimer->isActive());
    // A small picture is never enlarged.
    preview(w, m_plain, 100);
    // 300 x 200 fits inside the view unscaled.
    QCOMPARE(w.ImageEnView->PictureRect().size(), QSize(300, 200));
    QVERIFY(w.FilterTimer->isActive());  // set again after every load
}

void TestImageViewer::largePictureIsReadOffTheMainThreadAtTheViewsSize()
{
    TfImageViewer w(&m_owner, m_language);
    QElapsedTimer t;
    t.start();
    // ShowFile must return within a second even though decoding 6000 x 4000 takes longer.
    // Loading() being true right after shows the read is still pending.
    w.ShowFile(m_big, 5000000);
    QVERIFY2(t.elapsed() < 1000, "the picture was read on the main thread");
    QVERIFY(w.Loading());
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    QVERIFY(shown.wait(10000));
    QCOMPARE(w.PictureSize(), QSize(6000, 4000));
    const QImage& im = w.ImageEnView->Image();
    // What the window keeps is the size of the view, not of the picture.
    QVERIFY2(im.width() <= w.ImageEnView->width() && im.height() <= w.ImageEnView->height(),
             qPrintable(QString("%1 x %2").arg(im.width()).arg(im.height())));
    // At least one side reaches the view's size to within a pixel, so the picture is fitted and
    // not merely shrunk.
    QVERIFY(im.width() >= w.ImageEnView->width() - 1 || im.height() >= w.ImageEnView->height() - 1);
    // 6000 x 4000 = 24,000,000 pixels, or 24.00 MP.
    QVERIFY(w.L_ImageSize->text().startsWith("6000 x 4000 pix     (24"));
}

void TestImageViewer::largerViewGetsASharperPicture()
{
    // After a resize, the kept image must grow by more than 100 pixels in width. That shows it is
    // read again at the new view size, while PictureSize still reports the file's full size.
    TfImageViewer w(&m_owner, m_language);
    preview(w, m_big, 5000000);
    const int before = w.ImageEnView->Image().width();
    w.resize(w.width() + 400, w.height() + 300);
    QVERIFY(waitUntil([&] { return w.ImageEnView->Image().width() > before + 100; }, 5000));
    QVERIFY(w.ImageEnView->Image().width() <= w.ImageEnView->width());
    QCOMPARE(w.PictureSize(), QSize(6000, 4000));
}

void TestImageViewer::failuresClearTheViewAndSaySo_data()
{
    // The texts come from the language table; without one the form's own (Russian) ones.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");  // "", "LangRussian", "LangEnglish"
    QTest::addColumn<QString>("message");
    // The rows cover a missing file, an empty name, an undecodable file and a folder. A folder
    // gets the same message as a missing file.
    QTest::newRow("missing, no table") << m_dir.filePath("gone.jpg") << "" << "Файл не существует.";
    QTest::newRow("missing, English") << m_dir.filePath("gone.jpg") << "LangEnglish" << "The file does not exist.";
    QTest::newRow("no name, Russian") << QString() << "LangRussian" << "Файл не существует.";
    QTest::newRow("unreadable, Russian") << m_corrupt << "LangRussian" << "Не удаётся прочитать картинку.";
    QTest::newRow("unreadable, English") << m_corrupt << "LangEnglish" << "The picture cannot be read.";
    QTest::newRow("folder, English") << m_dir.path() << "LangEnglish" << "The file does not exist.";
}

void TestImageViewer::failuresClearTheViewAndSaySo()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, message);
    // A table is loaded only when the row names one. cleanup empties it again between rows.
    if (!table.isEmpty())
        QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    TfImageViewer w(&m_owner, m_language);
    QVERIFY(!w.btnCopy->isEnabled());  // nothing to copy before the first picture
    // A good picture is shown first, so the test can see a failure replace it and can record the
    // success colour.
    preview(w, m_plain, 100);
    QVERIFY(!w.ImageEnView->Image().isNull());
    QVERIFY(w.btnCopy->isEnabled());
    const QColor success = infoColour(w);
    QVERIFY(!isWarning(success));
    // Waits past the 300 ms filter interval before the failing load. The check after the failure
    // shows the timer is not started again.
    QTest::qWait(400);
    preview(w, file, 777);
    // The name line shows the requested name even on failure, including an empty one.
    QCOMPARE(w.L_FileName->text(), file);
    QVERIFY(w.ImageEnView->Image().isNull());
    QCOMPARE(w.ImageEnView->Message(), message);
    QCOMPARE(w.L_ImageSize->text(), message);
    // The message reads as a failure, not in the colour of a shown picture, and there is
    // nothing to copy.
    QVERIFY2(isWarning(infoColour(w)), qPrintable(infoColour(w).name()));
    QVERIFY(!w.btnCopy->isEnabled());
    QVERIFY(!w.FilterTimer->isActive());
    // Nothing of the earlier picture comes back later.
    QTest::qWait(300);
    QVERIFY(w.ImageEnView->Image().isNull());
    QVERIFY(!w.btnCopy->isEnabled());
    const QImage shown = w.ImageEnView->grab().toImage();
    QVERIFY(isNear(shown.pixelColor(5, 5), Qt::black));
    // A picture again: its line in the first colour, and it can be copied.
    preview(w, m_plain, 100);
    QVERIFY(!w.ImageEnView->Image().isNull());
    // The exact colour recorded before, so the warning colour does not stay after a success.
    QCOMPARE(infoColour(w), success);
    QVERIFY(w.btnCopy->isEnabled());
}

void TestImageViewer::pictureOverTheAllocationLimitStillGivesItsSize()
{
    // Runs before the limit is saved, so the value restored after each preview is the one in force
    // after it.
    InitImageReading();
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(4);  // MB: the 2000 x 1500 PNG needs 11
    TfImageViewer w(&m_owner, m_language);
    preview(w, m_png, 9000);
    // The limit is put back only after preview has waited for PictureShown, so the read has
    // finished under the low limit.
    QImageReader::setAllocationLimit(limit);
    // The size is still known and shown in full even though the pixels were not decoded.
    QCOMPARE(w.PictureSize(), QSize(2000, 1500));
    QCOMPARE(w.L_ImageSize->text(), TfImageViewer::InfoText(2000, 1500, 9000, QLocale::system()));
    QVERIFY(w.ImageEnView->Image().isNull());
    // Russian because no table is loaded at this point.
    QCOMPARE(w.ImageEnView->Message(), QString("Картинка слишком велика для показа."));
    QVERIFY(!w.btnCopy->isEnabled());
    QVERIFY(m_language.LoadText(BuiltinLanguageText("LangEnglish")));
    QImageReader::setAllocationLimit(4);
    preview(w, m_png, 9000);
    QImageReader::setAllocationLimit(limit);
    QCOMPARE(w.ImageEnView->Message(), QString("The picture is too large to show."));
    // Under the limit the same file shows.
    preview(w, m_png, 9000);
    QVERIFY(!w.ImageEnView->Image().isNull());
    QVERIFY(w.btnCopy->isEnabled());
}

void TestImageViewer::secondPreviewShowsTheSecondFile()
{
    TfImageViewer w(&m_owner, m_language);
    preview(w, m_big, 5000000);
    preview(w, m_turned, 2048);
    QCOMPARE(w.L_FileName->text(), m_turned);
    QCOMPARE(w.PictureSize(), QSize(800, 1600));
    QVERIFY(w.L_ImageSize->text().startsWith("800 x 1600 pix"));
    // 2048 bytes gives exactly "2 KB". Taller than wide shows the second file's orientation is
    // applied.
    QVERIFY(w.L_ImageSize->text().endsWith("2 KB"));
    QVERIFY(w.ImageEnView->Image().height() > w.ImageEnView->Image().width());
    // Asked for quickly one after the other, the last one stands.
    QSignalSpy shown(&w, &TfImageViewer::PictureShown);
    // Two requests without waiting in between. The extra 500 ms lets any late result of the first
    // request arrive, and the checks show it never replaces the second.
    w.ShowFile(m_big, 1);
    w.ShowFile(m_plain, 2);
    QVERIFY(waitUntil([&] { return !w.Loading(); }, 10000));
    QTest::qWait(500);
    QCOMPARE(w.PictureSize(), QSize(300, 200));
    // The small picture is kept at its own size, not scaled.
    QCOMPARE(w.ImageEnView->Image().size(), QSize(300, 200));
    QCOMPARE(w.L_FileName->text(), m_plain);
}

void TestImageViewer::copyPutsTheWholePictureOnTheClipboard()
{
    TfImageViewer w(&m_owner, m_language);
    preview(w, m_turned, 100);
    QSignalSpy copied(&w, &TfImageViewer::Copied);
    QTest::mouseClick(w.btnCopy, Qt::LeftButton);
    QVERIFY(copied.wait(10000));
    // The clipboard holds the full upright 800 x 1600 picture, not the view-sized copy. The two
    // samples lie in its top and bottom halves.
    const QImage clip = QGuiApplication::clipboard()->image();
    QCOMPARE(clip.size(), QSize(800, 1600));
    QVERIFY(isNear(clip.pixelColor(400, 100), Qt::red));
    QVERIFY(isNear(clip.pixelColor(400, 1500), Qt::blue));
}

void TestImageViewer::escapeClosesAndTheWheelDoesNothing()
{
    TfImageViewer w(&m_owner, m_language);
    preview(w, m_turned, 100);
    const QRect before = w.ImageEnView->PictureRect();
    // One wheel notch (angle delta 120) over the view.
    QWheelEvent wheel(QPointF(50, 50), w.ImageEnView->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.ImageEnView, &wheel);
    // The event is accepted, so it stops at the view. The unchanged PictureRect shows there is no
    // zoom or scroll.
    QVERIFY(wheel.isAccepted());
    QCOMPARE(w.ImageEnView->PictureRect(), before);
    // A right-button press on the picture changes nothing either.
    QTest::mouseClick(w.ImageEnView, Qt::RightButton, {}, QPoint(50, 50));
    QVERIFY(w.isVisible());
    // Esc sent to the window hides it.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // Esc also closes while the close button has the focus.
    preview(w, m_plain, 100);
    w.btnClose->setFocus();
    QTest::keyClick(w.btnClose, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    // Closing only hides: the picture stays for the next showing.
    QVERIFY(!w.ImageEnView->Image().isNull());
}

void TestImageViewer::languageTable()
{
    TfImageViewer w(&m_owner, m_language);
    // With the table empty, ApplyLanguage keeps the form's Russian texts.
    w.ApplyLanguage();
    QCOMPARE(w.btnClose->text(), QString("Закрыть"));
    QVERIFY(m_language.LoadText(BuiltinLanguageText("LangEnglish")));
    // ApplyLanguage is not called after loading English. The English texts come from showing a
    // file.
    preview(w, m_plain, 1);
    QCOMPARE(w.btnCopy->text(), m_language.Text(LangText::Copy));
    QCOMPARE(w.btnExplorer->text(), m_language.Text(LangText::FileManager));
    QCOMPARE(w.btnClose->text(), m_language.Text(LangText::Close));
    QCOMPARE(w.windowTitle(), m_language.Text(LangText::ImagePreviewTitle));
    QCOMPARE(w.btnCopy->text(), QString("Copy"));
    // The hints are not taken from the table.
    QCOMPARE(w.btnCopy->toolTip(), QString("Копировать изображение в буфер обмена"));
    // A message on show follows a change of the language.
    m_language.LoadBuiltin();
    preview(w, m_dir.filePath("gone.jpg"), 1);
    QCOMPARE(w.L_ImageSize->text(), QString("Файл не существует."));
    QVERIFY(m_language.LoadText(BuiltinLanguageText("LangEnglish")));
    // ApplyLanguage also re-translates a message already on show, in both the size line and the
    // view.
    w.ApplyLanguage();
    QCOMPARE(w.L_ImageSize->text(), QString("The file does not exist."));
    QCOMPARE(w.ImageEnView->Message(), QString("The file does not exist."));
}

// QTEST_MAIN creates the application object and runs every private slot of TestImageViewer.
QTEST_MAIN(TestImageViewer)
#include "tst_image_viewer.moc"
