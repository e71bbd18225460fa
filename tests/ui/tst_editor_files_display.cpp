// Editing a project in the real main window on the three-monitor virtual display: adding
// through Qt's file dialog by keys, dropping files, dragging rows, deleting while an image
// loop runs, thumbnails for every row, the double click that opens a preview, the cursor.
#include "core/workspace.h"
#include "core/common.h"
#include "core/lang.h"
#include "core/screens.h"
#include "show/video_show.h"
#include "project/file_texts.h"
#include "project/project_model.h"
#include "project/thumbnail_loader.h"
#include "show/black_screen.h"
#include "show/image_show.h"
#include "support/clips.h"
#include "support/editor_lists.h"
#include "support/image_fixtures.h"
#include "support/testsupport.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "ui/image_viewer.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "ui/video_viewer.h"
#include "widgets/data_module.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using testsupport::listOrder;
using testsupport::waitUntil;
using testsupport::xdotool;

namespace {

QStringList xy(QPoint global)
{
    return {QString::number(global.x()), QString::number(global.y())};
}

}  // namespace

class TestEditorFilesDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // First: the next test takes the completer away.
    void completionListGoesWithTheDialog();
    void addThroughTheDialogByKeys();
    void dropThreeFilesBelowRowOne();
    void dragRowsWithinTheList();
    void deleteWhileTheImageLoopRuns();
    void thumbnailsArriveForEveryRow();
    void doubleClickOpensTheRowUnderThePointer();
    void handOverTheMarkColumn();

private:
    QString picture(const QString& name, QSize size = {96, 64});
    void fill(const QString& letters);
    QPoint cellCentre(int row, int column) const;
    bool focusList();

    QTemporaryDir m_dir;
    TWorkSpacePaths m_paths;  // the work space of the window under test
    TLanguage m_language;     // the language table the window loads
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TfMain> m_w;
    TfMonitorProject* m_p = nullptr;
};

void TestEditorFilesDisplay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(ScreenCount(), 3);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    m_dm = std::make_unique<TDM>();
    m_paths.Program_WorkSpaceSettingsFN = m_dir.filePath(QStringLiteral("Settings/settings.json"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("Settings")));
    QFile f(m_paths.Program_WorkSpaceSettingsFN);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({"MainWindow": {"Left": 100, "Top": 80, "Width": 1200, "Height": 900, "ShowMonitorsPlace": 2}})");
    f.close();
    m_w = std::make_unique<TfMain>(m_paths, m_dm.get(), m_language);
    m_w->show();
    QVERIFY(waitUntil([this] { return m_w->FReady && m_w->SetCount() == 3; }, 10000));
    m_w->TabsProject->setCurrentIndex(1);
    m_p = m_w->Set(1).DataObject;
    QVERIFY(m_p && m_p->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
}

void TestEditorFilesDisplay::cleanupTestCase()
{
    if (!m_w)
        return;
    QVERIFY(!m_w->close());
    if (QMessageBox* box = m_w->CloseQuestion())
        box->button(QMessageBox::Ok)->click();
    QVERIFY(waitUntil([this] { return !m_w->isVisible(); }, 3000));
    m_w.reset();
}

void TestEditorFilesDisplay::init()
{
    // What a failed test left open would block the next one.
    if (m_p->OpenImageEnDialog && m_p->OpenImageEnDialog->isVisible())
        m_p->OpenImageEnDialog->reject();
    if (QMessageBox* box = m_p->Question())
        box->button(QMessageBox::Cancel)->click();
    m_p->ClearFiles();
    m_p->ShowGroup->SetDown(m_p->btnShow_DeskTop);
}

QString TestEditorFilesDisplay::picture(const QString& name, QSize size)
{
    const QString path = m_dir.filePath(name);
    if (!QFileInfo::exists(path))
        testsupport::gradientPicture(size).save(path);
    return path;
}

