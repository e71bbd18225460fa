// The program counts in device pixels everywhere: monitor rectangles, windows, the cursor
// and captures. Qt applies a scale factor of the environment even with its own high-DPI
// scaling off, and would then count monitors, windows and the cursor in pixels of its own;
// the program scales its sizes and fonts to the pixels per inch (Xft.dpi) instead.
#pragma once

// Before the QApplication: turns Qt's high-DPI scaling off and takes every scale factor of
// the environment (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS and their kin) out of the
// process's environment. QT_FONT_DPI, a resolution, stays: sizes and fonts follow it alike.
void CountInDevicePixels();
