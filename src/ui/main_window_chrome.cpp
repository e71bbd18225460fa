// The main window's menus, support links, mouse restriction and hot key.
#include "core/product.h"
#include "core/screens.h"
#include "platform/file_manager.h"
#include "platform/folder_check.h"
#include "platform/hot_key.h"
#include "platform/pointer_barriers.h"
#include "platform/started_programs.h"
#include "platform/window_move.h"
#include "ui/about.h"
#include "ui/image_viewer.h"
#include "ui/main_window.h"
#include "ui/monitor_project.h"
#include "ui/video_viewer.h"
#include "widgets/msgbox.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <set>

namespace {

// How long the File menu waits for the folders to answer whether they exist.
constexpr int kFolderCheckMs = 3000;

// The submenu's order: alphabetical without regard to case; folders that differ only in
// case are different folders here, the upper-case one first.
bool FolderBefore(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Link labels: bold and underlined under the mouse, a click on release of the left button
// over the label that it went down on.
class LinkLabelEvents : public QObject {
public:
    LinkLabelEvents(QLabel* label, std::function<void()> click) : QObject(label), m_click(std::move(click))
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave: {
            const bool hover = event->type() == QEvent::Enter;
            QFont f = label->font();
            f.setBold(hover);
            f.setUnderline(hover);
            label->setFont(f);
            break;
        }
        case QEvent::MouseButtonPress:
            m_pressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            const bool click = m_pressed && me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint());
            m_pressed = false;
            if (click)
                m_click();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_click;
    bool m_pressed = false;
};

QRect PrimaryMonitorRect()
{
    for (int i = 0; i < ScreenCount(); ++i)
        if (const auto s = ScreenAt(i); s && s->primary)
            return s->rect;
    return {};
}

}  // namespace

void TfMain::setupChrome()
{
    // File menu.
    pmmExplorerWithDirs->setToolTipsVisible(true);
    connect(mmFile, &QMenu::aboutToShow, this, &TfMain::mmFilePopup);
    connect(Act_OpenExplorer, &QAction::triggered, this, &TfMain::Act_OpenExplorerExecute);
    m_folderCheck = new TFolderCheck(this);
    connect(m_folderCheck, &TFolderCheck::folderAnswered, this, [this](const QString& folder, bool isDir) {
        if (isDir)
            insertFolderItem(folder);
    });

    // Window-size presets: built, but their submenu stays hidden.
    const struct {
        QAction** item;
        const char* name;
        QString caption;
        int tag;
    } sizes[] = {
        {&pmmWinSize, "pmmWinSize", QStringLiteral("1400 х 900"), 1},  // a Cyrillic х, as it always was
        {&pmmWinSize1200, "SpTBXItem2", QStringLiteral("1200 x 800"), 2},
        {&pmmWinSize1280, "SpTBXItem1", QStringLiteral("1280 x 900"), 3},
        {&pmmWinSize1600, "SpTBXItem4", QStringLiteral("1600 x 900"), 4},
    };
    for (const auto& s : sizes) {
        QAction* a = mmmMainFormSize->addAction(s.caption);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setData(s.tag);
        connect(a, &QAction::triggered, this, [this, tag = s.tag] { pmmWinSizeClick(tag); });
        *s.item = a;
    }
    mmmMainFormSize->menuAction()->setVisible(false);
    mmSettings->menuAction()->setVisible(false);

    // Help menu.
    connect(mmmHomePage, &QAction::triggered, this, &TfMain::mmmHomePageClick);
    connect(Act_About, &QAction::triggered, this, &TfMain::Act_AboutExecute);

    // Support links on the primary monitor's panel.
    for (QLabel* link : {LabelHomePage, LabelEmail}) {
        QPalette pal = link->palette();
        pal.setColor(QPalette::WindowText, pal.color(QPalette::Link));
        link->setPalette(pal);
        link->setCursor(Qt::PointingHandCursor);
    }
    LabelHomePage->setText(QUrl(QLatin1String(kHomePageRussian)).host());
    LabelEmail->setText(QStringLiteral("Если текущего функционала вам недостаточно, вы можете заказать доработку "
                                       "программы под ваши нужды или сообщить о найденной ошибке. Email для связи: ") +
                        QLatin1String(kSupportEmail));
    new LinkLabelEvents(LabelHomePage, [this] { LabelHomePageClick(); });
    new LinkLabelEvents(LabelEmail, [this] { LabelEmailClick(); });

    // Mouse restriction and hot key.
    m_barriers = std::make_unique<TPointerBarriers>();
    connect(chkMouseOnlyPrimary, &QCheckBox::toggled, this, &TfMain::chkMouseOnlyPrimaryClick);
    connect(TimerMouseRestriction, &QTimer::timeout, this, &TfMain::TimerMouseRestrictionTimer);
    // Another program holding Ctrl+Alt+M leaves the program without the key, silently.
    auto hotKey = std::make_unique<TGlobalHotKey>(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    if (hotKey->IsRegistered()) {
        m_hotKey = std::move(hotKey);
        connect(m_hotKey.get(), &TGlobalHotKey::activated, this, &TfMain::WMHotKey);
    }
}

QStringList TfMain::ProjectFolders() const
{
    std::set<QString, decltype(&FolderBefore)> folders(&FolderBefore);
    for (int k = 0; k < TabsProject->count(); ++k) {
        const TfMonitorProject* P = TabsProject->Data(k).DataObject;
        if (!P)
            continue;
        for (int i = 0; i < P->FileCount(); ++i) {
            const QString& name = P->FileAt(i).FileName;
            if (!name.isEmpty())
                folders.insert(QFileInfo(name).absolutePath());
        }
    }
    return QStringList(folders.begin(), folders.end());
}

void TfMain::mmFilePopup()
{
    for (QAction* a : pmmExplorerWithDirs->actions()) {
        pmmExplorerWithDirs->removeAction(a);
        delete a;
    }
    m_folderCheck->Start(ProjectFolders(), kFolderCheckMs);
}

void TfMain::insertFolderItem(const QString& folder)
{
    const QList<QAction*> items = pmmExplorerWithDirs->actions();
    QAction* before = nullptr;
    for (QAction* a : items) {
        const QString shown = a->data().toString();
        if (shown == folder)
            return;
        if (FolderBefore(folder, shown)) {
            before = a;
            break;
        }
    }
    auto* item = new QAction(QString(folder).replace(QLatin1Char('&'), QStringLiteral("&&")), pmmExplorerWithDirs);
    item->setToolTip(folder);
    item->setData(folder);
    QFont f = pmmExplorerWithDirs->font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.9);
    else
        f.setPixelSize(qMax(1, qRound(f.pixelSize() * 0.9)));
    item->setFont(f);
    connect(item, &QAction::triggered, this, [this, item] { ppmExporerDirClick(item); });
    pmmExplorerWithDirs->insertAction(before, item);
}

