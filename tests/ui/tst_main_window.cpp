/*
 * Tests the main window against a settings file in a temporary folder whose path has a blank and
 * non-Latin letters. Each test builds the window from m_paths and m_language, drives it, and ends
 * through closeAnswering, which requires the close question to appear with Cancel as its default.
 * The tests cover loading the settings and falling back to the builtin table, telling of a damaged
 * file and of a failed save, the delayed autosave and a change made while it writes, a
 * termination, Qt's own texts in the table's language, and the folder where the add dialogs open.
 * init runs before every test and removes the settings file and its .bad copy, so no test sees the
 * file another one left.
 */
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "widgets/data_module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <set>

#include "support/main_window_start.h"
#include "support/message_boxes.h"
#include "support/testsupport.h"

#include <QLineEdit>
#include <QSlider>

#include <sys/stat.h>

namespace {
// Answers the next message box other than the close question with `button`.
void answerNextMessage(testsupport::BoxAnswer* answer, QMessageBox::StandardButton button)
{
    testsupport::answerNextBox(answer, button, QStringLiteral("CloseQuestion"));
}

// Asks the window to close and answers its close question; true when the window closed.
bool closeAnswering(TfMain& w, QMessageBox::StandardButton button)
{
    // A window that is not ready within 5 s counts as not closed, so the calling check fails
    // instead of hanging.
    if (!testsupport::waitUntil([&] { return w.FReady; }, 5000))
        return false;
    // A true result means the window went without asking, which the tests treat as a failure.
    if (w.close())
        return false;  // never closes without asking
    // A null box means no question was shown, and the answer is false.
    QMessageBox* box = w.CloseQuestion();
    // Cancel must be the default button, so Enter on the question keeps the window open.
    if (!box || static_cast<QAbstractButton*>(box->defaultButton()) != box->button(QMessageBox::Cancel))
        return false;
    // OK lets the close go on; after Cancel the window stays and the wait below runs its full
    // second before returning false.
    box->button(button)->click();
    return testsupport::waitUntil([&] { return !w.isVisible(); }, 1000);
}
}  // namespace

// Each slot is one test case; m_paths and m_language are passed to every window, and m_language is
// read back to see which table the window loaded.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void creationLoadsSettingsThenBuiltinTable();
    void damagedFileIsToldAndStartGoesOn();
    void failedSaveAsksBeforeClosing();
    void changesReachTheDiskOnTheirOwn();
    void aTerminationClosesWithoutTheQuestionAndSaves();
    void aChangeWhileTheAutosaveWritesIsNotLost_data();
    void aChangeWhileTheAutosaveWritesIsNotLost();
    void qtTextsSpeakTheTablesLanguage_data();
    void qtTextsSpeakTheTablesLanguage();
    void addDialogsOpenWhereTheLastAddWas();

private:
    void writeSettings(const QByteArray& bytes);
    // One temporary folder for the whole object, removed when the object ends; init only resets
    // the files inside it.
    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
};

void TestMainWindow::init()
{
    // A folder name with a blank and non-Latin letters, so reading, saving and the .bad copy must
    // all handle such paths.
    m_paths.Program_WorkSpaceSettingsFN = m_dir.path() + "/Настройки с пробелом/settings.json";
    // The settings folder must exist before writeSettings or a save can create the file in it.
    QDir().mkpath(QFileInfo(m_paths.Program_WorkSpaceSettingsFN).path());
    // Leftovers from an earlier test are removed, so a test without writeSettings starts with no
    // settings file.
    QFile::remove(m_paths.Program_WorkSpaceSettingsFN);
    QFile::remove(m_paths.Program_WorkSpaceSettingsFN + ".bad");
    // Cleared so each test sees only the table its own window loads.
    m_language.Clear();
}

