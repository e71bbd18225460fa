#include "ui/main_window.h"

#include "core/lang.h"
#include "widgets/msgbox.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

#include <chrono>

TfMain::TfMain(QWidget* parent) : QMainWindow(parent), m_settings(std::make_unique<TSettings>())
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Vantrelo v.2024.11.17"));
    resize(1219, 784);
    Settings = m_settings.get();
    ImageFileMasks = QString::fromLatin1(kImageFileMasks);
    VideoFileMasks = QString::fromLatin1(kVideoFileMasks);
    // Every running loop (capture, image show) holds one pool worker for its whole life.
    QThreadPool::globalInstance()->setMaxThreadCount(80);
    PerfFrequency = std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ScreenDPI = qRound(screen->logicalDotsPerInch());
    m_settings->LoadSettings(Program_WorkSpaceSettingsFN, 0, this);
    LoadBuiltinLanguage();
    if (m_settings->FMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

TfMain::~TfMain()
{
    if (Settings == m_settings.get())
        Settings = nullptr;
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (QFileInfo::exists(Program_WorkSpaceSettingsFN))
        m_settings->LoadSettings(Program_WorkSpaceSettingsFN, 1, this, m_editors);
}

void TfMain::closeEvent(QCloseEvent* event)
{
    if (SaveSettingsOrAskToClose())
        event->accept();
    else
        event->ignore();
}

bool TfMain::SaveSettingsOrAskToClose()
{
    QString error;
    if (m_settings->SaveSettings(Program_WorkSpaceSettingsFN, *this, m_editors, &error))
        return true;
    return AskOkCancel(this, QStringLiteral("The settings cannot be saved to %1:\n%2\n\n"
                                            "Close Vantrelo without saving them?")
                                 .arg(Program_WorkSpaceSettingsFN, error));
}

ISettingsMainWindow::State TfMain::SettingsState() const
{
    State st;
    // A minimised window keeps its normal bounds; a maximised one gives its maximised bounds.
    st.bounds = isMinimized() ? normalGeometry() : geometry();
    st.panelLiveViewH = m_panelLiveViewH;
    st.panelLiveViewV = m_panelLiveViewV;
    return st;
}

void TfMain::ApplySettingsState(const State& state)
{
    setGeometry(state.bounds);
    m_panelLiveViewH = state.panelLiveViewH;
    m_panelLiveViewV = state.panelLiveViewV;
}

bool TfMain::SettingsMaximized() const
{
    return isMaximized();
}

void TfMain::ShowSettingsProblem(const QString& text)
{
    // The window is not shown yet while part 0 loads: tell the user once it is up.
    QTimer::singleShot(0, this, [text] { ShowWarning(nullptr, text); });
}