void TestEditorFilesDisplay::fill(const QString& letters)
{
    QStringList files;
    for (QChar c : letters)
        files << picture(QString(c) + QStringLiteral(".png"));
    m_p->AddFiles(files, TProjectModel::kImage);
}

QPoint TestEditorFilesDisplay::cellCentre(int row, int column) const
{
    const QRect r = m_p->vst_files->visualRect(m_p->Model()->index(row, column));
    return m_p->vst_files->viewport()->mapToGlobal(r.center());
}

// Gives the main window the X input focus and the list Qt's focus, so that keys sent
// through the server reach the list.
bool TestEditorFilesDisplay::focusList()
{
    if (!xdotool({"windowfocus", "--sync", QString::number(m_w->winId())}))
        return false;
    m_w->activateWindow();
    m_p->vst_files->setFocus();
    return waitUntil([this] { return m_p->vst_files->hasFocus() && QApplication::activeWindow() == m_w.get(); },
                     3000);
}

void TestEditorFilesDisplay::addThroughTheDialogByKeys()
{
    picture(QStringLiteral("one.png"), {400, 300});
    picture(QStringLiteral("two.PNG"));
    picture(QStringLiteral("three.jpg"));
    QVERIFY(focusList());
    QVERIFY(xdotool({"key", "Insert"}));
    QVERIFY(waitUntil([this] { return m_p->OpenImageEnDialog && m_p->OpenImageEnDialog->isVisible(); }, 3000));
    QFileDialog* dialog = m_p->OpenImageEnDialog;
    dialog->setDirectory(m_dir.path());
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QVERIFY(waitUntil([&] { return name->hasFocus(); }, 3000));
    // Without the name completer: its popup, when the folder's listing comes in while we
    // type, would take the Return meant for the dialog.
    name->setCompleter(nullptr);
    // Both cases of the extensions are listed, so the upper-case name is offered too.
    QVERIFY(dialog->nameFilters().constFirst().contains(QLatin1String("*.png *.PNG")));
    QVERIFY(xdotool({"type", "--delay", "5", "\"two.PNG\" \"one.png\" \"three.jpg\""}));
    QVERIFY(waitUntil([&] { return name->text().endsWith(QLatin1String("three.jpg\"")); }, 5000));
    QVERIFY(xdotool({"key", "Return"}));
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }, 3000));
    QCOMPARE(listOrder(*m_p), QStringLiteral("two one three"));
    // The list was empty: its first entry is focused and selected, on the file column.
    QCOMPARE(m_p->vst_files->currentIndex().row(), 0);
    QCOMPARE(m_p->vst_files->currentIndex().column(), int(TProjectModel::ColFile));
    QCOMPARE(m_p->vst_files->SelectedRows(), std::vector<int>{0});
    // The list is the main window's focus widget again (the window manager, where there is
    // one, gives the window back its activation).
    QCOMPARE(m_w->focusWidget(), static_cast<QWidget*>(m_p->vst_files));
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(1, TProjectModel::ColFile)).toString().section(u'\n', 1),
             QStringLiteral("400 x 300     [0.12 MP]     %1")
                 .arg(FileSizeText(QFileInfo(picture(QStringLiteral("one.png"))).size(), QLocale())));
    QVERIFY(!m_p->FileAt(0).FileSelectedForShow);

    // Escape cancels: nothing is added.
    QVERIFY(focusList());
    QVERIFY(xdotool({"key", "Insert"}));
    QVERIFY(waitUntil([&] { return dialog->isVisible(); }, 3000));
    // The key goes to the window that has the X focus: wait until the dialog has it.
    QVERIFY(waitUntil([&] { return dialog->isActiveWindow() && name->hasFocus(); }, 3000));
    QVERIFY(xdotool({"key", "Escape"}));
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }, 3000));
    QCOMPARE(m_p->FileCount(), 3);
}

