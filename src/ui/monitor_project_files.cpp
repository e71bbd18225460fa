// The project editor's file actions (add, delete, open in the file manager), the list's keys
// and double click, files dropped on the list, and the thumbnails of the list's rows.
#include "ui/monitor_project.h"

#include "core/common.h"
#include "platform/file_manager.h"
#include "show/video_show.h"
#include "project/file_entry.h"
#include "project/project_model.h"
#include "project/thumbnail_loader.h"
#include "show/image_show.h"
#include "ui/file_list.h"
#include "ui/group_buttons.h"
#include "ui/image_viewer.h"
#include "ui/video_viewer.h"
#include "widgets/file_dialog.h"
#include "widgets/msgbox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {
const QString kAskDeleteAll = QStringLiteral("Удалить все файлы из списка?");
const QString kAskDeleteSelected = QStringLiteral("Удалить все выделенные файлы из списка?");
const QString kAskDeleteImages = QStringLiteral("Удалить все файлы с картинками из списка?");
const QString kAskDeleteVideos = QStringLiteral("Удалить все файлы с видео из списка?");
}  // namespace

void TfMonitorProject::setupFileActions()
{
    connect(Act_AddImages, &QAction::triggered, this, &TfMonitorProject::Act_AddImagesExecute);
    connect(Act_AddVideo, &QAction::triggered, this, &TfMonitorProject::Act_AddVideoExecute);
    connect(Act_DeleteAll, &QAction::triggered, this, &TfMonitorProject::Act_DeleteAllExecute);
    connect(Act_DeleteSelected, &QAction::triggered, this, &TfMonitorProject::Act_DeleteSelectedExecute);
    connect(Act_DeleteImages, &QAction::triggered, this, &TfMonitorProject::Act_DeleteImagesExecute);
    connect(Act_DeleteVideo, &QAction::triggered, this, &TfMonitorProject::Act_DeleteVideoExecute);
    connect(Act_OpenInExplorer, &QAction::triggered, this, &TfMonitorProject::Act_OpenInExplorerExecute);

    vst_files->OnKeyDown = [this](QKeyEvent* event) { vst_filesKeyDown(event); };
    vst_files->OnFilesDropped = [this](const QStringList& files, int row) { vst_filesDragDrop(files, row); };
    connect(vst_files, &QAbstractItemView::doubleClicked, this, &TfMonitorProject::vst_filesDblClick);

    // Thumbnails: asked for by the paint of a row's thumbnail cell, made on the loader's
    // own pool, stored by row identity when they come back.
    m_thumbs = std::make_unique<TThumbnailLoader>(this);
    vst_files->Delegate()->OnThumbnailNeeded = [this](int row) { requestThumbnail(row); };
    connect(vst_files->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ++m_thumbsPriority; });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { forgetThumbnails(first, last); });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_thumbs->CancelAll();
        m_thumbsPending.clear();
    });
}

// --- Adding ---

void TfMonitorProject::Act_AddImagesExecute()
{
    openAddDialog(TProjectModel::kImage);
}

void TfMonitorProject::Act_AddVideoExecute()
{
    openAddDialog(TProjectModel::kVideo);
}

void TfMonitorProject::openAddDialog(int fileType)
{
    if (m_question || (OpenImageEnDialog && OpenImageEnDialog->isVisible()))
        return;  // one question or dialog at a time
    if (!OpenImageEnDialog) {
        OpenImageEnDialog = new QFileDialog(this);
        OpenImageEnDialog->setObjectName(QStringLiteral("OpenImageEnDialog"));
        OpenImageEnDialog->setAcceptMode(QFileDialog::AcceptOpen);
        OpenImageEnDialog->setFileMode(QFileDialog::ExistingFiles);
        connect(OpenImageEnDialog, &QDialog::finished, this, &TfMonitorProject::OpenImageEnDialogFinished);
        TidyFileDialog(OpenImageEnDialog);
    }
    if (const QString folder = AddDialogFolder(); !folder.isEmpty())
        OpenImageEnDialog->setDirectory(folder);
    m_dialogFileType = fileType;
    OpenImageEnDialog->setNameFilter(fileType == TProjectModel::kVideo
                                         ? DialogNameFilter(QStringLiteral("Video Files"), VideoFileMasks())
                                         : DialogNameFilter(QStringLiteral("Image Files"), ImageFileMasks()));
    OpenImageEnDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenImageEnDialog->open();
}

