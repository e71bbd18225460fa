// The X resources of the test display (xrdb), where desktops set the resolution (Xft.dpi)
// that Qt reads when a program starts.
#pragma once

#include <QByteArray>

#include <optional>

namespace testsupport {

// The display's resources as they were when the object was made, put back when it ends:
// other tests share the display.
class SavedXResources {
public:
    SavedXResources();
    ~SavedXResources();
    SavedXResources(const SavedXResources&) = delete;
    SavedXResources& operator=(const SavedXResources&) = delete;

    // The resources could be read (and will be put back).
    bool valid() const { return m_saved.has_value(); }
    // Sets Xft.dpi as a desktop's settings do; true when xrdb took it.
    static bool setDpi(int dpi);

private:
    std::optional<QByteArray> m_saved;
};

}  // namespace testsupport
