// The main window's tab strip: one tab per monitor with a caption of several lines, sized to
// its caption between 120 and 500 pixels at 96 pixels per inch; tabs cannot be closed, added or dragged. Each tab
// carries the data fields of its monitor's window set.
#pragma once

#include "core/screens.h"

#include <QPointer>
#include <QTabBar>

class TfMonitorProject;
class TfImageShow;
class TfVideoShow;
class TfBlackScreen;

struct TProjectTabData {
    QString DataString;   // the monitor's device name
    int DataInteger = -1; // the monitor's index in the system's monitor list at start
    TfMonitorProject* DataObject = nullptr;
    TfImageShow* DataObject1 = nullptr;
    TfVideoShow* DataObject2 = nullptr;
    TfBlackScreen* DataObject3 = nullptr;
};

class TProjectTabs : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kMinTabWidth = 120;
    static constexpr int kMaxTabWidth = 500;

    // Sizes and the captions' font follow `dpi` (pixels per inch).
    explicit TProjectTabs(QWidget* parent = nullptr, int dpi = ProgramDpi());

    // Adds a tab with these data and makes it the active tab; returns its index.
    int AddProjectTab(const QString& caption, const TProjectTabData& data);
    // Empty data for an index out of range.
    TProjectTabData Data(int index) const;
    void SetData(int index, const TProjectTabData& data);
    void ClearTabs();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The wheel scrolls the strip by its scroll buttons' steps; it never changes the tab.
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_wheelDelta = 0;  // the part of a wheel step not yet scrolled
    int m_dpi;
};
