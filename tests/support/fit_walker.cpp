/*
 * Walks a widget tree and records, for each shown widget, its size, whether its width or height is
 * fixed and its font's pixel size, keyed by a path of names. Along the way it collects problems:
 * text that does not fit the room its widget gives it, wrapped text cut short, tabs cut by their
 * bar, text widgets reaching past their parent, and overlapping siblings. NotInProportion compares
 * a walk made at 96 dpi with one made at another dpi. The JSON pair turns a walk into a document
 * and back, so walks from separate runs can be compared. Paths start with the top widget's object
 * name; a child without one goes by its class name, and repeated names get "#1", "#2" appended.
 */
#include "support/fit_walker.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace testsupport {
namespace {

QString describe(const QRect& r)
{
    // Example: a rectangle 100 wide and 20 high at 5,10 reads "100x20+5+10".
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The widest line of `text` and the height its lines take, in `fm`'s font.
QSize textExtent(const QString& text, const QFontMetrics& fm)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // The height counts one font height per line, so "a\nb" in a font 15 px high needs 30.
    return {width, int(lines.size()) * fm.height()};
}

// Where the text's lines do not fit `room`, what is missing; empty when they fit.
QString missing(const QString& text, const QFontMetrics& fm, const QRect& room)
{
    const QSize need = textExtent(text, fm);
    // One pixel of slack on the height only: two 15 px lines still fit a room 29 high.
    if (need.width() <= room.width() && need.height() <= room.height() + 1)
        return {};
    return QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
        .arg(text)
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// The room a widget gives its text, and the text; an empty text for widgets that show none.
struct TextRoom {
    QString text;
    QRect room;
};

TextRoom textRoomOf(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // Word-wrapped labels are judged through heightForWidth in walk, so they give no room
        // here.
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        // A negative indent is counted as none; margin and indent narrow both sides, the margin
        // alone the top and bottom.
        const int m = label->margin() + std::max(0, label->indent());
        const QRect room = label->contentsRect().adjusted(m, label->margin(), -m, -label->margin());
        // Rich text is measured by its plain text, so markup adds no width.
        if (Qt::mightBeRichText(label->text())) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(label->text());
            return {doc.toPlainText(), room};
        }
        return {label->text(), room};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        QString text = button->text();
        // A mnemonic ampersand takes no room on screen.
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            return {};
        if (const auto* push = qobject_cast<const QPushButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(push);
            opt.text = text;
            return {text, push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push)};
        }
        if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = text;
            const auto element = qobject_cast<const QCheckBox*>(w) ? QStyle::SE_CheckBoxContents
                                                                   : QStyle::SE_RadioButtonContents;
            return {text, button->style()->subElementRect(element, &opt, button)};
        }
        if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
            // Only an icon-only button that actually has an icon is left unmeasured.
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                return {};
            // A frame of a pixel or two on every side.
            return {text, tool->rect().adjusted(2, 1, -2, -1)};
        }
        // Any other button is measured against its contents rectangle.
        return {text, button->contentsRect()};
    }
    return {};
}

void checkTabs(const QTabBar* bar, const QString& path, QStringList* problems)
{
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        QStyleOptionTab opt;
        opt.initFrom(bar);
        opt.rect = bar->tabRect(i);
        opt.text = bar->tabText(i);
        opt.shape = bar->shape();
        opt.documentMode = bar->documentMode();
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
        // When the style gives no valid text rectangle, the whole tab is the room.
        const QString fault = missing(bar->tabText(i), fm, room.isValid() ? room : opt.rect);
        if (!fault.isEmpty())
            problems->append(QStringLiteral("%1 tab %2: %3").arg(path).arg(i).arg(fault));
        // Only a tab partly inside the bar counts as cut, and a bar with scroll buttons is left
        // out, as it scrolls its tabs.
        if (!bar->rect().contains(opt.rect) && bar->rect().intersects(opt.rect) && !bar->usesScrollButtons())
            problems->append(QStringLiteral("%1 tab %2 is cut by the bar").arg(path).arg(i));
    }
}

bool showsText(const QWidget* w)
{
    // A word-wrapped label shows text even though textRoomOf gives it none, hence the second test;
    // only these widgets are reported for reaching past their parent.
    return !textRoomOf(w).text.isEmpty() || (qobject_cast<const QLabel*>(w) && w->hasHeightForWidth()) ||
           qobject_cast<const QTabBar*>(w);
}

