// The about window on the offscreen platform: what its showing sets, the report buttons,
// saving through the file dialog, links, closing.
#include "core/common.h"
#include "core/lang.h"
#include "support/desktop_opener.h"
#include "support/message_boxes.h"
#include "support/testsupport.h"
#include "ui/about.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

#include <memory>
#include <stdexcept>

using testsupport::answerNextBox;
using testsupport::BoxAnswer;
using testsupport::waitUntil;

namespace {

// Reads a file or Qt resource as UTF-8 and trims it. When the file cannot be opened the result is
// empty, and the licence comparison then fails.
QString ResourceText(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Finds a descendant by object name; null when there is none.
template <class T>
T* Child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

}  // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void showingSetsTextsByLanguage_data();
    void showingSetsTextsByLanguage();
    void sizesAndFontsFollowTheResolution_data();
    void sizesAndFontsFollowTheResolution();
    void rebuildLeavesNothingOver();
    void copyPutsTheReportOnTheClipboard();
    void saveThroughTheDialog();
    void failedSaveIsToldWithFileAndReason();
    void savedReportIsToldWhenNothingCanShowIt_data();
    void savedReportIsToldWhenNothingCanShowIt();
    void failedBuildLeavesTheReportUsable();
    void licenceLinksOpenOnLeftClickOnly();
    void pageChangeScrollsAndFocuses();
    void homePageLabel();
    void scrollToLineShowsTheTop();
    void escAndCloseButtonClose();

private:
    // Builds an about window with the given report source, shows it, and waits until it is exposed
    // and active. Null when either wait times out; every caller checks that with QVERIFY.
    std::unique_ptr<TfAbout> shown(TfAbout::ReportSource source = {});

    // Takes the links the program hands to the desktop instead of a browser or file manager.
    testsupport::FakeDesktopOpener m_opener;
    // The workspace folders are made here, and m_paths points into it.
    QTemporaryDir m_dir;
    TLanguage m_language;
    TWorkSpacePaths m_paths;
};

void TestAbout::initTestCase()
{
    // No file manager or browser of the machine is started by these tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantrelo-test-bus");
    // Every test that expects a link to be opened checks it through this opener.
    QVERIFY(m_opener.isValid());
    // Both folders end in a slash, so file names are joined to Program_WorkSpace without one.
    m_paths = TWorkSpacePaths::At(m_dir.path() + QStringLiteral("/"), m_dir.path() + QStringLiteral("/WorkSpace/"));
    QVERIFY(QDir().mkpath(m_paths.Program_WorkSpace));
}

void TestAbout::init()
{
    // Each test starts with no language table, so the window's untranslated texts apply unless the
    // test loads one.
    m_language.Clear();
    m_opener.clear();
}

void TestAbout::cleanup()
{
    m_language.Clear();
}

std::unique_ptr<TfAbout> TestAbout::shown(TfAbout::ReportSource source)
{
    auto about = std::make_unique<TfAbout>(nullptr, m_paths, m_language, std::move(source));
    about->show();
    if (!QTest::qWaitForWindowExposed(about.get()))
        return nullptr;
    // Activation is awaited because several tests check which child has the keyboard focus.
    about->activateWindow();
    if (!QTest::qWaitForWindowActive(about.get()))
        return nullptr;
    return about;
}

void TestAbout::showingSetsTextsByLanguage_data()
{
    QTest::addColumn<QString>("table");  // "", "LangRussian", "LangEnglish"
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("closeCaption");
    QTest::addColumn<QString>("reportTab");
    QTest::addColumn<QString>("licenceTab");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("licence");
    QTest::newRow("Russian") << "LangRussian" << "О программе" << "Закрыть" << "Информация о системе"
                             << "Лицензионное соглашение" << kHomePageRussian << ":/license/License_RU.txt";
    QTest::newRow("English") << "LangEnglish" << "About" << "Close" << "System information" << "License agreement"
                             << kHomePageInternational << ":/license/License_EN.txt";
    // With no table the captions stay empty, but the home page and licence fall back to the
    // international site and the English text.
    QTest::newRow("no table") << "" << "" << "" << "" << "" << kHomePageInternational << ":/license/License_EN.txt";
}

