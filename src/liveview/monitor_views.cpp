/*
 * Builds and keeps the tiles of one live-view list. CreateMonitorViews frees the old tiles,
 * rereads the monitor names from the screen list and the EDID records from the monitor source,
 * then makes one tile per name inside the scroll area's box layout. It captions each tile from its
 * EDID record and links its live-view box to the tile of the same monitor in the other list, which
 * it finds through the host. Tiles are held by QPointer, so a tile deleted with its scroll area
 * reads as null in Tile and drops out of Tiles. SetHost passes the host to every tile still alive.
 */
#include "liveview/monitor_views.h"

#include "core/common.h"
#include "core/monitor_edid.h"
#include "core/screens.h"
#include "liveview/live_view_host.h"
#include "liveview/monitor_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

TMyMonitorsScreen::TMyMonitorsScreen(const TLanguage& language, MonitorSource readMonitors,
                                     TfMonitorScreen::GrabberFactory grabbers, int dpi)
    : m_language(language), m_readMonitors(std::move(readMonitors)), m_grabbers(std::move(grabbers)), m_dpi(dpi)
{
}

TMyMonitorsScreen::~TMyMonitorsScreen()
{
    FreeTiles();
}

TfMonitorScreen* TMyMonitorsScreen::Tile(int index) const
{
    // An index out of range gives null, the same answer as a destroyed tile.
    if (index < 0 || index >= Count())
        return nullptr;
    return FList[size_t(index)].data();
}

std::vector<TfMonitorScreen*> TMyMonitorsScreen::Tiles() const
{
    std::vector<TfMonitorScreen*> tiles;
    for (const QPointer<TfMonitorScreen>& t : FList)
        if (t)
            tiles.push_back(t.data());
    return tiles;
}

void TMyMonitorsScreen::FreeTiles()
{
    // Ask every loop to stop first, so the waits below overlap.
    for (const auto& tile : FList)
        if (tile)
            tile->SetStop();
    // A tile already destroyed with its scroll area gives null here, and deleting null does
    // nothing.
    for (const auto& tile : FList)
        delete tile.data();  // the destructor waits for the tile's loop
    FList.clear();
}

void TMyMonitorsScreen::ReadMonitorNames()
{
    m_names.Clear();
    // Each name keeps the screen's position in the list at this moment; a position that ScreenAt
    // reads nothing for is skipped, so the names can be fewer than ScreenCount.
    for (int i = 0; i < ScreenCount(); ++i)
        if (const auto screen = ScreenAt(i))
            m_names.AddObject(screen->deviceName, std::make_unique<TIntObj>(i));
}

void TMyMonitorsScreen::ReadMonitorRecords()
{
    // Without a source the record list is empty, and every caption and hint then comes out empty.
    m_monitors = m_readMonitors ? m_readMonitors() : TMonitorList{};
}

QString TMyMonitorsScreen::ModelCaption(const QString& deviceName) const
{
    const TMonitorRecord* rec = FindMonitorRecord(m_monitors, deviceName);
    if (!rec)
        return {};
    // The model name, then the year in parentheses and a trailing space.
    return rec->EDIDRecord.Name + QStringLiteral(" (") + QString::number(rec->EDIDRecord.Year) + QStringLiteral(") ");
}

QString TMyMonitorsScreen::DetailsHint(const QString& deviceName) const
{
    const TMonitorRecord* rec = FindMonitorRecord(m_monitors, deviceName);
    if (!rec)
        return {};
    const TEDIDRecord& e = rec->EDIDRecord;
    return QStringLiteral("DeviceID: ") + rec->DeviceID + QLatin1Char('\n') +
           QStringLiteral("Manufacturer Code: ") + e.ManufacturerCode + QLatin1Char('\n') +
           QStringLiteral("Year/week: ") + QString::number(e.Year) + QLatin1Char('/') + QString::number(e.Week) +
           QLatin1Char('\n') + QStringLiteral("Serial Number: ") + QString::number(e.SerialNumber) +
           QLatin1Char('\n') + QStringLiteral("EDID Version: ") + e.Version;
}