void TestMainWindow::writeSettings(const QByteArray& bytes)
{
    // WriteOnly truncates, so the file holds exactly `bytes`, with nothing added in front.
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A short write fails the test here instead of leaving a partial file the window would read as
    // damaged.
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void TestMainWindow::creationLoadsSettingsThenBuiltinTable()
{
    // The window's geometry and panel place are expected to be taken as written, while the named
    // language is not loaded: the builtin Russian table is used instead.
    writeSettings(R"({"MainWindow": {"Left": 30, "Top": 40, "Width": 900, "Height": 600,
                      "Language": "Deutsch", "ShowMonitorsPlace": 3}})");
    {
        TfMain w(m_paths, nullptr, m_language);
        // The geometry equals Left, Top, Width and Height from the file: (30, 40, 900, 600).
        QCOMPARE(w.geometry(), QRect(30, 40, 900, 600));
        QCOMPARE(w.MonitorsViewerPlace(), 3);
        QCOMPARE(m_language.Name(), QStringLiteral("Русский"));
        QCOMPARE(m_language.Text(LangText::BlackScreen), QStringLiteral("Черный пустой экран"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Cancel keeps the window, so closeAnswering waits its second and returns false.
        QVERIFY(!closeAnswering(w, QMessageBox::Cancel));
        QVERIFY(w.isVisible());
        QVERIFY(closeAnswering(w, QMessageBox::Ok));
    }
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The save writes these fixed leading bytes, then the opening brace and a CRLF line end.
    QVERIFY(saved.startsWith("\xEF\xBB\xBF{\r\n"));
    // The language written back is the table in use, not the one the file asked for.
    QVERIFY(saved.contains("\"Language\": \"Русский\""));
    QVERIFY(saved.contains("\"Width\": 900"));
    QVERIFY(saved.contains("\"ShowMonitorsPlace\": 3"));
}

void TestMainWindow::damagedFileIsToldAndStartGoesOn()
{
    writeSettings("{\"MainWindow\": {\"Left\": ");
    testsupport::BoxAnswer answer;
    // The answer is set up before the window exists because the message comes up during start-up.
    answerNextMessage(&answer, QMessageBox::Ok);
    TfMain w(m_paths, nullptr, m_language);
    w.show();
    QVERIFY(testsupport::waitUntil([&] { return answer.seen; }, 5000));
    QCOMPARE(answer.title, QStringLiteral("Vantrelo"));
    QVERIFY2(answer.text.contains(m_paths.Program_WorkSpaceSettingsFN), qPrintable(answer.text));
    // Told in the interface's language.
    QVERIFY2(answer.text.contains(QStringLiteral("повреждён (строка 1, столбец")), qPrintable(answer.text));
    QVERIFY2(answer.text.contains(QStringLiteral("Его копия сохранена как")), qPrintable(answer.text));
    // With no usable settings the window keeps its designed size.
    QCOMPARE(w.size(), QSize(1219, 784));  // the designed size
    QCOMPARE(m_language.Text(LangText::MenuFile), QStringLiteral("Файл"));
    // The damaged file is kept as a copy next to it with ".bad" appended.
    QVERIFY(QFile::exists(m_paths.Program_WorkSpaceSettingsFN + ".bad"));
    QVERIFY(closeAnswering(w, QMessageBox::Ok));
}

void TestMainWindow::failedSaveAsksBeforeClosing()
{
    TfMain w(m_paths, nullptr, m_language);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(testsupport::waitUntil([&] { return w.FReady; }, 5000));
    // The settings file's name is taken by a folder: the save cannot work.
    QVERIFY(QDir().mkpath(m_paths.Program_WorkSpaceSettingsFN));
    testsupport::BoxAnswer no;
    // Cancel on the failure message is expected to keep the window open despite OK on the close
    // question.
    answerNextMessage(&no, QMessageBox::Cancel);
    QVERIFY(!closeAnswering(w, QMessageBox::Ok));
    QVERIFY(testsupport::waitUntil([&] { return no.seen; }, 5000));
    QCOMPARE(no.title, QStringLiteral("Vantrelo"));
    QVERIFY2(no.text.contains(m_paths.Program_WorkSpaceSettingsFN), qPrintable(no.text));
    QVERIFY(w.isVisible());
    testsupport::BoxAnswer yes;
    // This time OK on the failure message lets the window close without a saved file.
    answerNextMessage(&yes, QMessageBox::Ok);
    QVERIFY(closeAnswering(w, QMessageBox::Ok));
    // The message comes up inside closeAnswering, so it has been seen by the time that returns.
    QVERIFY(yes.seen);
    QCOMPARE(yes.title, QStringLiteral("Vantrelo"));
    // init removes only files, so the folder must go here or it would break the next test's saves.
    QVERIFY(QDir().rmdir(m_paths.Program_WorkSpaceSettingsFN));
}

namespace {
// Each save replaces the settings file by a new one: its inode tells the saves apart.
ino_t settingsInode(const QString& fileName)
{
    struct stat st {};
    // A file that cannot be examined gives 0, which never equals the inode of an existing file.
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

void TestMainWindow::changesReachTheDiskOnTheirOwn()
{
    // One project for the monitor DP-2 with a description, so its editor has something loaded.
    writeSettings(R"({"MainWindow": {"Left": 30, "Top": 40, "Width": 900, "Height": 600},
                      "Project_DP-2": {"MonitorDescription": "Hall"}})");
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    TfMonitorProject* hall = w->SetOf(QStringLiteral("DP-2")).DataObject;
    QVERIFY(hall);
    QCOMPARE(hall->edDescription->text(), QStringLiteral("Hall"));
    const auto savedDescription = [this] {
        QFile f(m_paths.Program_WorkSpaceSettingsFN);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("\"MonitorDescription\": \"Hall B\"");
    };
    // Loading the projects is no change: nothing is written at start.
    const ino_t seeded = settingsInode(m_paths.Program_WorkSpaceSettingsFN);
    // Waiting past the autosave delay gives any save set off by loading the time to happen.
    QTest::qWait(TfMain::kAutoSaveDelayMs + 500);
    QVERIFY(!w->SavePending());
    QCOMPARE(settingsInode(m_paths.Program_WorkSpaceSettingsFN), seeded);

    // A burst of typing is one save, a moment after the last key.
    hall->edDescription->setFocus();
    // The cursor goes to the end so the typed text is appended: "Hall" becomes "Hall B".
    hall->edDescription->end(false);
    QTest::keyClicks(hall->edDescription, QStringLiteral(" B"));
    QVERIFY(w->SavePending());
    // Every inode seen while the save is pending is gathered; more than one new inode would mean
    // the two typed characters were saved twice.
    std::set<ino_t> inodes;
    QVERIFY(testsupport::waitUntil([&] {
        inodes.insert(settingsInode(m_paths.Program_WorkSpaceSettingsFN));
        return !w->SavePending();
    }, TfMain::kAutoSaveMaxDelayMs + 2000));
    // A little longer, to catch a second write that would start after the pending flag cleared.
    QTest::qWait(300);
    inodes.insert(settingsInode(m_paths.Program_WorkSpaceSettingsFN));
    // The file from the start is not counted, so only files written by this burst remain.
    inodes.erase(seeded);
    QCOMPARE(inodes.size(), size_t(1));
    QVERIFY(savedDescription());

    // Changes that never pause still reach the disk within the longest delay.
    const ino_t before = settingsInode(m_paths.Program_WorkSpaceSettingsFN);
    QElapsedTimer t;
    t.start();
    bool savedMeanwhile = false;
    // Values cycle through 0 to 99, each step unlike the one before, so every call is a change.
    int level = 0;
    // Each timeout of the autosave timer marks the start of a save.
    QSignalSpy saveStarted(w->TimerAutoSave, &QTimer::timeout);
    // The save starts within the longest delay (with room for a loaded machine)...
    while (t.elapsed() < TfMain::kAutoSaveMaxDelayMs + 4000 && saveStarted.isEmpty()) {
        hall->TrackBar_Volume->setValue(level++ % 100);
        // Changes come every quarter of the short delay, so that delay never runs out and only the
        // longest delay can start a save.
        QTest::qWait(TfMain::kAutoSaveDelayMs / 4);
    }
    QVERIFY2(!saveStarted.isEmpty(), "a steady stream of changes never started a save");
    // ...and reaches the disk. The write, fsync included, runs on a pool thread: right after
    // a large build a loaded disk may hold an fsync for many seconds.
    while (t.elapsed() < 60000 && !savedMeanwhile) {
        hall->TrackBar_Volume->setValue(level++ % 100);
        QTest::qWait(TfMain::kAutoSaveDelayMs / 4);
        // Any new inode means a save has replaced the file.
        savedMeanwhile = settingsInode(m_paths.Program_WorkSpaceSettingsFN) != before;
    }
    QVERIFY2(savedMeanwhile, "a steady stream of changes was never saved");

    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
    // The window is destroyed only after it has closed and saved.
    w.reset();
}

void TestMainWindow::aChangeWhileTheAutosaveWritesIsNotLost_data()
{
    QTest::addColumn<bool>("closeAtOnce");
    // Row false waits for the next autosave; row true saves at once through SavePendingChanges.
    QTest::newRow("the next autosave writes it") << false;
    QTest::newRow("a save at once waits for the write, then writes it") << true;
}

// The autosave writes on the pool; what it took is older than a change made meanwhile,
// which stays pending until a later save has written it.
void TestMainWindow::aChangeWhileTheAutosaveWritesIsNotLost()
{
    QFETCH(bool, closeAtOnce);
    writeSettings(R"({"MainWindow": {"Left": 30, "Top": 40, "Width": 900, "Height": 600}})");
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    TfMonitorProject* hall = w->SetOf(QStringLiteral("DP-2")).DataObject;
    const auto saved = [this] {
        QFile f(m_paths.Program_WorkSpaceSettingsFN);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    hall->edDescription->setText(QStringLiteral("First"));
    QVERIFY(w->SavePending());
    // The write of "First" is under way when "Second" is set, so "Second" is newer than what that
    // write took.
    w->StartAutoSave();  // takes "First"; its end is seen on the main thread only later
    hall->edDescription->setText(QStringLiteral("Second"));
    if (closeAtOnce) {
        // The save at once is expected to wait for the running write and then write "Second",
        // leaving nothing pending.
        QVERIFY(w->SavePendingChanges());
        QVERIFY(!w->SavePending());
        QVERIFY(saved().contains("\"MonitorDescription\": \"Second\""));
        // The end of the first write arrives later and must not mark "Second" as pending again.
        QTest::qWait(200);  // the dropped end of the first write changes nothing
        QVERIFY(!w->SavePending());
    } else {
        // The first autosave lands with "First"; up to 5 s are allowed.
        QVERIFY(testsupport::waitUntil([&] { return saved().contains("\"MonitorDescription\": \"First\""); }, 5000));
        // Gives the end of that write time to reach the main thread before the pending flag is
        // checked.
        QTest::qWait(100);
        QVERIFY(w->SavePending());  // "Second" is not on disk yet
        // The next autosave writes "Second" within the longest delay plus 2 s.
        QVERIFY(testsupport::waitUntil([&] { return !w->SavePending(); }, TfMain::kAutoSaveMaxDelayMs + 2000));
    }
    QVERIFY(saved().contains("\"MonitorDescription\": \"Second\""));
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
    w.reset();
}

void TestMainWindow::aTerminationClosesWithoutTheQuestionAndSaves()
{
    writeSettings(R"({"MainWindow": {"Left": 30, "Top": 40, "Width": 900, "Height": 600}})");
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    TfMonitorProject* hall = w->SetOf(QStringLiteral("DP-2")).DataObject;
    // An unsaved change, so the termination has something it must write.
    hall->edDescription->setText(QStringLiteral("Stage"));
    // Also while the close question is open: it goes, and the program ends.
    QVERIFY(!w->close());
    QVERIFY(w->CloseQuestion());
    // Queued with delay 0, so the call runs inside the event loop started below while the close
    // question is open.
    QTimer::singleShot(0, w.get(), [&] { w->CloseWithoutQuestion(); });
    bool timedOut = false;
    // The event loop runs at most 5 s; a return code of 0 before that shows the termination ended
    // it.
    const int rc = testsupport::ExecAtMost(5000, &timedOut);
    QVERIFY(!timedOut);
    QCOMPARE(rc, 0);
    QVERIFY(!w->isVisible());
    // Nothing is pending, and the file below holds "Stage": the termination saved.
    QVERIFY(!w->SavePending());
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("\"MonitorDescription\": \"Stage\""));
    w.reset();
}

void TestMainWindow::qtTextsSpeakTheTablesLanguage_data()
{
    // What Qt's Russian translation (installed by scripts/setup) says; the table is Russian
    // whatever the environment's language.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("text");
    QTest::newRow("close question: Cancel") << "close question" << "Cancel" << "Отмена";
    QTest::newRow("close question: OK") << "close question" << "OK" << "OK";
    QTest::newRow("add dialog: Open") << "add dialog" << "Open" << "&Открыть";
    QTest::newRow("add dialog: Cancel") << "add dialog" << "Cancel" << "Отмена";
    // The two label rows name the object names of the labels inside Qt's own file dialog.
    QTest::newRow("add dialog: file name") << "add dialog" << "fileNameLabel" << "&Имя файла:";
    QTest::newRow("add dialog: look in") << "add dialog" << "lookInLabel" << "Перейти к:";
}

void TestMainWindow::qtTextsSpeakTheTablesLanguage()
{
    QFETCH(QString, window);
    QFETCH(QString, part);
    QFETCH(QString, text);
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    // Qt's texts follow the table's language, not the environment's.
    QCOMPARE(w->QtTextsLanguage(), QStringLiteral("ru"));
    QString shown;
    if (window == QLatin1String("close question")) {
        // Opens the close question directly, without a close request.
        w->FormCloseQuery();
        QMessageBox* box = w->CloseQuestion();
        QVERIFY(box);
        shown = box->button(part == QLatin1String("OK") ? QMessageBox::Ok : QMessageBox::Cancel)->text();
        // Cancel dismisses the question so closeAnswering can open a fresh one at the end.
        box->button(QMessageBox::Cancel)->click();
    } else {
        // The last editor is used; any editor's add dialog is expected to show the same texts.
        TfMonitorProject* editor = w->Editors().back();
        editor->Act_AddImagesExecute();
        QFileDialog* dialog = editor->OpenImageEnDialog;
        QVERIFY(dialog && dialog->isVisible());
        // The button box is looked up by the object name it has inside Qt's file dialog.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        if (part == QLatin1String("Open"))
            shown = buttons->button(QDialogButtonBox::Open)->text();
        else if (part == QLatin1String("Cancel"))
            shown = buttons->button(QDialogButtonBox::Cancel)->text();
        else if (auto* label = dialog->findChild<QLabel*>(part))
            shown = label->text();
        // Closing the dialog without choosing anything adds no file.
        dialog->reject();
    }
    QCOMPARE(shown, text);
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
}

void TestMainWindow::addDialogsOpenWhereTheLastAddWas()
{
    TDM dm;
    std::unique_ptr<TfMain> w = testsupport::StartMainWindow(m_paths, &dm, m_language);
    QVERIFY(w);
    const std::vector<TfMonitorProject*> editors = w->Editors();
    // Two editors are needed to see the last add's folder carried from one to the other.
    QVERIFY(editors.size() >= 2);
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(QStringLiteral("Зал 1")) && dir.mkpath(QStringLiteral("Зал 2")));
    // A small picture saved as a.png in each of the two folders, so both adds find a real image.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const QString& folder : {QStringLiteral("Зал 1"), QStringLiteral("Зал 2")})
        QVERIFY(picture.save(dir.filePath(folder + QStringLiteral("/a.png"))));
    // Adds a.png of `folder` through `editor`'s dialog; `expected`: where the dialog opened.
    const auto addFrom = [&](TfMonitorProject* editor, const QString& folder, const QString& expected) {
        editor->Act_AddImagesExecute();
        QFileDialog* dialog = editor->OpenImageEnDialog;
        if (!dialog || !dialog->isVisible())
            return QStringLiteral("no dialog");
        // Taken before the folder is changed below, so it shows where the dialog itself opened.
        const QString opened = dialog->directory().absolutePath();
        dialog->setDirectory(dir.filePath(folder));
        QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return QStringLiteral("no name field");
        name->setText(QStringLiteral("a.png"));
        // Return accepts the name typed into the dialog's name field.
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog still showing means the file was not accepted.
        if (dialog->isVisible())
            return QStringLiteral("still open");
        return opened == expected ? QString() : QStringLiteral("opened in ") + opened;
    };
    // The first add of the run: the dialog's own choice, then the last add's folder, in the
    // other editors as well; a cancelled dialog changes nothing.
    const QString first = [&] {
        editors[0]->Act_AddImagesExecute();
        const QString opened = editors[0]->OpenImageEnDialog->directory().absolutePath();
        editors[0]->OpenImageEnDialog->reject();
        return opened;
    }();
    // The cancel did not change the starting folder, so the first real add opens there too.
    QCOMPARE(addFrom(editors[0], QStringLiteral("Зал 1"), first), QString());
    // The second editor opens in the first editor's last folder: the folder is shared by the
    // editors.
    QCOMPARE(addFrom(editors[1], QStringLiteral("Зал 2"), dir.filePath(QStringLiteral("Зал 1"))), QString());
    editors[0]->Act_AddImagesExecute();
    QCOMPARE(editors[0]->OpenImageEnDialog->directory().absolutePath(), dir.filePath(QStringLiteral("Зал 2")));
    // A folder chosen in a dialog that is then cancelled is not kept.
    editors[0]->OpenImageEnDialog->setDirectory(m_dir.path());
    editors[0]->OpenImageEnDialog->reject();
    // The second editor opens in the folder of the last add, not where the cancelled dialog was
    // moved.
    QCOMPARE(addFrom(editors[1], QStringLiteral("Зал 1"), dir.filePath(QStringLiteral("Зал 2"))), QString());
    // Editor 0 added one file and editor 1 two, each a.png from a different folder.
    QCOMPARE(editors[0]->FileCount(), 1);
    QCOMPARE(editors[1]->FileCount(), 2);
    QVERIFY(closeAnswering(*w, QMessageBox::Ok));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
