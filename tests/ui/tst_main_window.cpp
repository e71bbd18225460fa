#include "core/common.h"
#include "core/lang.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "support/message_boxes.h"
#include "support/testsupport.h"

namespace {
// Answers the next message box other than the close question with `button`.
void answerNextMessage(testsupport::BoxAnswer* answer, QMessageBox::StandardButton button)
{
    testsupport::answerNextBox(answer, button, QStringLiteral("CloseQuestion"));
}

// Asks the window to close and answers its close question; true when the window closed.
bool closeAnswering(TfMain& w, QMessageBox::StandardButton button)
{
    if (!testsupport::waitUntil([&] { return w.FReady; }, 5000))
        return false;
    if (w.close())
        return false;  // never closes without asking
    QMessageBox* box = w.CloseQuestion();
    if (!box || static_cast<QAbstractButton*>(box->defaultButton()) != box->button(QMessageBox::Cancel))
        return false;
    box->button(button)->click();
    return testsupport::waitUntil([&] { return !w.isVisible(); }, 1000);
}
}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void creationLoadsSettingsThenBuiltinTable();
    void damagedFileIsToldAndStartGoesOn();
    void failedSaveAsksBeforeClosing();

private:
    void writeSettings(const QByteArray& bytes);
    QTemporaryDir m_dir;
};

void TestMainWindow::init()
{
    Program_WorkSpaceSettingsFN = m_dir.path() + "/Настройки с пробелом/settings.json";
    QDir().mkpath(QFileInfo(Program_WorkSpaceSettingsFN).path());
    QFile::remove(Program_WorkSpaceSettingsFN);
    QFile::remove(Program_WorkSpaceSettingsFN + ".bad");
    LangJSON.reset();
    CurrentLanguage.clear();
}

void TestMainWindow::writeSettings(const QByteArray& bytes)
{
    QFile f(Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

void TestMainWindow::creationLoadsSettingsThenBuiltinTable()
{
    writeSettings(R"({"MainWindow": {"Left": 30, "Top": 40, "Width": 900, "Height": 600,
                      "Language": "Deutsch", "ShowMonitorsPlace": 3}})");
    {
        TfMain w;
        QCOMPARE(w.geometry(), QRect(30, 40, 900, 600));
        QVERIFY(Settings != nullptr);
        QCOMPARE(Settings->FShowMonitorsPlace, 3);
        QCOMPARE(CurrentLanguage, QStringLiteral("Русский"));
        QCOMPARE(GetLangText(45), QStringLiteral("Черный пустой экран"));
        // The program-wide values fixed at creation.
        QCOMPARE(ImageFileMasks, QString::fromLatin1(kImageFileMasks));
        QCOMPARE(ScreenDPI, 96);
        QVERIFY(PerfFrequency >= 1000000);
        QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!closeAnswering(w, QMessageBox::Cancel));
        QVERIFY(w.isVisible());
        QVERIFY(closeAnswering(w, QMessageBox::Ok));
    }
    QVERIFY(Settings == nullptr);
    QFile f(Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    QVERIFY(saved.startsWith("\xEF\xBB\xBF{\r\n"));
    QVERIFY(saved.contains("\"Language\": \"Русский\""));
    QVERIFY(saved.contains("\"Width\": 900"));
    QVERIFY(saved.contains("\"ShowMonitorsPlace\": 3"));
}

void TestMainWindow::damagedFileIsToldAndStartGoesOn()
{
    writeSettings("{\"MainWindow\": {\"Left\": ");
    testsupport::BoxAnswer answer;
    answerNextMessage(&answer, QMessageBox::Ok);
    TfMain w;
    w.show();
    QVERIFY(testsupport::waitUntil([&] { return answer.seen; }, 5000));
    QCOMPARE(answer.title, QStringLiteral("Vantrelo"));
    QVERIFY2(answer.text.contains(Program_WorkSpaceSettingsFN), qPrintable(answer.text));
    QVERIFY2(answer.text.contains("line 1, column"), qPrintable(answer.text));
    QCOMPARE(w.size(), QSize(1219, 784));  // the designed size
    QCOMPARE(GetLangText(1), QStringLiteral("Файл"));
    QVERIFY(QFile::exists(Program_WorkSpaceSettingsFN + ".bad"));
    QVERIFY(closeAnswering(w, QMessageBox::Ok));
}

void TestMainWindow::failedSaveAsksBeforeClosing()
{
    TfMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(testsupport::waitUntil([&] { return w.FReady; }, 5000));
    // The settings file's name is taken by a folder: the save cannot work.
    QVERIFY(QDir().mkpath(Program_WorkSpaceSettingsFN));
    testsupport::BoxAnswer no;
    answerNextMessage(&no, QMessageBox::Cancel);
    QVERIFY(!closeAnswering(w, QMessageBox::Ok));
    QVERIFY(testsupport::waitUntil([&] { return no.seen; }, 5000));
    QCOMPARE(no.title, QStringLiteral("Vantrelo"));
    QVERIFY2(no.text.contains(Program_WorkSpaceSettingsFN), qPrintable(no.text));
    QVERIFY(w.isVisible());
    testsupport::BoxAnswer yes;
    answerNextMessage(&yes, QMessageBox::Ok);
    QVERIFY(closeAnswering(w, QMessageBox::Ok));
    QVERIFY(yes.seen);
    QCOMPARE(yes.title, QStringLiteral("Vantrelo"));
    QVERIFY(QDir().rmdir(Program_WorkSpaceSettingsFN));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