void TestAbout::showingSetsTextsByLanguage()
{
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QFETCH(QString, closeCaption);
    QFETCH(QString, reportTab);
    QFETCH(QString, licenceTab);
    QFETCH(QString, site);
    QFETCH(QString, licence);
    // Rows with a table load its built-in text first; the no-table row keeps the language cleared
    // by init.
    if (!table.isEmpty())
        QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    TfAbout about(nullptr, m_paths, m_language);
    // The caption is set when the window is shown, so before that the title is "About" in every
    // row.
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));  // until it is shown
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), caption);
    QCOMPARE(Child<QPushButton>(&about, "BtnClose")->text(), closeCaption);
    auto* pc = Child<QTabWidget>(&about, "PC");
    QCOMPARE(pc->currentWidget(), Child<QWidget>(&about, "tsSystemInformation"));
    QCOMPARE(pc->tabText(0), reportTab);
    QCOMPARE(pc->tabText(1), licenceTab);
    // At the default resolution each tab is 200 x 25 pixels.
    QCOMPARE(pc->tabBar()->tabRect(0).size(), QSize(200, 25));
    // At 144 dpi the captions' points are half as large again: the tabs grow with them.
    QFont larger = pc->tabBar()->font();
    // For example, an 11-pixel font becomes 16 pixels (11 * 3 / 2 in integer arithmetic). Each tab
    // must then still be at least its caption's width plus 8.
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 3 / 2);
    pc->tabBar()->setFont(larger);
    for (int i = 0; i < pc->count(); ++i)
        QVERIFY(pc->tabBar()->tabRect(i).width() >= QFontMetrics(larger).horizontalAdvance(pc->tabText(i)) + 8);
    QCOMPARE(Child<QLabel>(&about, "Label1")->text(), QStringLiteral("Vantrelo"));
    QCOMPARE(Child<QLabel>(&about, "L_Version")->text(), QStringLiteral("v.2024.11.17  (17 November 2024)"));
    auto* home = Child<QLabel>(&about, "L_HomePage");
    QCOMPARE(home->text(), site);
    QCOMPARE(home->toolTip(), site);
    const QString shownLicence = Child<QTextBrowser>(&about, "RE_License")->toPlainText();
    QVERIFY(!shownLicence.isEmpty());
    // Both sides are trimmed, so only surrounding whitespace may differ.
    QCOMPARE(shownLicence.trimmed(), ResourceText(licence.toLatin1().constData()));
    // The report's head does not depend on the language.
    const QString report = Child<QPlainTextEdit>(&about, "RE")->toPlainText();
    QVERIFY(report.startsWith(QStringLiteral("«Vantrelo» v2024.11.17, 17 November 2024 (64-bit)\n")));
    QVERIFY(report.endsWith(QStringLiteral("\nThe End.")));
    QCOMPARE(Child<QToolButton>(&about, "btnSysInfoCopy")->toolTip(), QStringLiteral("Copy to clipboard"));
    QCOMPARE(Child<QToolButton>(&about, "btnSysInfoSave")->toolTip(), QStringLiteral("Save to file ..."));
}

void TestAbout::sizesAndFontsFollowTheResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("window");  // the offscreen screens hold it whole
    QTest::addColumn<int>("topHeight");
    QTest::addColumn<QSize>("closeButton");
    QTest::addColumn<int>("captionPixels");  // Tahoma 8 points
    // Each size is the 96 dpi size scaled by dpi / 96. The close button's 100 x 24 becomes 125 x
    // 30 at 120 and 150 x 36 at 144. The top panel's 104 becomes 130 and 156. The caption font's 8
    // points give 11, 13 and 16 pixels.
    QTest::newRow("96") << 96 << QSize(838, 562) << 104 << QSize(100, 24) << 11;
    QTest::newRow("120") << 120 << QSize(1048, 703) << 130 << QSize(125, 30) << 13;
    QTest::newRow("144") << 144 << QSize(1257, 843) << 156 << QSize(150, 36) << 16;
}