// Whether `w` is the scrolled content of a scroll area (it may reach past its parent).
bool scrolled(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

void walk(const QWidget* w, const QString& path, WidgetWalk* out)
{
    WidgetMeasure m;
    m.size = w->size();
    // A message box fixes its size to its text, as it wraps it: that is no size given here.
    const bool sizesItself = qobject_cast<const QMessageBox*>(w);
    // A widget counts as fixed in a direction when its minimum equals its maximum, and only then
    // does NotInProportion compare its size in that direction.
    m.fixedWidth = !sizesItself && w->minimumWidth() == w->maximumWidth();
    m.fixedHeight = !sizesItself && w->minimumHeight() == w->maximumHeight();
    m.fontPixels = QFontInfo(w->font()).pixelSize();
    out->measures.insert(path, m);

    if (w->hasHeightForWidth() && (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w))) {
        const auto* label = qobject_cast<const QLabel*>(w);
        if (!label || !label->text().isEmpty()) {
            // One pixel of slack, as in missing.
            const int need = w->heightForWidth(w->width());
            if (need > w->height() + 1)
                out->problems.append(
                    QStringLiteral("%1: wrapped text needs %2 high, has %3").arg(path).arg(need).arg(w->height()));
        }
    } else {
        const TextRoom t = textRoomOf(w);
        if (!t.text.isEmpty()) {
            const QString fault = missing(t.text, QFontMetrics(w->font()), t.room);
            if (!fault.isEmpty())
                out->problems.append(path + QStringLiteral(": ") + fault);
        }
    }
    if (const auto* bar = qobject_cast<const QTabBar*>(w))
        checkTabs(bar, path, &out->problems);
    // Windows and the scrolled contents of a scroll area are left out, because the parent's
    // rectangle does not bound them.
    if (w->parentWidget() && !w->isWindow() && showsText(w) && !scrolled(w) &&
        !w->parentWidget()->rect().contains(w->geometry()))
        out->problems.append(QStringLiteral("%1: %2 reaches past its parent's %3")
                                 .arg(path, describe(w->geometry()), describe(w->parentWidget()->rect())));

    QList<const QWidget*> shown;
    QMap<QString, int> seen;
    for (const QObject* o : w->children()) {
        const auto* child = qobject_cast<const QWidget*>(o);
        // Hidden children and separate windows are skipped together with everything below them.
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                      : child->objectName();
        // The first child of a name keeps it, the second becomes "name#1".
        const int n = seen[name]++;
        if (n > 0)
            name += QStringLiteral("#%1").arg(n);
        // A size grip lies over the window's corner on purpose.
        for (const QWidget* other : shown)
            if (!qobject_cast<const QSizeGrip*>(child) && !qobject_cast<const QSizeGrip*>(other) &&
                child->geometry().intersects(other->geometry()))
                out->problems.append(QStringLiteral("%1/%2 %3 overlaps %4 %5")
                                         .arg(path, name, describe(child->geometry()),
                                              other->objectName().isEmpty()
                                                  ? QString::fromLatin1(other->metaObject()->className())
                                                  : other->objectName(),
                                              describe(other->geometry())));
        shown.append(child);
        walk(child, path + QLatin1Char('/') + name, out);
    }
}

}  // namespace

WidgetWalk WalkWidgets(const QWidget* top)
{
    WidgetWalk out;
    walk(top, top->objectName(), &out);
    return out;
}

QStringList NotInProportion(const WidgetWalk& base, const WidgetWalk& measured, int dpi)
{
    QStringList faults;
    const double factor = dpi / 96.0;
    // Allows one pixel plus `slack` of the scaled value. Example at 144 dpi (factor 1.5): a 12 px
    // font must become 17 to 19 px, and a fixed width of 100 must land within 8.5 of 150.
    const auto near = [factor](int at96, int now, double slack) {
        return std::abs(now - at96 * factor) <= 1.0 + slack * at96 * factor;
    };
    for (auto it = measured.measures.cbegin(); it != measured.measures.cend(); ++it) {
        const auto b = base.measures.constFind(it.key());
        // Widgets found in only one of the two walks are not compared.
        if (b == base.measures.cend())
            continue;
        const WidgetMeasure& now = it.value();
        // A base font size of zero or less is not compared.
        if (b->fontPixels > 0 && !near(b->fontPixels, now.fontPixels, 0.0))
            faults.append(QStringLiteral("%1: font %2 px at 96, %3 px at %4")
                              .arg(it.key())
                              .arg(b->fontPixels)
                              .arg(now.fontPixels)
                              .arg(dpi));
        if (b->fixedWidth && now.fixedWidth && !near(b->size.width(), now.size.width(), 0.05))
            faults.append(QStringLiteral("%1: fixed width %2 at 96, %3 at %4")
                              .arg(it.key())
                              .arg(b->size.width())
                              .arg(now.size.width())
                              .arg(dpi));
        if (b->fixedHeight && now.fixedHeight && !near(b->size.height(), now.size.height(), 0.05))
            faults.append(QStringLiteral("%1: fixed height %2 at 96, %3 at %4")
                              .arg(it.key())
                              .arg(b->size.height())
                              .arg(now.size.height())
                              .arg(dpi));
    }
    return faults;
}

QJsonObject WalkToJson(const WidgetWalk& walk)
{
    QJsonObject measures;
    for (auto it = walk.measures.cbegin(); it != walk.measures.cend(); ++it)
        measures.insert(it.key(), QJsonArray{it->size.width(), it->size.height(), it->fixedWidth, it->fixedHeight,
                                             it->fontPixels});
    return {{QStringLiteral("problems"), QJsonArray::fromStringList(walk.problems)},
            {QStringLiteral("measures"), measures}};
}

WidgetWalk WalkFromJson(const QJsonObject& json)
{
    WidgetWalk walk;
    for (const QJsonValue& p : json.value(QStringLiteral("problems")).toArray())
        walk.problems.append(p.toString());
    const QJsonObject measures = json.value(QStringLiteral("measures")).toObject();
    for (auto it = measures.constBegin(); it != measures.constEnd(); ++it) {
        const QJsonArray a = it->toArray();
        // Missing items read as 0 or false, as QJsonValue gives them.
        walk.measures.insert(it.key(), {QSize(a.at(0).toInt(), a.at(1).toInt()), a.at(2).toBool(), a.at(3).toBool(),
                                        a.at(4).toInt()});
    }
    return walk;
}

}  // namespace testsupport
