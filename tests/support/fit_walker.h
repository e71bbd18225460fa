// Walks a shown window's widgets: texts that do not fit their widgets in the widgets' own
// fonts, widgets that overlap a sibling, and each widget's size and font, so that the same
// window at two resolutions can be compared.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

struct WidgetMeasure {
    QSize size;
    bool fixedWidth = false;   // minimum and maximum width are the same
    bool fixedHeight = false;  // and so for the height
    int fontPixels = 0;        // the pixel height of the widget's font as drawn
};

struct WidgetWalk {
    // One line per fault: the widget's path and what is wrong.
    QStringList problems;
    // Every visible widget by its path of object names (class names where a widget has
    // none; "#n" tells same-named siblings apart).
    QMap<QString, WidgetMeasure> measures;
};

// Walks `top` and every visible widget below it. Labels, buttons, check boxes and tabs must
// show their whole text inside their contents (each line's advance and the lines' height
// in the widget's font); siblings must not overlap; a text widget must lie inside its
// parent unless the parent scrolls it.
WidgetWalk WalkWidgets(const QWidget* top);

// The fixed sizes and the fonts of `measured` (a walk at `dpi` pixels per inch) that did not
// grow from `base` (the same window at 96) in proportion, within rounding (sizes that
// follow a text's width may stray by a few percent, as the fonts' hinting does).
QStringList NotInProportion(const WidgetWalk& base, const WidgetWalk& measured, int dpi);

// A walk as JSON and back, for a walk made in another process (Qt reads the resolution once,
// at its start).
QJsonObject WalkToJson(const WidgetWalk& walk);
WidgetWalk WalkFromJson(const QJsonObject& json);

}  // namespace testsupport
