#include "ui/video_viewer.h"

#include "widgets/data_module.h"
#include "widgets/widget_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QWidget* panel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QToolButton* speedButton(QWidget* parent, const char* name, int image)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setFixedSize(30, 30);
    b->setIconSize(QSize(24, 24));
    b->setFocusPolicy(Qt::NoFocus);
    if (DM)
        b->setIcon(DM->VIL_ImageEditor(image));
    return b;
}

QLabel* timeLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(QStringLiteral("00:00:00"), parent);
    l->setObjectName(QLatin1String(name));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

}  // namespace

TfVideoViewer::TfVideoViewer(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                         | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fVideoViewer"));
    // Fixed now: changing either later would make Qt replace the native window the player
    // draws into.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Просмотр видео"));
    resize(888, 662);
    if (owner)
        resize(std::max(owner->width() - 20, 100), std::max(owner->height() - 20, 100));

    PanelVideo = panel(this, "PanelVideo");
    SetBlackBackground(PanelVideo);
    PanelVideoMPV = panel(PanelVideo, "PanelVideoMPV");
    PanelVideoMPV->setAttribute(Qt::WA_NativeWindow);
    PanelVideoMPV->setAttribute(Qt::WA_DontCreateNativeAncestors);
    SetBlackBackground(PanelVideoMPV);
    PanelVideoControls = panel(PanelVideo, "PanelVideoControls");
    PanelVideoControls->setFixedHeight(30);

    PanelMpvButtons = panel(PanelVideoControls, "PanelMpvButtons");
    PanelMpvButtons->setFixedWidth(35);
    btnVideoPlayPause = speedButton(PanelMpvButtons, "btnVideoPlayPause", TDM::kPlay);
    L_MPV_Time1 = timeLabel(PanelVideoControls, "L_MPV_Time1");
    PaintBox_Progress = panel(PanelVideoControls, "PaintBox_Progress");
    PaintBox_Progress->setFixedHeight(10);
    PaintBox_Progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    L_MPV_Time2 = timeLabel(PanelVideoControls, "L_MPV_Time2");
    PanelMpvAudio = panel(PanelVideoControls, "PanelMpvAudio");
    PanelMpvAudio->setFixedWidth(128);
    btnVolumeMute = speedButton(PanelMpvAudio, "btnVolumeMute", TDM::kSoundHigh);
    TrackBar_Volume = new QSlider(Qt::Horizontal, PanelMpvAudio);
    TrackBar_Volume->setObjectName(QStringLiteral("TrackBar_Volume"));
    TrackBar_Volume->setRange(0, 100);
    TrackBar_Volume->setValue(100);
    TrackBar_Volume->setTickPosition(QSlider::NoTicks);
    TrackBar_Volume->setFocusPolicy(Qt::NoFocus);

    PanelBottom = panel(this, "PanelBottom");
    PanelBottom->setFixedHeight(34);
    Label_Info = new QLabel(PanelBottom);
    Label_Info->setObjectName(QStringLiteral("Label_Info"));
    QFont bold = Label_Info->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    Label_Info->setFont(bold);
    PanelButtons = panel(PanelBottom, "PanelButtons");
    PanelButtons->setFixedWidth(226);
    btnExplorer = new QPushButton(QStringLiteral("Проводник"), PanelButtons);
    btnExplorer->setObjectName(QStringLiteral("btnExplorer"));
    btnExplorer->setToolTip(QStringLiteral("Открыть директорию с файлом в проводнике"));
    btnExplorer->setFocusPolicy(Qt::NoFocus);
    btnExplorer->setGeometry(10, 2, 100, 30);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), PanelButtons);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setGeometry(118, 2, 100, 30);

    auto* buttons = new QHBoxLayout(PanelMpvButtons);
    buttons->setContentsMargins(2, 0, 3, 0);
    buttons->addWidget(btnVideoPlayPause);
    auto* audio = new QHBoxLayout(PanelMpvAudio);
    audio->setContentsMargins(2, 0, 4, 0);
    audio->setSpacing(2);
    audio->addWidget(btnVolumeMute);
    audio->addWidget(TrackBar_Volume, 1);
    auto* controls = new QHBoxLayout(PanelVideoControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    controls->addWidget(PanelMpvButtons);
    controls->addWidget(L_MPV_Time1);
    controls->addWidget(PaintBox_Progress, 1, Qt::AlignVCenter);
    controls->addWidget(L_MPV_Time2);
    controls->addWidget(PanelMpvAudio);
    auto* video = new QVBoxLayout(PanelVideo);
    video->setContentsMargins(0, 0, 0, 0);
    video->setSpacing(0);
    video->addWidget(PanelVideoMPV, 1);
    video->addWidget(PanelVideoControls);
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 0, 0, 0);
    bottom->addWidget(Label_Info, 1);
    bottom->addWidget(PanelButtons);
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(PanelVideo, 1);
    form->addWidget(PanelBottom);

    FormCreate();
}

TfVideoViewer::~TfVideoViewer()
{
    FormDestroy();
}

void TfVideoViewer::FormCreate()
{
    FShown = false;
    Label_Info->clear();
}

void TfVideoViewer::CreatePlayer()
{
    if (FPlayer)
        return;
    FPlayer = std::make_unique<TMPVBasePlayer>();
    // An empty configuration folder: the binding puts the program's own in its place.
    FPlayer->InitPlayer(QString::number(quintptr(PanelVideoMPV->winId())), QString(), QString(), QString(), 0.5);
    FPlayer->SetPropertyBool(QStringLiteral("sub-visibility"), false);
    FPlayer->SetPropertyBool(QStringLiteral("secondary-sub-visibility"), false);
}

void TfVideoViewer::FormDestroy()
{
    if (FPlayer) {
        FPlayer->Stop();
        FPlayer.reset();  // ends the event thread and the libmpv handle before the panel goes
    }
}
