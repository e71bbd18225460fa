// Small helpers for placing and painting widgets.
#pragma once

#include "core/screens.h"  // ProgramDpi, the windows' default resolution

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QFont;
class QFontMetrics;
class QString;
class QWidget;

// Where a child sits in its parent: stacked at an edge, filling the rest, or placed freely.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// Makes `form` a borderless child of `parent`, then sets its visibility and alignment.
void EmbedForm(QWidget* form, QWidget* parent, bool visible, TAlign align);
// Fills the widget's background with black (the show windows and their views).
void SetBlackBackground(QWidget* w);
// Places a child of a parent by alignment. The parent gets a box layout on first use, vertical
// for top/bottom/client children and horizontal for left/right ones, with a stretch in the
// middle: top and left children stack after those already at that edge, bottom and right
// children next to the middle, client children fill the middle. alNone takes the child out of
// the layout. An alignment across the layout's direction is placed as its counterpart
// (left as top, right as bottom and the other way round).
void SetAlign(QWidget* child, TAlign align);
// `font` at the pixel size its point size has at `dpi` pixels per inch, so it grows with the
// sizes scaled by ScaleByDPI to the same `dpi`.
QFont PixelSized(QFont font, int dpi);
// `font` with a height given in pixels at 96 pixels per inch, scaled to `dpi`.
QFont PixelFont(QFont font, int pixels, int dpi);
// Breaks `text` into lines at blanks so that each line fits `width` in `fm`'s font, in as few
// lines as that allows and with lines as even as they can be; a word longer than `width`
// stands on a line of its own.
QString WrapToWidth(const QString& text, const QFontMetrics& fm, int width);
// Makes a close of the top-level `window` hide it and keep its native windows: an accepted
// close would destroy them, and a player drawing into one would lose it. The window's
// closeEvent still decides, and close() still tells whether it was accepted. Call it once
// the window has its native window (after winId() or at its showing); again does nothing.
void KeepNativeWindowOnClose(QWidget* window);

// The frame the window manager puts around top-level `window` (title bar and borders): the
// one it has, or, before the window is mapped, the one the manager says it will give. None
// without a window manager.
QMargins WindowFrame(QWidget* window);
// Where top-level `window` stands with its frame, as the X server has it now: its contents
// read from the server with the frame the manager names around them (Qt's idea of both may
// be from before the manager's last move). Qt's frameGeometry() off the xcb platform.
QRect FrameOnScreen(QWidget* window);
// The contents rectangle of a window of contents `size` in the frame `frame`, the frame
// centred on `centre` and lying within `work`: the contents shrunk where the frame would not
// fit (not below `minimum`), the frame moved in where it would stand out; a frame that
// cannot fit starts at the left and top of `work`.
QRect FramedPlace(QSize size, const QMargins& frame, QPoint centre, const QRect& work, QSize minimum = {});
// Places top-level `window` with contents of `size` (never below its minimum size) by
// FramedPlace with its frame. Call it when the window is about to be mapped (its first
// showEvent): from the mapping until the window manager has done with it, the window's place
// and frame are read from the server, and it is placed again where it does not stand where
// FramedPlace puts the frame the manager drew (a manager that frames otherwise than it said,
// names its frame only after the mapping, or places the window itself).
void PlaceFramed(QWidget* window, QSize size, QPoint centre, const QRect& work);
