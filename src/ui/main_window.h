// The main window. For now a plain window so that start-up, settings and close run end to end.
#pragma once

#include "core/settings.h"

#include <QMainWindow>

#include <memory>

class TfMain : public QMainWindow, public ISettingsMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // Saves the settings; when that fails, says why and asks whether to close without
    // saving. True when the window may close.
    bool SaveSettingsOrAskToClose();

    // ISettingsMainWindow
    State SettingsState() const override;
    void ApplySettingsState(const State& state) override;
    bool SettingsMaximized() const override;
    void ShowSettingsProblem(const QString& text) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TSettings> m_settings;
    std::vector<ISettingsProjectEditor*> m_editors;  // in tab order; none yet
    int m_panelLiveViewH = 210;
    int m_panelLiveViewV = 300;
    bool m_shown = false;
};