void TestAbout::sizesAndFontsFollowTheResolution()
{
    QFETCH(int, dpi);
    QFETCH(QSize, window);
    QFETCH(int, topHeight);
    QFETCH(QSize, closeButton);
    QFETCH(int, captionPixels);
    // The resolution is handed to the window as an argument, so the offscreen screen's own
    // resolution plays no part.
    TfAbout about(nullptr, m_paths, m_language, {}, dpi);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), window);
    QCOMPARE(Child<QWidget>(&about, "PanelTop")->height(), topHeight);
    auto* close = Child<QPushButton>(&about, "BtnClose");
    QCOMPARE(close->size(), closeButton);
    QCOMPARE(QFontInfo(close->font()).pixelSize(), captionPixels);
    // The tabs: 200 x 25 at 96, scaled, and wider where a caption needs it.
    const QTabBar* tabs = Child<QTabWidget>(&about, "PC")->tabBar();
    for (int i = 0; i < tabs->count(); ++i) {
        QVERIFY(tabs->tabRect(i).width() >= ScaleByDPI(200, dpi));
        // The height is the larger of the scaled 25 and the font's line height plus a scaled 8.
        // For example, at 120 dpi it is max(31, line height + 10).
        QCOMPARE(tabs->tabRect(i).height(), std::max(ScaleByDPI(25, dpi), tabs->fontMetrics().height() + ScaleByDPI(8, dpi)));
        // The width keeps a scaled 24 pixels beyond the caption's text.
        QVERIFY(tabs->tabRect(i).width() >= tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + ScaleByDPI(24, dpi));
    }
}

void TestAbout::rebuildLeavesNothingOver()
{
    auto about = shown();
    QVERIFY(about);
    auto* re = Child<QPlainTextEdit>(about.get(), "RE");
    const int lines = re->blockCount();
    // The report is built again here from the same inputs; one text block per line of it.
    QCOMPARE(lines, int(BuildSystemReport(GatherSystemReportInput(m_paths, ReadMonitorList(), m_language)).size()));
    // The view is scrolled to the end first, so the rebuild has to bring it back to the top.
    re->verticalScrollBar()->setValue(re->verticalScrollBar()->maximum());
    Child<QToolButton>(about.get(), "btnGetSysInfo")->click();
    QCOMPARE(re->blockCount(), lines);
    // A rebuild that appended instead of replacing would show the closing line twice.
    QCOMPARE(re->toPlainText().count(QStringLiteral("The End.")), 1);
    QCOMPARE(re->textCursor().blockNumber(), 0);
    QCOMPARE(re->verticalScrollBar()->value(), 0);
    // After the rebuild, updates must be on again, or the edit would stop repainting.
    QVERIFY(re->updatesEnabled());
    QVERIFY(re->hasFocus());
}

void TestAbout::copyPutsTheReportOnTheClipboard()
{
    auto about = shown();
    QVERIFY(about);
    auto* re = Child<QPlainTextEdit>(about.get(), "RE");
    // Puts other text on the clipboard first, so a copy that did nothing fails the comparison.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Child<QToolButton>(about.get(), "btnSysInfoCopy")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), re->toPlainText());
    QVERIFY(re->hasFocus());
}

void TestAbout::saveThroughTheDialog()
{
    auto about = shown();
    QVERIFY(about);
    const QString target = m_paths.Program_WorkSpace + QStringLiteral("MySysInfo.txt");
    QFile::remove(target);
    // Clicks Save and polls for up to 5 s for the child dialog named SaveDialog to show. Null when
    // it does not show.
    const auto openDialog = [&]() -> QFileDialog* {
        Child<QToolButton>(about.get(), "btnSysInfoSave")->click();
        QFileDialog* d = nullptr;
        waitUntil([&] { return (d = Child<QFileDialog>(about.get(), "SaveDialog")) && d->isVisible(); }, 5000);
        return d;
    };

    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Text (*.txt)")});
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(m_paths.Program_WorkSpace).absolutePath());
    QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // The proposed name has no extension; the default suffix makes it a .txt file.
    QCOMPARE(dialog->selectedFiles().value(0), target);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, by the virtual call
    QVERIFY(QFile::exists(target));

    QFile f(target);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The saved file starts with a UTF-8 byte order mark and ends its last line with CRLF.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF«Vantrelo» v2024.11.17"));
    QVERIFY(bytes.endsWith("\r\nThe End.\r\n"));
    // Equal counts mean that no bare LF is left.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    const QString report = Child<QPlainTextEdit>(about.get(), "RE")->toPlainText();
    // mid(3) skips the three-byte mark. The rest is the report with each LF made CRLF, plus one
    // more after the last line.
    QCOMPARE(QString::fromUtf8(bytes.mid(3)), report.split(QLatin1Char('\n')).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));  // the file manager is asked to show it

    // Saving over an existing file asks first; No keeps the file and the dialog.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The first accept closed the dialog, so it is opened again.
    dialog = openDialog();
    QVERIFY(dialog);
    BoxAnswer no;
    // The answer is arranged before accept, because the overwrite question comes up as a modal box
    // during it.
    answerNextBox(&no, QMessageBox::No);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, by the virtual call
    // No keeps the old content, checked next. The dialog stays open, so it can be accepted again
    // at once.
    QVERIFY(no.seen);
    QVERIFY2(no.text.contains(QStringLiteral("MySysInfo.txt")), qPrintable(no.text));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("old"));
    f.close();
    BoxAnswer yes;
    // Yes lets the report replace the file, and the new file again starts with the byte order
    // mark.
    answerNextBox(&yes, QMessageBox::Yes);
    static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept, by the virtual call
    QVERIFY(yes.seen);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith("\xEF\xBB\xBF"));

    // Cancelling writes nothing.
    QVERIFY(QFile::remove(target));
    dialog = openDialog();
    QVERIFY(dialog);
    dialog->reject();
    // Rejecting the dialog writes no file.
    QVERIFY(!QFile::exists(target));
}

