#include "LayoutCheck.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextDocument>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <utility>

namespace LayoutCheck {

const QList<Allowance> &sharedAllowances()
{
    static const QList<Allowance> allowances;
    return allowances;
}

namespace {

// One visible item as drawn: where it shows in the window, in which layer (the page, or a popup
// over it) and in which order it is painted.
struct Drawn
{
    QQuickItem *item = nullptr;
    QRectF scene;   // the item's rectangle in the window
    QRectF shown;   // the part not clipped away nor outside the window
    int paint = 0;  // later is drawn over earlier
    int layer = 0;  // 0: the page; each popup its own
    bool scrollsAcross = false; // under something the operator can scroll sideways
    bool scrollsDown = false;   // under something the operator can scroll up and down
};

struct Walk
{
    QRectF window;
    QList<Allowance> allowed;
    int paint = 0;
    int layers = 0;
    QList<Drawn> texts;
    QList<Drawn> covers;
    QList<Drawn> seeThrough; // filled boxes the page behind shows through
    QList<Drawn> lists;
    QList<Drawn> fields;
    QList<Drawn> controls;
    QList<Drawn> markers; // numbered markers off the map (the terrain strip's)
    QList<Drawn> cut;     // texts partly clipped away
    QList<std::pair<Drawn, QRectF>> pastPanel; // a text and the panel it starts on
};

bool isAllowed(const QQuickItem *item, const QList<Allowance> &allowed)
{
    const QString name = item->objectName();
    return !name.isEmpty() && std::any_of(allowed.cbegin(), allowed.cend(),
                                          [&name](const Allowance &allowance) { return allowance.objectName == name; });
}

// Markers, labels and lines on a map stand where their places are: two places close together put
// their labels over each other, and a marker may lie partly off the map. The map's own overlays
// (scale, notices) are not map items and are checked.
bool isMapItem(const QQuickItem *item)
{
    const QQuickItem *map = item->parentItem();
    if (!map || !map->inherits("OBKTiledMapItem")) {
        return false;
    }
    // Added to the map, or a marker that places itself on it (a MapQuickItem: its source item on
    // a coordinate).
    const QMetaObject *type = item->metaObject();
    return map->property("mapItems").value<QList<QQuickItem *>>().contains(const_cast<QQuickItem *>(item))
           || (type->indexOfProperty("coordinate") >= 0 && type->indexOfProperty("anchorPoint") >= 0
               && type->indexOfProperty("sourceItem") >= 0);
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isField(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isControl(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || item->inherits("QQuickSlider")
           || item->inherits("QQuickSpinBox") || item->inherits("QQuickTextInput");
}

QColor colorOf(const QQuickItem *item)
{
    return item->property("color").value<QColor>();
}

// `panel`: where the nearest filled rectangle the item lies on shows (empty when none).
void visit(Walk &walk, QQuickItem *item, QRectF clip, qreal opacity, int layer, bool scrollsAcross, bool scrollsDown,
           bool clipped, QRectF panel)
{
    if (!item->isVisible() || isAllowed(item, walk.allowed) || isMapItem(item)) {
        return;
    }
    opacity *= item->opacity();
    if (opacity < 0.05) {
        return;
    }
    if (item->parentItem() && item->parentItem()->inherits("QQuickOverlay")) {
        layer = ++walk.layers;
    }
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF shown = scene & clip;
    if (item->clip()) {
        clip &= scene;
        clipped = true;
    }
    const bool isPanel = item->inherits("QQuickRectangle") && colorOf(item).alpha() >= 128 && !shown.isEmpty();
    const QRectF childPanel = isPanel ? shown : panel;

    // Children under the item first, then the item, then those over it, in the order of their z.
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    // A flickable scrolls along the directions its content is larger in (a list whose rows are
    // wider than itself cannot be scrolled sideways to show their ends).
    bool childAcross = scrollsAcross;
    bool childDown = scrollsDown;
    if (item->inherits("QQuickFlickable")) {
        childAcross = childAcross || item->property("contentWidth").toReal() > item->width() + 1;
        childDown = childDown || item->property("contentHeight").toReal() > item->height() + 1;
    }
    auto it = children.cbegin();
    for (; it != children.cend() && (*it)->z() < 0; ++it) {
        visit(walk, *it, clip, opacity, layer, childAcross, childDown, clipped, childPanel);
    }

    Drawn drawn{item, scene, shown, walk.paint++, layer, scrollsAcross, scrollsDown};
    if (isText(item) && !item->property("text").toString().trimmed().isEmpty() && colorOf(item).alpha() > 0) {
        // What the text covers: a Text's bounding rectangle holds all of its laid-out lines, also
        // where they run past the item; a field shows only what lies inside its own rectangle.
        QRectF bounds = item->boundingRect();
        if (isField(item)) {
            bounds &= QRectF(0, 0, item->width(), item->height());
        }
        Drawn text = drawn;
        text.shown = item->mapRectToScene(bounds) & clip;
        if (!text.shown.isEmpty()) {
            walk.texts.append(text);
            // A text that starts on its tile or box and runs on past its right edge (a label placed
            // beside a small mark starts outside it).
            if (!panel.isEmpty() && text.shown.left() >= panel.left() - 1 && text.shown.left() < panel.right()
                && text.shown.right() > panel.right() + 2) {
                walk.pastPanel.append({text, panel});
            }
            // Partly shown where something clips it that cannot be scrolled to show the rest.
            const QRectF whole = item->mapRectToScene(bounds);
            if (clipped && ((text.shown.width() < whole.width() - 2 && !scrollsAcross)
                            || (text.shown.height() < whole.height() - 2 && !scrollsDown))) {
                walk.cut.append(text);
            }
        }
    }
    if (item->inherits("OBKMarkerItem") && !item->property("text").toString().isEmpty() && !shown.isEmpty()) {
        walk.markers.append(drawn);
    }
    if (item->inherits("QQuickRectangle") && colorOf(item).alpha() == 255 && opacity > 0.99 && !shown.isEmpty()) {
        walk.covers.append(drawn);
    }
    // A veil over the whole of its parent dims what lies under it on purpose (a page that says it
    // is not available); a box set among the page's items is read on its own.
    const bool veil = item->parentItem()
                      && scene.toRect() == item->parentItem()->mapRectToScene(item->parentItem()->boundingRect()).toRect();
    if (const qreal fill = colorOf(item).alphaF() * opacity;
        item->inherits("QQuickRectangle") && fill >= 0.05 && fill < 0.99 && !shown.isEmpty() && !veil) {
        walk.seeThrough.append(drawn);
    }
    if ((item->inherits("QQuickItemView") || item->inherits("QQuickTableView")) && !shown.isEmpty()) {
        walk.lists.append(drawn);
    }
    if (isField(item) && !shown.isEmpty()) {
        walk.fields.append(drawn);
    }
    // A control clipped away by its own frame (a page of a swipe view, a collapsed section) is
    // hidden on purpose; one past the window's edge with nothing clipping it is off screen.
    if (isControl(item) && (!shown.isEmpty() || !clipped)) {
        walk.controls.append(drawn);
    }

    for (; it != children.cend(); ++it) {
        visit(walk, *it, clip, opacity, layer, childAcross, childDown, clipped, childPanel);
    }
}

// The item's class and name, its text, where it stands and the nearest named item it is part of.
QString describe(const QQuickItem *item)
{
    QString text = item->property("text").toString().simplified();
    if (text.size() > 40) {
        text = text.left(37) + QStringLiteral("...");
    }
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    QString owner;
    for (const QQuickItem *up = item->parentItem(); up && owner.isEmpty(); up = up->parentItem()) {
        owner = up->objectName();
    }
    return QStringLiteral("%1%2%3 at %4,%5 %6x%7%8")
        .arg(QString::fromLatin1(item->metaObject()->className()),
             item->objectName().isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(item->objectName()),
             text.isEmpty() ? QString() : QStringLiteral(" '%1'").arg(text))
        .arg(qRound(scene.x()))
        .arg(qRound(scene.y()))
        .arg(qRound(scene.width()))
        .arg(qRound(scene.height()))
        .arg(owner.isEmpty() ? QString() : QStringLiteral(" in %1").arg(owner));
}

qreal number(const QQuickItem *item, const char *name)
{
    return item->property(name).toReal();
}

} // namespace

QStringList problems(QQuickWindow *window, const QList<Allowance> &allowed)
{
    QStringList found;
    if (!window || !window->contentItem()) {
        return found;
    }
    const QFontMetricsF metrics(QGuiApplication::font());
    const qreal charWidth = metrics.averageCharWidth();
    const qreal lineHeight = metrics.height();

    Walk state;
    state.window = QRectF(0, 0, window->width(), window->height());
    state.allowed = allowed;
    visit(state, window->contentItem(), state.window, 1.0, 0, false, false, false, QRectF());

    for (const Drawn &list : std::as_const(state.lists)) {
        const bool hasRows = number(list.item, "count") > 0 || number(list.item, "rows") > 0;
        if (hasRows && (list.item->width() < charWidth * 6 || list.item->height() < lineHeight)) {
            found << QStringLiteral("list too small: %1").arg(describe(list.item));
        }
    }

    for (const Drawn &field : std::as_const(state.fields)) {
        const QQuickItem *item = field.item;
        if (item->width() < charWidth * 3 || item->height() < lineHeight * 0.8) {
            found << QStringLiteral("text field too small: %1").arg(describe(item));
            continue;
        }
        // A wide field may scroll a long text; a narrow one must hold the short value it shows.
        const qreal room = item->width() - number(item, "leftPadding") - number(item, "rightPadding");
        if (item->inherits("QQuickTextInput") && !item->hasActiveFocus() && item->width() < charWidth * 16
            && number(item, "contentWidth") > room + 1) {
            found << QStringLiteral("text cut in its field: %1").arg(describe(item));
        }
    }

    // Eliding is for long names in narrow places; a short label or value cut short hides what it says.
    for (const Drawn &text : std::as_const(state.texts)) {
        if (text.item->inherits("QQuickText") && text.item->property("truncated").toBool()
            && text.item->property("text").toString().size() <= 32) {
            found << QStringLiteral("text cut short: %1").arg(describe(text.item));
        }
    }

    // A link in rich text keeps that format's own dark blue whatever the palette or linkColor say:
    // on the dark palette it could not be read. Automatic format takes a link as rich text.
    for (const Drawn &text : std::as_const(state.texts)) {
        const int format = text.item->property("textFormat").toInt();
        const QString content = text.item->property("text").toString();
        if (text.item->inherits("QQuickText")
            && (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(content)))
            && content.contains(QLatin1String("<a "), Qt::CaseInsensitive)) {
            found << QStringLiteral("link in rich text, in its own colour: %1").arg(describe(text.item));
        }
    }

    // A text set against the window's side edge reads as cut there, though it is whole.
    for (const Drawn &text : std::as_const(state.texts)) {
        const QRectF bounds = text.item->mapRectToScene(text.item->boundingRect());
        const bool atLeft = bounds.left() >= 0 && bounds.left() < 1;
        const bool atRight = bounds.right() <= state.window.right() && bounds.right() > state.window.right() - 1;
        if (text.layer == 0 && (atLeft || atRight) && text.shown.width() > 0) {
            found << QStringLiteral("text against the window's edge: %1").arg(describe(text.item));
        }
    }

    for (const auto &[text, panel] : std::as_const(state.pastPanel)) {
        found << QStringLiteral("text runs past its panel's edge at x %1: %2")
                     .arg(qRound(panel.right()))
                     .arg(describe(text.item));
    }

    // A check box's or radio button's text starts clear of its mark: set against it, the mark
    // reads as part of the first letter. And buttons that start at one edge put their marks there
    // too (radio buttons stood a few pixels in from the check boxes over them).
    QList<std::pair<const Drawn *, QRectF>> marks;
    for (const Drawn &control : std::as_const(state.controls)) {
        if (!control.item->inherits("QQuickAbstractButton")) {
            continue;
        }
        const auto *indicator = control.item->property("indicator").value<QQuickItem *>();
        const auto *content = control.item->property("contentItem").value<QQuickItem *>();
        if (!indicator || !content || !indicator->isVisible() || !content->isVisible() || !content->inherits("QQuickText")
            || content->property("text").toString().trimmed().isEmpty()) {
            continue;
        }
        const QRectF mark = indicator->mapRectToScene(QRectF(0, 0, indicator->width(), indicator->height()));
        // The text begins after its padding, which makes the room for the mark.
        const qreal textLeft = content->mapToScene(QPointF(number(content, "leftPadding"), 0)).x();
        if (mark.center().x() < textLeft && textLeft - mark.right() < charWidth / 3) {
            found << QStringLiteral("text against its mark (%1 px): %2").arg(textLeft - mark.right(), 0, 'f', 1).arg(describe(control.item));
        }
        if (mark.center().x() < textLeft && !control.shown.isEmpty()) {
            marks.append({&control, mark});
        }
    }
    // Once for each edge where they part: the first button there and the first one out of line.
    QList<qsizetype> reported;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const auto &[a, markA] = marks.at(i);
        for (qsizetype j = i + 1; j < marks.size() && !reported.contains(i); ++j) {
            const auto &[b, markB] = marks.at(j);
            if (a->layer == b->layer && qAbs(a->scene.left() - b->scene.left()) < 0.5) {
                reported << j;
                if (qAbs(markA.left() - markB.left()) > 1.5) {
                    found << QStringLiteral("marks not in line (%1 px): %2 and %3")
                                 .arg(markB.left() - markA.left(), 0, 'f', 1)
                                 .arg(describe(a->item), describe(b->item));
                    reported << i;
                }
            }
        }
    }

