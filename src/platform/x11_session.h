// The program places, captures and embeds through X11 only, so it runs on Qt's X11 platform
// whatever the session asks Qt programs to use (a Wayland desktop sets QT_QPA_PLATFORM for all
// of them; its XWayland server is an X display like any other).
#pragma once

#include <QString>

// Before QApplication is built: points Qt at its X11 platform, unless QT_QPA_PLATFORM names
// the offscreen platform (tests), and makes sure an X display can be reached. Returns an
// empty string when the program can go on, otherwise a message in plain words for a user
// who started it without an X display (the program then ends; Qt would only abort).
QString UseX11Platform();