void TestAbout::failedSaveIsToldWithFileAndReason()
{
    auto about = shown();
    QVERIFY(about);
    // A folder that is a file: no one, not even root, can write below it.
    const QString notAFolder = m_dir.filePath(QStringLiteral("plain file"));
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The target's folder is a plain file, so the target cannot be created whatever the rights.
    // SaveReportTo returns false and shows a box naming the file.
    const QString target = notAFolder + QStringLiteral("/report.txt");
    BoxAnswer answer;
    answerNextBox(&answer, QMessageBox::Ok);
    QVERIFY(!about->SaveReportTo(target));
    QVERIFY(answer.seen);
    QCOMPARE(answer.title, QStringLiteral("Vantrelo"));
    QVERIFY2(answer.text.contains(target), qPrintable(answer.text));
    // The reason is the part after the first blank line of the box text; it must not be empty.
    const QString reason = answer.text.section(QStringLiteral("\n\n"), 1).trimmed();
    QVERIFY2(!reason.isEmpty(), qPrintable(answer.text));
    QVERIFY(!QFile::exists(target));
    QVERIFY(m_opener.urlsSoFar().isEmpty());  // no file manager for a file that is not there
}

void TestAbout::savedReportIsToldWhenNothingCanShowIt_data()
{
    QTest::addColumn<QString>("table");  // "", "LangRussian", "LangEnglish"
    QTest::addColumn<QString>("told");
    // With no table loaded the window uses the Russian text, the same as the Russian row.
    QTest::newRow("no table") << "" << QString::fromUtf8("Отчёт о системе сохранён в файл:");
    QTest::newRow("Russian") << "LangRussian" << QString::fromUtf8("Отчёт о системе сохранён в файл:");
    QTest::newRow("English") << "LangEnglish" << "The system report was saved to:";
}

void TestAbout::savedReportIsToldWhenNothingCanShowIt()
{
    QFETCH(QString, table);
    QFETCH(QString, told);
    if (!table.isEmpty())
        QVERIFY(m_language.LoadText(BuiltinLanguageText(table)));
    // No session bus (initTestCase) and no opener on the PATH that could open a folder:
    // nothing can show the saved file.
    QTemporaryDir emptyBin;
    QVERIFY(emptyBin.isValid());
    // Restores PATH when the function returns, including the early return of a failing QVERIFY.
    struct Path {
        QByteArray before = qgetenv("PATH");
        ~Path() { qputenv("PATH", before); }
    } restore;
    // An empty folder as the only PATH entry leaves no program that could open the folder.
    qputenv("PATH", QFile::encodeName(emptyBin.path()));

    auto about = shown();
    QVERIFY(about);
    // A name with non-ASCII letters and a space, which the box must repeat unchanged.
    const QString target = m_paths.Program_WorkSpace + QStringLiteral("Отчёт 1.txt");
    BoxAnswer answer;
    answerNextBox(&answer, QMessageBox::Ok);
    QVERIFY(about->SaveReportTo(target));
    QVERIFY(QFile::exists(target));
    // The box may come only after SaveReportTo returns, so the test polls for it.
    QVERIFY(waitUntil([&] { return answer.seen; }, 5000));
    QCOMPARE(answer.title, QStringLiteral("Vantrelo"));
    // The told line, one newline, then the full target path.
    QCOMPARE(answer.text, told + QLatin1Char('\n') + target);
}

