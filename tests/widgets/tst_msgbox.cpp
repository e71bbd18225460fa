// The notice that tells where nothing could show a path; the boxes' buttons in the
// interface's language.
#include "widgets/msgbox.h"
#include "core/lang.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

// Covers two helpers. TellWhenNothingShows gives back a callable that is later handed the route
// taken to show a path. AskOkCancelLater builds an OK/Cancel box without waiting for an answer.
class TestMsgBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingShowingThePathIsTold_data();
    void nothingShowingThePathIsTold();
    void aGoneOwnerTellsNothing();
    void buttonsSpeakQtsLanguage_data();
    void buttonsSpeakQtsLanguage();
};

void TestMsgBox::nothingShowingThePathIsTold_data()
{
    QTest::addColumn<FileManagerRoute>("route");
    QTest::addColumn<QString>("table");  // the builtin table loaded; none when empty
    QTest::addColumn<QString>("told");   // the notice's first line; no notice when empty
    const QString english = QStringLiteral("No file manager could be started to show");
    // Both routes that did show the path expect no notice, even with a table loaded, so only
    // FileManagerRoute::Nothing may produce one.
    QTest::newRow("the file manager took it") << FileManagerRoute::FileManager << "LangRussian" << QString();
    QTest::newRow("the desktop's folder handler took it") << FileManagerRoute::Fallback << "LangRussian" << QString();
    // With no table loaded, the default TLanguage must give the same English line as the English
    // table in the last row.
    QTest::newRow("nothing could be started, no table") << FileManagerRoute::Nothing << "" << english;
    QTest::newRow("nothing could be started, Russian") << FileManagerRoute::Nothing << "LangRussian"
                                                       << QString::fromUtf8("Не удалось запустить файловый менеджер, чтобы показать");
    QTest::newRow("nothing could be started, English") << FileManagerRoute::Nothing << "LangEnglish" << english;
}

void TestMsgBox::nothingShowingThePathIsTold()
{
    QFETCH(FileManagerRoute, route);
    QFETCH(QString, table);
    QFETCH(QString, told);
    TLanguage language;
    if (!table.isEmpty())
        QVERIFY(language.LoadText(BuiltinLanguageText(table)));
    QWidget owner;
    const QString path = QStringLiteral("/srv/show files/Зал 1.png");
    // The returned callable is run at once with the route. The notice is then searched for among
    // owner's children, so a box made without owner as its parent would not be counted.
    TellWhenNothingShows(&owner, path, language)(route);
    const QList<QMessageBox*> boxes = owner.findChildren<QMessageBox*>();
    // One box exactly when a notice is expected; a second box from one call would fail here.
    QCOMPARE(boxes.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Vantrelo"));
        // The expected text is the table's line, a newline, then the path. On this platform
        // QDir::toNativeSeparators leaves the slashes as they are.
        QCOMPARE(boxes.first()->text(), told + QLatin1Char('\n') + QDir::toNativeSeparators(path));
        QCOMPARE(boxes.first()->icon(), QMessageBox::Information);
    }
}

void TestMsgBox::aGoneOwnerTellsNothing()
{
    auto owner = std::make_unique<QWidget>();
    const TLanguage language;
    const FileManagerDone done = TellWhenNothingShows(owner.get(), QStringLiteral("/tmp/a.png"), language);
    // The owner is destroyed before the callable runs, so the callable has to notice that its
    // owner is gone.
    owner.reset();
    done(FileManagerRoute::Nothing);  // must not touch the gone owner
    // No QMessageBox may appear among the top-level widgets, so a notice without a parent would
    // fail this.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QMessageBox*>(w), "a notice without its owner");
}

void TestMsgBox::buttonsSpeakQtsLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    // An empty language name leaves Qt's own English texts; the other rows expect Cancel
    // translated while OK reads "OK" in every language.
    QTest::newRow("no table") << "" << "OK" << "Cancel";
    QTest::newRow("built-in table") << "Русский" << "OK" << "Отмена";
    QTest::newRow("German") << "Deutsch" << "OK" << "Abbrechen";
}

void TestMsgBox::buttonsSpeakQtsLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    TQtTexts texts;
    texts.Apply(language);
    QWidget owner;
    // The callback ignores the answer; only the buttons' texts are checked, and the box has to
    // exist right after the call returns.
    QPointer<QMessageBox> box = AskOkCancelLater(&owner, QStringLiteral("?"), false, [](bool) {});
    QVERIFY(box);
    QCOMPARE(box->button(QMessageBox::Ok)->text(), ok);
    QCOMPARE(box->button(QMessageBox::Cancel)->text(), cancel);
    // Closes the box without answering before owner goes out of scope.
    box->reject();
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
