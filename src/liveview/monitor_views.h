// A list of live-view tiles, one per monitor in the order of MonitorNames, stacked in a
// scroll area from top to bottom (vertical list) or side by side (horizontal list).
#pragma once

#include <QPointer>
#include <QString>

#include <vector>

class ILiveViewHost;
class QScrollArea;
class TfMonitorScreen;
class TLanguage;

// The list of tiles, not a tile: it creates one TfMonitorScreen (one tile) per monitor, owns
// them and lays them out in its scroll area. The main window keeps two such lists, the
// vertical and the horizontal one.
class TMyMonitorsScreen {
public:
    // `language`: the texts of the tiles; it must outlive the list.
    explicit TMyMonitorsScreen(const TLanguage& language) : m_language(language) {}
    virtual ~TMyMonitorsScreen();  // stops and destroys the tiles that still exist
    TMyMonitorsScreen(const TMyMonitorsScreen&) = delete;
    TMyMonitorsScreen& operator=(const TMyMonitorsScreen&) = delete;

    // Refills MonitorNames from the system's monitor list.
    void FillMonitorNames();
    // Replaces the tiles: reads the EDID list again and builds one tile per entry of
    // MonitorNames inside `parent`.
    void CreateMonitorViews(QScrollArea* parent, bool vertical);

    // The main window the tiles serve, given to every tile, now and later; null for none.
    void SetHost(ILiveViewHost* host);
    ILiveViewHost* Host() const { return m_host; }

    int Count() const { return int(FList.size()); }
    // nullptr when the tile was destroyed with its scroll area.
    TfMonitorScreen* Tile(int index) const;
    // The tiles that still exist, in list order.
    std::vector<TfMonitorScreen*> Tiles() const;

    // The caption texts a monitor gets from its EDID record (empty without a record).
    static QString ModelCaption(const QString& deviceName);
    static QString DetailsHint(const QString& deviceName);

private:
    void FreeTiles();
    const TLanguage& m_language;
    std::vector<QPointer<TfMonitorScreen>> FList;
    ILiveViewHost* m_host = nullptr;
};