void TestAbout::failedBuildLeavesTheReportUsable()
{
    bool fail = false;
    // The source reads `fail` by reference, so the build at showing succeeds and a later one can
    // be made to throw.
    auto about = shown([&]() -> SystemReportInput {
        if (fail)
            throw std::runtime_error("no facts today");
        return GatherSystemReportInput(m_paths, {}, m_language);
    });
    QVERIFY(about);
    auto* re = Child<QPlainTextEdit>(about.get(), "RE");
    fail = true;
    BoxAnswer answer;
    answerNextBox(&answer, QMessageBox::Ok);
    // The exception must not escape the click. Its message is shown in a box.
    Child<QToolButton>(about.get(), "btnGetSysInfo")->click();
    // Updates are back on even after a failed build.
    QVERIFY(re->updatesEnabled());
    QVERIFY(waitUntil([&] { return answer.seen; }, 5000));
    QVERIFY2(answer.text.contains(QStringLiteral("no facts today")), qPrintable(answer.text));
    QVERIFY(re->toPlainText().isEmpty());  // nothing half-built is left
    fail = false;
    // With fail cleared, the same button builds the whole report again.
    Child<QToolButton>(about.get(), "btnGetSysInfo")->click();
    QVERIFY(re->toPlainText().endsWith(QStringLiteral("The End.")));
}

void TestAbout::licenceLinksOpenOnLeftClickOnly()
{
    auto about = shown();
    QVERIFY(about);
    auto* pc = Child<QTabWidget>(about.get(), "PC");
    // The licence page must be the current one, or the link has no place on screen.
    pc->setCurrentIndex(1);
    auto* licence = Child<QTextBrowser>(about.get(), "RE_License");
    const QString site = QLatin1String(kHomePageInternational);
    const int at = licence->toPlainText().indexOf(site);
    QVERIFY(at > 0);
    QTextCursor c(licence->document());
    // Five characters into the site's text is inside the link, away from its edges.
    c.setPosition(at + 5);
    licence->setTextCursor(c);
    licence->ensureCursorVisible();
    const QPoint pos = licence->cursorRect(c).center();
    // Makes sure the point is on the link, so the clicks below test the button and cannot miss.
    QCOMPARE(licence->anchorAt(pos), site);
    QTest::mouseClick(licence->viewport(), Qt::RightButton, {}, pos);
    QTest::mouseClick(licence->viewport(), Qt::MiddleButton, {}, pos);
    // Neither the right nor the middle click may have handed anything to the opener.
    QVERIFY(m_opener.urlsSoFar().isEmpty());
    QTest::mouseClick(licence->viewport(), Qt::LeftButton, {}, pos);
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    QCOMPARE(m_opener.urls(), QList<QUrl>{QUrl(site)});
    // Plain text next to a link opens nothing.
    m_opener.clear();
    QTest::mouseClick(licence->viewport(), Qt::LeftButton, {}, QPoint(12, 4));
    // A right button is refused even when the handler is called directly with a URL.
    about->RE_LicenseLinkClick(QUrl(QStringLiteral("https://example.org/x")), Qt::RightButton);
    QVERIFY(m_opener.urlsSoFar().isEmpty());
}

void TestAbout::pageChangeScrollsAndFocuses()
{
    auto about = shown();
    QVERIFY(about);
    auto* pc = Child<QTabWidget>(about.get(), "PC");
    auto* licence = Child<QTextBrowser>(about.get(), "RE_License");
    auto* re = Child<QPlainTextEdit>(about.get(), "RE");
    // Clicking the tab's centre changes the page as a user would. The new page takes the focus and
    // starts at its top.
    QTest::mouseClick(pc->tabBar(), Qt::LeftButton, {}, pc->tabBar()->tabRect(1).center());
    QCOMPARE(pc->currentIndex(), 1);
    QVERIFY(licence->hasFocus());
    QCOMPARE(licence->verticalScrollBar()->value(), 0);
    // The report is scrolled down first, so going back to it must scroll it up and put the caret
    // on its first block.
    re->verticalScrollBar()->setValue(re->verticalScrollBar()->maximum());
    QTest::mouseClick(pc->tabBar(), Qt::LeftButton, {}, pc->tabBar()->tabRect(0).center());
    QVERIFY(re->hasFocus());
    QCOMPARE(re->verticalScrollBar()->value(), 0);
    QCOMPARE(re->textCursor().blockNumber(), 0);
}