void TestEditorFilesDisplay::completionListGoesWithTheDialog()
{
    picture(QStringLiteral("seven.png"));
    picture(QStringLiteral("sevenfold.png"));
    QVERIFY(focusList());
    QVERIFY(xdotool({"key", "Insert"}));
    QVERIFY(waitUntil([this] { return m_p->OpenImageEnDialog && m_p->OpenImageEnDialog->isVisible(); }, 3000));
    QFileDialog* dialog = m_p->OpenImageEnDialog;
    dialog->setDirectory(m_dir.path());
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name && name->completer());
    QWidget* list = name->completer()->popup();
    QVERIFY(waitUntil([&] { return dialog->isActiveWindow() && name->hasFocus(); }, 3000));
    // Typed as the operator does: the completion list comes up with the folder's names.
    QVERIFY(xdotool({"type", "--delay", "60", "seven.png"}));
    QVERIFY(waitUntil([&] { return name->text() == QLatin1String("seven.png") && list->isVisible(); }, 5000));
    QVERIFY(xdotool({"key", "Return"}));
    QVERIFY(waitUntil([&] { return !dialog->isVisible(); }, 3000));
    QCOMPARE(listOrder(*m_p), QStringLiteral("seven"));
    QVERIFY(waitUntil([&] { return !list->isVisible(); }, 1000));
    QTest::qWait(500);  // and it does not come back
    QVERIFY(!list->isVisible());
}

void TestEditorFilesDisplay::dropThreeFilesBelowRowOne()
{
    fill(QStringLiteral("PQR"));
    const QStringList files = {picture(QStringLiteral("A.png")), picture(QStringLiteral("B.png")),
                               picture(QStringLiteral("C.png"))};
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    TFileListView* list = m_p->vst_files;
    const QRect row1 = list->visualRect(m_p->Model()->index(0, TProjectModel::ColFile));
    const QPoint pos(row1.center().x(), row1.bottom() - 3);
    QCOMPARE(list->DropPlaceAt(pos).mode, TFileListView::DropMode::Below);
    Qt::DropAction action = Qt::IgnoreAction;
    QVERIFY(testsupport::dropUrls(list, urls, pos, Qt::CopyAction | Qt::MoveAction, &action));
    QCOMPARE(action, Qt::CopyAction);  // the files stay where they are
    QCOMPARE(listOrder(*m_p), QStringLiteral("P A B C Q R"));
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(5, TProjectModel::ColNumber)).toString(), QStringLiteral("6"));
}