    for (const Drawn &control : std::as_const(state.controls)) {
        const QRectF &scene = control.scene;
        const QRectF &shown = control.shown;
        const bool cutAcross = shown.width() < scene.width() - 2 && !control.scrollsAcross;
        const bool cutDown = shown.height() < scene.height() - 2 && !control.scrollsDown;
        if (cutAcross || cutDown) {
            found << QStringLiteral("control cut off or off screen: %1").arg(describe(control.item));
        }
    }

    // An opaque item drawn after the lower text over the whole place hides it.
    const auto hiddenAfter = [&state](const Drawn &lower, const QRectF &place) {
        return std::any_of(state.covers.cbegin(), state.covers.cend(), [&](const Drawn &cover) {
            return cover.layer == lower.layer && cover.paint > lower.paint && cover.shown.contains(place);
        });
    };

    // A text cut by something that clips it and cannot scroll: what is cut is lost, what shows may
    // read as a whole (the end of a ruler's "-6000" read "3").
    for (const Drawn &text : std::as_const(state.cut)) {
        if (!hiddenAfter(text, text.shown)) {
            found << QStringLiteral("text cut at an edge: %1 shows %2x%3")
                         .arg(describe(text.item))
                         .arg(qRound(text.shown.width()))
                         .arg(qRound(text.shown.height()));
        }
    }