void TfMain::ppmExporerDirClick(const QAction* item)
{
    // A folder that went away meanwhile is still asked for; the file manager tells.
    if (item)
        ShowFolderInFileManager(item->data().toString(), TellWhenNothingShows(this, item->data().toString(), m_language));
}

void TfMain::Act_OpenExplorerExecute()
{
    OpenFileManager(TellWhenNothingShows(this, QDir::homePath(), m_language));
}

void TfMain::pmmExitClick()
{
    close();
}

void TfMain::pmmWinSizeClick(int tag)
{
    static constexpr QSize kSizes[] = {{1400, 900}, {1200, 800}, {1280, 900}, {1600, 900}};
    if (tag >= 1 && tag <= 4)
        resize(kSizes[tag - 1]);
}

void TfMain::Act_AboutExecute()
{
    ShowAbout(this, m_paths, m_language, m_dpi);
}

void TfMain::mmmHomePageClick()
{
    OpenWithDesktop(QUrl(QLatin1String(kProductPage)));
}

void TfMain::LabelHomePageClick()
{
    OpenWithDesktop(QUrl(QLatin1String(kHomePageRussian)));
}

void TfMain::LabelEmailClick()
{
    OpenWithDesktop(SupportMailUrl());
}

void TfMain::SpTBXDockTopMouseDown(const QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    // Told where the press was: QWindow::startSystemMove can hand the window manager a
    // stale pointer position, and the window then jumps by the press's offset.
    if (!StartWindowManagerMove(uint32_t(winId()), event->globalPosition().toPoint(), 1) && windowHandle())
        windowHandle()->startSystemMove();
}

void TfMain::chkMouseOnlyPrimaryClick()
{
    m_barriers->Clear();
    m_mouseRect = QRect();
    if (chkMouseOnlyPrimary->isChecked()) {
        TimerMouseRestriction->start();
        TimerMouseRestrictionTimer();  // at once, not a period later
    } else {
        TimerMouseRestriction->stop();
    }
}

void TfMain::TimerMouseRestrictionTimer()
{
    if (!chkMouseOnlyPrimary->isChecked()) {
        m_barriers->Clear();
        m_mouseRect = QRect();
        TimerMouseRestriction->stop();
        return;
    }
    // The primary monitor may have moved, changed size or become another one.
    const QRect primary = PrimaryMonitorRect();
    m_mouseRect = primary;
    if (primary.isEmpty()) {
        m_barriers->Clear();
        return;
    }
    m_barriers->SetRect(primary);  // nothing to do while they stand there already
    // The barriers stop the mouse itself; warps and absolute devices pass them.
    PutCursorInside(primary);
}

QRect TfMain::MouseRestrictionRect() const
{
    return m_mouseRect;
}

void TfMain::WMHotKey()
{
    MouseToPrimaryMonitorCenter();
}

void TfMain::MouseToPrimaryMonitorCenter()
{
    const QRect r = PrimaryMonitorRect();
    if (r.isEmpty())
        return;
    QCursor::setPos(r.left() + r.width() / 2, r.top() + r.height() / 2);
}

void TfMain::applyPreviewLanguage()
{
    if (TfImageViewer* v = fImageViewer())
        v->ApplyLanguage();
    if (TfVideoViewer* v = fVideoViewer())
        v->ApplyLanguage();
}