void TestEditorFilesDisplay::dragRowsWithinTheList()
{
    fill(QStringLiteral("ABCDEF"));
    TFileListView* list = m_p->vst_files;
    QItemSelectionModel* sm = list->selectionModel();
    sm->clearSelection();
    for (int row : {0, 2})
        sm->select(m_p->Model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A real drag through the X server, from row 3 (selected) to the lower edge of row 5.
    const QPoint from = cellCentre(2, TProjectModel::ColFile);
    const QRect r5 = list->visualRect(m_p->Model()->index(4, TProjectModel::ColFile));
    const QPoint to = list->viewport()->mapToGlobal(QPoint(r5.center().x(), r5.bottom() - 3));
    QProcess drag;
    drag.start(QStringLiteral("xdotool"),
               QStringList{"mousemove", "--sync"} + xy(from) + QStringList{"sleep", "0.3", "mousedown", "1", "sleep", "0.3"} +
                   QStringList{"mousemove"} + xy(from + QPoint(0, 20)) + QStringList{"sleep", "0.3", "mousemove"} +
                   xy(to - QPoint(0, 10)) + QStringList{"sleep", "0.3", "mousemove"} + xy(to) +
                   QStringList{"sleep", "0.5", "mouseup", "1"});
    QVERIFY(drag.waitForStarted());
    QVERIFY(waitUntil([&] { return drag.state() == QProcess::NotRunning; }, 15000));
    QVERIFY(waitUntil([this] { return listOrder(*m_p) == QLatin1String("B D E A C F"); }, 3000));
    QCOMPARE(m_p->Model()->data(m_p->Model()->index(3, TProjectModel::ColNumber)).toString(), QStringLiteral("4"));
    std::vector<int> selected = list->SelectedRows();
    QCOMPARE(selected, (std::vector<int>{3, 4}));
}

void TestEditorFilesDisplay::deleteWhileTheImageLoopRuns()
{
    fill(QStringLiteral("ABCDEF"));
    TfImageShow* show = m_w->Set(1).DataObject1;
    // The image loop as the loop button starts it: a pause of one second.
    show->FFileName = m_p->GetFirstImageFile();
    show->FRotateAngle = 0;
    show->FPauseSec = 1;
    show->LoadCurrentImage();
    show->show();
    QVERIFY(waitUntil([&] { return show->isVisible() && show->IsLoopRunning(); }, 3000));

    // The operator chooses E and presses Delete; the loop goes on selecting its pictures.
    m_p->vst_files->selectionModel()->setCurrentIndex(m_p->Model()->index(4, 0),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    QVERIFY(focusList());
    QVERIFY(xdotool({"key", "Delete"}));
    QVERIFY(waitUntil([this] { return m_p->Question() && m_p->Question()->isVisible(); }, 3000));
    QVERIFY(waitUntil([this] {
        const std::vector<int> rows = m_p->vst_files->SelectedRows();
        return rows.size() == 1 && rows.front() != 4;
    }, 5000));
    const QString loopsChoice = m_p->FileAt(m_p->vst_files->SelectedRows().front()).FileName;
    m_p->Question()->button(QMessageBox::Ok)->click();

    // The operator's E went, not the entry the loop had selected meanwhile.
    QCOMPARE(listOrder(*m_p), QStringLiteral("A B C D F"));
    QVERIFY(listOrder(*m_p).contains(QFileInfo(loopsChoice).completeBaseName()));
    // A picture was deleted while pictures showed: the monitor is black, the loop has ended.
    QCOMPARE(m_p->ShowGroup->Down(), m_p->btnShow_BlackScreen);
    QVERIFY(m_w->Set(1).DataObject3->isVisible());
    QVERIFY(waitUntil([&] { return !show->isVisible() && !show->IsLoopRunning(); }, 3000));
    m_p->btnShow_DeskTop->click();
    QVERIFY(waitUntil([&] { return !m_w->Set(1).DataObject3->isVisible(); }, 3000));
}

void TestEditorFilesDisplay::thumbnailsArriveForEveryRow()
{
    const QString clip = testsupport::makeClip(m_dir.path(), QStringLiteral("clip.mp4"), QStringLiteral("blue"), 2,
                                               QSize(160, 90));
    fill(QStringLiteral("ABC"));
    m_p->AddFiles({picture(QStringLiteral("tall.png"), {30, 200}), picture(QStringLiteral("tiny.png"), {20, 10})},
                  TProjectModel::kImage);
    if (!clip.isEmpty())
        m_p->AddFiles({clip}, TProjectModel::kVideo);
    const auto thumbOf = [this](int row) {
        return m_p->Model()->data(m_p->Model()->index(row, TProjectModel::ColThumbnail), TProjectModel::ThumbnailRole)
            .value<QImage>();
    };
    QVERIFY(waitUntil([&] {
        for (int row = 0; row < m_p->FileCount(); ++row)
            if (thumbOf(row).isNull())
                return false;
        return true;
    }, 20000));
    const QSize box = m_w->findChild<TFileListView*>()->Delegate()->ThumbnailBox();
    QCOMPARE(thumbOf(0).size(), QSize(box.width(), box.width() * 64 / 96));
    QCOMPARE(thumbOf(3).size(), QSize(box.height() * 30 / 200, box.height()));
    QCOMPARE(thumbOf(4).size(), QSize(20, 10));  // never enlarged
    if (!clip.isEmpty()) {
        QCOMPARE(thumbOf(5).width(), box.width());
        // The clip is blue: so is its thumbnail.
        const QRgb c = thumbOf(5).pixel(thumbOf(5).width() / 2, thumbOf(5).height() / 2);
        QVERIFY2(qBlue(c) > 150 && qRed(c) < 80, qPrintable(QString::number(c, 16)));
    }
    // And it is on the screen, at the cell's top left corner plus one.
    const QRect cell = m_p->vst_files->visualRect(m_p->Model()->index(0, TProjectModel::ColThumbnail));
    const QImage shot = m_p->vst_files->viewport()->grab(cell).toImage();
    QCOMPARE(shot.pixel(1 + box.width() / 2, 1 + 5), thumbOf(0).pixel(box.width() / 2, 5));
}

void TestEditorFilesDisplay::doubleClickOpensTheRowUnderThePointer()
{
    const QString clip = testsupport::makeClip(m_dir.path(), QStringLiteral("dbl.mp4"), QStringLiteral("red"), 2);
    fill(QStringLiteral("ABC"));
    if (!clip.isEmpty())
        m_p->AddFiles({clip}, TProjectModel::kVideo);
    TfImageViewer* images = m_w->fImageViewer();
    TfVideoViewer* videos = m_w->fVideoViewer();
    QVERIFY(images && videos);
    // The focused row is A; the pointer is on C.
    m_p->vst_files->setCurrentIndex(m_p->Model()->index(0, TProjectModel::ColFile));
    const auto doubleClickAt = [](QPoint global) {
        return xdotool(QStringList{"mousemove", "--sync"} + xy(global) +
                       QStringList{"click", "--repeat", "2", "--delay", "60", "1"});
    };
    QVERIFY(doubleClickAt(cellCentre(2, TProjectModel::ColFile)));
    QVERIFY(waitUntil([&] { return images->isVisible(); }, 3000));
    QCOMPARE(images->FileName(), m_p->FileAt(2).FileName);
    QCOMPARE(images->FileSize(), m_p->FileAt(2).FileSize);
    images->close();
    QVERIFY(waitUntil([&] { return !images->isVisible(); }, 3000));

    // The mark column and the empty space below the rows open nothing.
    QVERIFY(doubleClickAt(cellCentre(1, TProjectModel::ColSelected)));
    const QRect vp = m_p->vst_files->viewport()->rect();
    QVERIFY(doubleClickAt(m_p->vst_files->viewport()->mapToGlobal(QPoint(vp.center().x(), vp.bottom() - 5))));
    QTest::qWait(400);
    QVERIFY(!images->isVisible());
    QVERIFY(!videos->isVisible());

    if (clip.isEmpty())
        QSKIP("ffmpeg could not make a clip");
    QVERIFY(doubleClickAt(cellCentre(3, TProjectModel::ColDate)));
    QVERIFY(waitUntil([&] { return videos->isVisible(); }, 3000));
    QCOMPARE(videos->FFileName, clip);
    videos->close();
    QVERIFY(waitUntil([&] { return !videos->isVisible(); }, 3000));
}

void TestEditorFilesDisplay::handOverTheMarkColumn()
{
    fill(QStringLiteral("AB"));
    TFileListView* list = m_p->vst_files;
    QVERIFY(xdotool(QStringList{"mousemove", "--sync"} + xy(cellCentre(1, TProjectModel::ColSelected))));
    QVERIFY(waitUntil([&] { return list->Tag() == 3; }, 2000));
    QCOMPARE(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(xdotool(QStringList{"mousemove", "--sync"} + xy(cellCentre(1, TProjectModel::ColFile))));
    QVERIFY(waitUntil([&] { return list->Tag() == -1; }, 2000));
    QCOMPARE(list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

QTEST_MAIN(TestEditorFilesDisplay)
#include "tst_editor_files_display.moc"
