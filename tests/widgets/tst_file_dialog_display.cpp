// Qt's file dialog as the program's windows open it, on a display of 144 pixels per inch
// (the X resource Xft.dpi, set for this test's run and restored afterwards): its columns fit
// their headers and rows in the interface's language, and the name completer's list goes
// with the dialog.
#include "core/lang.h"
#include "support/testsupport.h"
#include "support/x_resources.h"
#include "widgets/file_dialog.h"
#include "widgets/widget_util.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using testsupport::waitUntil;
using testsupport::xdotool;

namespace {

constexpr int kDpi = 144;

}  // namespace

class TestFileDialogDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void columnsFitTheirHeadersAndRows_data();
    void columnsFitTheirHeadersAndRows();
    void completionListGoesWithTheDialog();

private:
    std::unique_ptr<QFileDialog> openDialog();
    QTemporaryDir m_dir;
};

void TestFileDialogDisplay::initTestCase()
{
    QCOMPARE(ProgramDpi(), kDpi);
    QVERIFY(m_dir.isValid());
    // Long names, a long type and sizes of every kind.
    for (const QString& name : {QStringLiteral("one.png"), QStringLiteral("onemore.png"),
                                QStringLiteral("Зал 1 — большой экран, вечерняя программа.png")}) {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(name.size() * 100000, 'x'));
    }
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Папка")));
}

std::unique_ptr<QFileDialog> TestFileDialogDisplay::openDialog()
{
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Image Files (*.png)"));
    dialog->setDirectory(m_dir.path());
    dialog->setViewMode(QFileDialog::Detail);
    TidyFileDialog(dialog.get());
    return dialog;
}

void TestFileDialogDisplay::columnsFitTheirHeadersAndRows_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("narrowed");  // as an earlier run at fewer pixels per inch left them
    QTest::addColumn<QString>("dateHeader");
    QTest::newRow("Russian") << "Русский" << false << "Дата изменения";
    QTest::newRow("Russian, narrowed before") << "Русский" << true << "Дата изменения";
    QTest::newRow("English, narrowed before") << "" << true << "Date Modified";
}

void TestFileDialogDisplay::columnsFitTheirHeadersAndRows()
{
    QFETCH(QString, language);
    QFETCH(bool, narrowed);
    QFETCH(QString, dateHeader);
    TQtTexts texts;
    texts.Apply(language);
    std::unique_ptr<QFileDialog> dialog = openDialog();
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    QVERIFY(view && sidebar);
    QHeaderView* header = view->header();
    const QAbstractItemView* rows = view;  // the tree view keeps its row widths protected
    QCOMPARE(header->model()->headerData(3, Qt::Horizontal).toString(), dateHeader);
    if (narrowed)
        for (int c = 0; c < header->count(); ++c)
            header->resizeSection(c, 20);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(waitUntil([&] { return view->model()->rowCount(view->rootIndex()) == 4; }, 5000));
    QTest::qWait(200);  // the rows' widths are taken once they have come in
    for (int c = 0; c < header->count(); ++c) {
        const QString column = header->model()->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c),
                 qPrintable(QStringLiteral("header of %1: %2 < %3").arg(column).arg(header->sectionSize(c)).arg(header->sectionSizeHint(c))));
        if (c > 0)
            QVERIFY2(header->sectionSize(c) >= rows->sizeHintForColumn(c),
                     qPrintable(QStringLiteral("rows of %1: %2 < %3").arg(column).arg(header->sectionSize(c)).arg(rows->sizeHintForColumn(c))));
    }
    // Every column shows: the dialog grew to take them.
    QVERIFY2(header->length() <= view->viewport()->width(),
             qPrintable(QStringLiteral("columns: %1 > %2").arg(header->length()).arg(view->viewport()->width())));
    QVERIFY2(sidebar->viewport()->width() >= sidebar->sizeHintForColumn(0),
             qPrintable(QStringLiteral("side bar: %1 < %2").arg(sidebar->viewport()->width()).arg(sidebar->sizeHintForColumn(0))));
}

void TestFileDialogDisplay::completionListGoesWithTheDialog()
{
    std::unique_ptr<QFileDialog> dialog = openDialog();
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name && name->completer());
    QWidget* list = name->completer()->popup();
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(xdotool({"windowfocus", "--sync", QString::number(dialog->winId())}));
    dialog->activateWindow();
    QVERIFY(waitUntil([&] { return dialog->isActiveWindow() && name->hasFocus(); }, 3000));
    QVERIFY(xdotool({"type", "--delay", "60", "one.png"}));
    QVERIFY(waitUntil([&] { return name->text() == QLatin1String("one.png") && list->isVisible(); }, 5000));
    QVERIFY(xdotool({"key", "Return"}));
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }, 3000));
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{m_dir.filePath(QStringLiteral("one.png"))});
    QVERIFY(waitUntil([&] { return !list->isVisible(); }, 1000));
    QTest::qWait(500);  // and it does not come back
    QVERIFY(!list->isVisible());
}

int main(int argc, char* argv[])
{
    // Before the application reads the display's resources; put back at the end.
    const testsupport::SavedXResources resources;
    testsupport::SavedXResources::setDpi(kDpi);
    QApplication app(argc, argv);
    TestFileDialogDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_dialog_display.moc"