void TestAbout::homePageLabel()
{
    // The Russian table makes the label show and open the Russian home page.
    QVERIFY(m_language.LoadText(BuiltinLanguageText(QStringLiteral("LangRussian"))));
    auto about = shown();
    QVERIFY(about);
    auto* home = Child<QLabel>(about.get(), "L_HomePage");
    // Entering makes the label bold and underlined, and leaving undoes both. The events go
    // straight to the label.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(home, &enter);
    QVERIFY(home->font().bold() && home->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(home, &leave);
    QVERIFY(!home->font().bold() && !home->font().underline());
    // Only the left click may open the page; the exact list proves that the right click added
    // nothing.
    QTest::mouseClick(home, Qt::RightButton);
    QTest::mouseClick(home, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !m_opener.urls().isEmpty(); }, 10000));
    QCOMPARE(m_opener.urlsSoFar(), QList<QUrl>{QUrl(QLatin1String(kHomePageRussian))});
}

void TestAbout::scrollToLineShowsTheTop()
{
    // ScrollToLine is tried on a QPlainTextEdit and a QTextEdit, each 100 pixels high, so 300
    // lines cannot all show.
    QWidget host;
    host.resize(300, 200);
    QPlainTextEdit plain(&host);
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    QTextEdit rich(&host);
    rich.move(0, 100);
    plain.resize(300, 100);
    rich.resize(300, 100);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1 with some words that wrap in a narrow edit").arg(i);
    plain.setPlainText(lines.join(QLatin1Char('\n')));
    rich.setPlainText(lines.join(QLatin1Char('\n')));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Moving the caret to the end scrolls both edits down, so a value of 0 afterwards comes from
    // ScrollToLine.
    plain.moveCursor(QTextCursor::End);
    rich.moveCursor(QTextCursor::End);
    QVERIFY(plain.verticalScrollBar()->value() > 0);
    QVERIFY(rich.verticalScrollBar()->value() > 0);
    TfAbout::ScrollToLine(&plain, 1);
    TfAbout::ScrollToLine(&rich, 1);
    QCOMPARE(plain.textCursor().position(), 0);
    QCOMPARE(rich.textCursor().position(), 0);
    QCOMPARE(plain.verticalScrollBar()->value(), 0);
    QCOMPARE(rich.verticalScrollBar()->value(), 0);
    // Line 5 and up one: the caret stands on line 4 (lines count from 0).
    TfAbout::ScrollToLine(&plain, 5);
    QCOMPARE(plain.textCursor().blockNumber(), 4);
}

void TestAbout::escAndCloseButtonClose()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // ShowAbout returns the window it shows. The guarded pointer becomes null once the window is
    // deleted.
    QPointer<TfAbout> about = ShowAbout(&owner, m_paths, m_language);
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QCOMPARE(about->windowModality(), Qt::ApplicationModal);
    // While a window is open, ShowAbout returns that same window.
    QCOMPARE(ShowAbout(&owner, m_paths, m_language), about.data());  // one at a time
    auto* re = Child<QPlainTextEdit>(about, "RE");
    // Escape in the report hides the window at once; it is freed later.
    QTest::keyClick(re, Qt::Key_Escape);
    QVERIFY(!about->isVisible());
    // Opened again before the closed one is freed: a new window, built anew.
    QPointer<TfAbout> again = ShowAbout(&owner, m_paths, m_language);
    // A new window, not the hidden one that is waiting to be freed.
    QVERIFY(again != about);
    QVERIFY(again->isVisible());
    // The closed window is freed through the event loop, which waitUntil serves.
    QVERIFY(waitUntil([&] { return about.isNull(); }, 5000));
    again->close();
    QVERIFY(waitUntil([&] { return again.isNull(); }, 5000));

    about = ShowAbout(&owner, m_paths, m_language);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The window is a child of the owner passed to ShowAbout.
    QCOMPARE(about->parentWidget(), &owner);
    Child<QPushButton>(about, "BtnClose")->click();
    // The close button both closes the window and frees it.
    QVERIFY(waitUntil([&] { return about.isNull(); }, 5000));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