QString TfMonitorProject::AddDialogFolder() const
{
    const QString& last = *FAddFolder;
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // Nothing added in this run yet: the folder of the list's last entry, most likely the
    // last one added before. A few folders at most are looked at: a list of a share that is
    // gone must not keep the operator waiting.
    constexpr int kFoldersTried = 4;
    QString tried;
    int count = 0;
    for (int row = m_model->Count() - 1; row >= 0 && count < kFoldersTried; --row) {
        const QString folder = QFileInfo(m_model->At(row).FileName).absolutePath();
        if (folder == tried)
            continue;
        if (QFileInfo(folder).isDir())
            return folder;
        tried = folder;
        ++count;
    }
    return {};
}

void TfMonitorProject::OpenImageEnDialogFinished(int result)
{
    if (result == QDialog::Accepted) {
        *FAddFolder = OpenImageEnDialog->directory().absolutePath();
        AddFiles(OpenImageEnDialog->selectedFiles(), m_dialogFileType);
    }
    MarkSingleFileSelected();
    vst_files->setFocus();
}

int TfMonitorProject::AddFiles(const QStringList& files, int fileType, int row)
{
    std::vector<TFilesData> entries;
    entries.reserve(size_t(files.size()));
    for (const QString& file : files)
        if (std::optional<TFilesData> d = MakeFileEntry(file, fileType))
            entries.push_back(std::move(*d));
    if (entries.empty())
        return 0;
    const bool wasEmpty = m_model->Count() == 0;
    m_model->Insert(row < 0 ? m_model->Count() : row, entries);
    if (wasEmpty) {
        // A list that was empty starts on its first entry, focused on the file column.
        vst_files->selectionModel()->setCurrentIndex(m_model->index(0, TProjectModel::ColFile),
                                                      QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
        vst_files->setFocus();
    }
    return int(entries.size());
}

// --- Deleting ---

void TfMonitorProject::ask(const QString& text, bool okIsDefault, std::function<void(bool ok)> done)
{
    if (m_question || (OpenImageEnDialog && OpenImageEnDialog->isVisible()))
        return;  // one question or dialog at a time
    m_question = AskOkCancelLater(this, text, okIsDefault, [this, done = std::move(done)](bool ok) {
        m_question = nullptr;  // the box goes later; the next question may open now
        done(ok);
    });
}

void TfMonitorProject::showBlackScreen()
{
    ShowGroup->SetDown(btnShow_BlackScreen);
    btnShow_BlackScreenClick();
}

void TfMonitorProject::Act_DeleteAllExecute()
{
    ask(kAskDeleteAll, false, [this](bool ok) {
        if (ok) {
            m_model->Clear();
            showBlackScreen();
        }
        vst_files->setFocus();
    });
}

void TfMonitorProject::Act_DeleteSelectedExecute()
{
    // The choice is the operator's as it stands now: a running show moves the selection
    // while the question is open.
    std::vector<uint64_t> ids;
    for (int row : vst_files->SelectedRows())
        ids.push_back(m_model->IdAt(row));
    ask(kAskDeleteSelected, false, [this, ids](bool ok) {
        if (!ok) {
            vst_files->setFocus();
            return;
        }
        std::vector<int> rows;
        for (uint64_t id : ids)
            if (const int row = m_model->RowOfId(id); row >= 0)
                rows.push_back(row);
        std::sort(rows.begin(), rows.end());
        if (rows.empty())
            return;
        // Deleting an entry of the kind on screen ends that show.
        const bool imageOn = FImageShow && FImageShow->isVisible();
        const bool videoOn = FVideoShow && FVideoShow->isVisible();
        for (int row : rows) {
            const int type = m_model->At(row).FileType;
            if ((type == TProjectModel::kImage && imageOn) || (type == TProjectModel::kVideo && videoOn)) {
                showBlackScreen();
                break;
            }
        }
        // Afterwards the entry below the last deleted one is chosen, else the one above the
        // first.
        uint64_t next = 0;
        if (rows.back() + 1 < m_model->Count())
            next = m_model->IdAt(rows.back() + 1);
        else if (rows.front() > 0)
            next = m_model->IdAt(rows.front() - 1);
        const std::vector<uint64_t> gone = [&] {
            std::vector<uint64_t> v;
            for (int row : rows)
                v.push_back(m_model->IdAt(row));
            return v;
        }();
        m_model->RemoveIds(gone);
        if (const int row = m_model->RowOfId(next); row >= 0) {
            const int column = vst_files->currentIndex().isValid() ? vst_files->currentIndex().column()
                                                                    : int(TProjectModel::ColFile);
            vst_files->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                          QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
        }
        MarkSingleFileSelected();
        vst_files->setFocus();
    });
}

void TfMonitorProject::Act_DeleteImagesExecute()
{
    deleteKind(TProjectModel::kImage, kAskDeleteImages);
}

void TfMonitorProject::Act_DeleteVideoExecute()
{
    deleteKind(TProjectModel::kVideo, kAskDeleteVideos);
}

void TfMonitorProject::deleteKind(int fileType, const QString& question)
{
    ask(question, true, [this, fileType](bool ok) {
        if (!ok)
            return;  // Cancel changes nothing, the show on screen included
        std::vector<uint64_t> gone;
        for (int row = 0; row < m_model->Count(); ++row)
            if (m_model->At(row).FileType == fileType)
                gone.push_back(m_model->IdAt(row));
        // The entries of the other kind stay, none of them selected.
        vst_files->selectionModel()->clearSelection();
        m_model->RemoveIds(gone);
        vst_files->setFocus();
        QWidget* show = fileType == TProjectModel::kVideo ? static_cast<QWidget*>(FVideoShow)
                                                          : static_cast<QWidget*>(FImageShow);
        if (show && show->isVisible())
            showBlackScreen();
    });
}

// --- File manager ---

void TfMonitorProject::Act_OpenInExplorerExecute()
{
    const QModelIndex current = vst_files->currentIndex();
    if (!current.isValid() || current.row() >= m_model->Count())
        return;
    const QString name = m_model->At(current.row()).FileName;
    const QFileInfo file(name);
    if (file.exists()) {
        ShowFileInFileManager(file.absoluteFilePath(), TellWhenNothingShows(this, file.absoluteFilePath(), m_language));
        return;
    }
    const QString folder = file.absolutePath();
    if (!name.isEmpty() && QFileInfo(folder).isDir())
        ShowFolderInFileManager(folder, TellWhenNothingShows(this, folder, m_language));
}

// --- The list's keys, double click and drops ---

void TfMonitorProject::vst_filesKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Insert)
        Act_AddImagesExecute();
    else if (event->key() == Qt::Key_Delete)
        Act_DeleteSelectedExecute();
}