void TMyMonitorsScreen::CreateMonitorViews(QScrollArea* parent, bool vertical)
{
    FreeTiles();
    ReadMonitorNames();
    ReadMonitorRecords();
    // Names and records are read even without a parent, so MonitorNames stays current; only the
    // tiles are left out.
    if (!parent)
        return;

    // The tiles live in a box layout inside the scroll area, followed by a stretch, so that
    // they stand from the top (or the left) in creation order.
    QWidget* content = parent->widget();
    // A layout made by an earlier call is reused, with its stretch still last.
    auto* box = content ? qobject_cast<QBoxLayout*>(content->layout()) : nullptr;
    if (!box) {
        // The unique_ptr frees the widget if anything throws before the scroll area takes it.
        auto fresh = std::make_unique<QWidget>();
        fresh->setObjectName(QStringLiteral("LiveViewTiles"));
        box = new QBoxLayout(QBoxLayout::TopToBottom, fresh.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        box->addStretch(1);
        parent->setWidgetResizable(true);
        parent->setWidget(fresh.release());  // the scroll area owns it
        content = parent->widget();
    }
    // Set on every call, since a reused layout keeps the direction of the earlier call.
    box->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);

    for (int k = 0; k < m_names.Count(); ++k) {
        auto* tile = new TfMonitorScreen(m_language, content, m_grabbers, m_dpi);  // owned by the content widget
        tile->Tag = k;
        tile->FVertical = vertical;
        // A click on the live-view box is mirrored to the tile of the same monitor in the
        // other list.
        tile->SetHost(m_host);
        // Tiles are matched by the device name in their caption; nothing is mirrored while there
        // is no host or the host has no other list.
        tile->OnLiveViewBoxClick = [this](TfMonitorScreen& from) {
            const ILiveViewHost* host = m_host;
            const TMyMonitorsScreen* other = host ? host->LiveViewList(!from.FVertical) : nullptr;
            if (!other)
                return;
            for (TfMonitorScreen* t : other->Tiles())
                if (t != &from && t->L_MonName->text() == from.L_MonName->text())
                    t->chkLiveView->setChecked(from.chkLiveView->isChecked());
        };
        tile->PanelSeparatorV->setVisible(!vertical);
        tile->PanelSeparatorH->setVisible(vertical);
        // If the screen at the stored position has gone since the names were read, the tile gets
        // an empty ScreenInfo and so an empty device name.
        tile->SetMonitorInfo(ScreenAt(m_names.Objects(k)->Value).value_or(ScreenInfo{}));
        FList.emplace_back(tile);
        // Numbers count from 1: the tile with k = 0 shows "#1  ".
        tile->L_ID->setText(QLatin1Char('#') + QString::number(k + 1) + QStringLiteral("  "));

        const QString device = tile->FMonitorInfo.deviceName;
        tile->L_MonName->setText(device);
        tile->L_MonName->setToolTip(device);
        tile->L_MonHardwareID->setText(ModelCaption(device) + QLatin1Char(' '));
        tile->L_MonHardwareID->setToolTip(DetailsHint(device));

        // Start size: the list's breadth, 300 the other way; AdjustSizeToMonitor then fixes
        // the size that follows from the monitor's aspect.
        const QSize viewport = parent->viewport()->size();
        if (vertical)
            tile->resize(viewport.width(), ScaleByDPI(300, m_dpi));
        else
            tile->resize(ScaleByDPI(300, m_dpi), viewport.height());
        // Inserting at count() - 1 keeps the stretch last: with two tiles and the stretch, count()
        // is 3 and the third tile goes to position 2.
        box->insertWidget(box->count() - 1, tile);
        tile->setVisible(true);
        // Runs once the tile is in the layout and shown, starting from the size set above.
        tile->AdjustSizeToMonitor();
    }
}

void TMyMonitorsScreen::SetHost(ILiveViewHost* host)
{
    m_host = host;
    // Tiles leaves out the tiles already destroyed.
    for (TfMonitorScreen* tile : Tiles())
        tile->SetHost(host);
}
