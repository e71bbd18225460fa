// A list of live-view tiles, one per monitor in the order of its monitor names, stacked in a
// scroll area from top to bottom (vertical list) or side by side (horizontal list).
#pragma once

#include "core/common.h"
#include "core/monitor_edid.h"
#include "liveview/monitor_screen.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class ILiveViewHost;
class QScrollArea;
class TLanguage;

// The list of tiles, not a tile: it creates one TfMonitorScreen (one tile) per monitor, owns
// them and lays them out in its scroll area. The main window keeps two such lists, the
// vertical and the horizontal one.
class TMyMonitorsScreen {
public:
    // Where the monitors' EDID records come from; tests give their own.
    using MonitorSource = std::function<TMonitorList()>;

    // `language`: the texts of the tiles; it must outlive the list. The tiles capture with
    // `grabbers` (see TfMonitorScreen).
    explicit TMyMonitorsScreen(const TLanguage& language, MonitorSource readMonitors = ReadMonitorList,
                               TfMonitorScreen::GrabberFactory grabbers = {}, int dpi = ProgramDpi());
    virtual ~TMyMonitorsScreen();  // stops and destroys the tiles that still exist
    TMyMonitorsScreen(const TMyMonitorsScreen&) = delete;
    TMyMonitorsScreen& operator=(const TMyMonitorsScreen&) = delete;

    // Replaces the tiles: reads the monitor names and the EDID records again and builds one
    // tile per name inside `parent`.
    void CreateMonitorViews(QScrollArea* parent, bool vertical);

    // The monitors' device names in the tiles' order, each with its position in the screen
    // list when the tiles were built.
    const TMonitorNameList& MonitorNames() const { return m_names; }

    // The main window the tiles serve, given to every tile, now and later; null for none.
    void SetHost(ILiveViewHost* host);
    ILiveViewHost* Host() const { return m_host; }

    int Count() const { return int(FList.size()); }
    // nullptr when the tile was destroyed with its scroll area.
    TfMonitorScreen* Tile(int index) const;
    // The tiles that still exist, in list order.
    std::vector<TfMonitorScreen*> Tiles() const;

    // The caption texts a monitor gets from its EDID record (empty without a record).
    QString ModelCaption(const QString& deviceName) const;
    QString DetailsHint(const QString& deviceName) const;

private:
    void FreeTiles();
    void ReadMonitorNames();
    void ReadMonitorRecords();
    const TLanguage& m_language;
    MonitorSource m_readMonitors;
    TfMonitorScreen::GrabberFactory m_grabbers;
    int m_dpi;  // the tiles' sizes and fonts follow it
    TMonitorList m_monitors;
    TMonitorNameList m_names;
    std::vector<QPointer<TfMonitorScreen>> FList;
    ILiveViewHost* m_host = nullptr;
};