void TfMonitorProject::vst_filesDblClick(const QModelIndex& index)
{
    // The row under the pointer; a double click on the mark column only marks.
    if (!index.isValid() || index.column() == TProjectModel::ColSelected)
        return;
    ShowFileViewer(index.row());
}

void TfMonitorProject::ShowFileViewer(int row)
{
    if (row < 0 || row >= m_model->Count())
        return;
    const TFilesData& d = m_model->At(row);
    if (d.FileType == TProjectModel::kVideo) {
        if (FVideoViewer)
            FVideoViewer->ShowFile(d.FileName);
    } else if (FImageViewer) {
        // An entry whose file was missing at the load (or is still being read) knows no
        // size; the preview measures it as it reads the picture.
        FImageViewer->ShowFile(d.FileName, d.FileMissing || d.FactsUnread ? -1 : d.FileSize);
    }
}

void TfMonitorProject::vst_filesDragDrop(const QStringList& files, int row)
{
    // Pictures only, judged by the whole extension; folders and vanished files are passed
    // over. They keep the source's order wherever they go.
    QStringList pictures;
    for (const QString& file : files)
        if (MatchesFileMasks(file, ImageFileMasks()))
            pictures << file;
    AddFiles(pictures, TProjectModel::kImage, row);
    MarkSingleFileSelected();
}

// --- Thumbnails ---

void TfMonitorProject::requestThumbnail(int row)
{
    if (!m_thumbs || row < 0 || row >= m_model->Count())
        return;
    const uint64_t id = m_model->IdAt(row);
    const TFilesData& d = m_model->At(row);
    if (m_model->TakeThumbnailRequest(row))
        m_thumbsPending.insert(id);
    else if (!m_thumbsPending.count(id))
        return;  // made (or failed) already
    // Asked again while it waits: a row in view now goes before rows scrolled past.
    m_thumbs->Request(id, d.FileName, d.FileType, m_thumbnailBox, m_thumbsPriority);
}

void TfMonitorProject::forgetThumbnails(int first, int last)
{
    if (!m_thumbs || m_thumbsPending.empty())
        return;
    for (int row = first; row <= last && row < m_model->Count(); ++row) {
        const uint64_t id = m_model->IdAt(row);
        if (m_thumbsPending.erase(id))
            m_thumbs->Cancel(id);
    }
}

void TfMonitorProject::WMThumbnailReady(const TThumbnailReadyEvent& event)
{
    m_thumbsPending.erase(event.rowId());
    // Dropped when the row is gone; a failed one is stored empty and never asked again.
    m_model->SetThumbnail(event.rowId(), event.image());
}