    // The tabs of one bar share its width: tabs sized each its own way look like unrelated buttons.
    QHash<const QQuickItem *, QList<const QQuickItem *>> bars;
    for (const Drawn &control : std::as_const(state.controls)) {
        if (QLatin1String(control.item->metaObject()->className()).startsWith(QLatin1String("OBKTabButton")) && control.item->parentItem()
            && !hiddenAfter(control, control.shown)) {
            bars[control.item->parentItem()].append(control.item);
        }
    }
    for (const QList<const QQuickItem *> &tabs : std::as_const(bars)) {
        const auto [narrowest, widest] = std::minmax_element(tabs.cbegin(), tabs.cend(), [](const QQuickItem *a, const QQuickItem *b) {
            return a->width() < b->width();
        });
        if ((*widest)->width() - (*narrowest)->width() > 1.5) {
            found << QStringLiteral("tabs of one bar differ in width: %1 and %2").arg(describe(*narrowest), describe(*widest));
        }
    }

    // A box of text drawn see-through over another text: the text behind shows through its own.
    // (A box in a popup's layer lies over the page on purpose, with a background of its own.)
    for (const Drawn &box : std::as_const(state.seeThrough)) {
        const bool holdsText = std::any_of(state.texts.cbegin(), state.texts.cend(), [&box](const Drawn &text) {
            return box.item->isAncestorOf(text.item);
        });
        if (!holdsText) {
            continue;
        }
        for (const Drawn &text : std::as_const(state.texts)) {
            if (text.layer != box.layer || text.paint > box.paint || text.item->isAncestorOf(box.item)) {
                continue;
            }
            const QRectF both = text.shown & box.shown;
            if (both.width() < 4 || both.height() < text.shown.height() * 0.35 || hiddenAfter(text, both)) {
                continue;
            }
            found << QStringLiteral("text shows through a see-through box: %1 under %2").arg(describe(text.item), describe(box.item));
        }
    }

