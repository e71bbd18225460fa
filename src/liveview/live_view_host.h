// What the live-view tiles need from the main window. The main window implements it and
// hands itself to its tile lists; tests hand them a fake. Main thread only.
#pragma once

#include <QString>

class TMyMonitorsScreen;

class ILiveViewHost {
public:
    virtual ~ILiveViewHost() = default;
    virtual bool IsMinimized() const = 0;
    // The tab strip: each tab's DataString (a monitor's device name) and activation.
    virtual int TabCount() const = 0;
    virtual QString TabDataString(int index) const = 0;
    virtual void SetActiveTab(int index) = 0;
    // The vertical (true) or horizontal (false) tile list; nullptr when it does not exist.
    virtual TMyMonitorsScreen* LiveViewList(bool vertical) const = 0;
};