    for (qsizetype i = 0; i < state.texts.size(); ++i) {
        const Drawn &a = state.texts.at(i);
        for (qsizetype j = i + 1; j < state.texts.size(); ++j) {
            const Drawn &b = state.texts.at(j);
            if (a.layer != b.layer || a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item)) {
                continue;
            }
            const QRectF both = a.shown & b.shown;
            // Lines of neighbouring texts may touch by a pixel or two of their line spacing.
            if (both.width() < 4 || both.height() < std::min(a.shown.height(), b.shown.height()) * 0.35) {
                continue;
            }
            if (!hiddenAfter(a.paint < b.paint ? a : b, both)) {
                found << QStringLiteral("texts overlap: %1 and %2").arg(describe(a.item), describe(b.item));
            }
        }
    }

    // A box drawn over part of a text (a button on a value): what it hides is lost, what shows
    // reads as the whole. One over all of it hides it on purpose.
    for (const Drawn &text : std::as_const(state.texts)) {
        if (hiddenAfter(text, text.shown)) {
            continue;
        }
        for (const Drawn &cover : std::as_const(state.covers)) {
            const QRectF both = text.shown & cover.shown;
            if (cover.layer == text.layer && cover.paint > text.paint && both.width() >= 4
                && both.height() >= text.shown.height() * 0.35) {
                found << QStringLiteral("text partly under a box: %1 under %2").arg(describe(text.item), describe(cover.item));
                break;
            }
        }
    }

    // A marker on a label: whichever is drawn over, the other's characters are lost under it (markers
    // may crowd each other, as items do along a mission).
    for (const Drawn &marker : std::as_const(state.markers)) {
        for (const Drawn &text : std::as_const(state.texts)) {
            const QRectF both = marker.shown & text.shown;
            if (text.layer != marker.layer || both.width() < 2 || both.height() < text.shown.height() * 0.35) {
                continue;
            }
            if (!hiddenAfter(marker.paint < text.paint ? marker : text, both)) {
                found << QStringLiteral("marker over a text: %1 on %2").arg(describe(marker.item), describe(text.item));
            }
        }
    }
    return found;
}

} // namespace LayoutCheck
