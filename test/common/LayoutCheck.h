#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QImage;
class QQuickWindow;
class QRect;

// What an operator sees as broken on the window as it stands, found from its items rather than
// its pixels: a visible list, table or text field too small to use (under a few characters wide or
// a line high), a short value cut in a narrow field or a short label cut short ("..."), two
// visible texts drawn over each other, a numbered marker on a label, a box of text so see-through
// that a text behind it shows through, a text running past the edge of the tile or box it is drawn
// on or set against the window's side edge, a check box's or radio button's text set against its
// mark, or its mark out of line with those of the buttons that start at the same edge, a link in
// rich text (drawn in that format's own blue, whatever the palette), the tabs of one bar at
// different widths, a control cut off at the window's edge where nothing scrolls it into view, and
// a chart placed or sized at a fraction of a pixel (its picture then loses rows or columns).
// Items that are hidden, transparent, clipped away or covered by an opaque item drawn later do not
// count, nor do texts in different layers (a popup over the page hides what lies under it).
namespace LayoutCheck {

// An intended overlap or size: items named `objectName` (or under an item of that name) are
// not reported, for `reason`.
struct Allowance
{
    QString objectName;
    QString reason;
};

// The allowances every window shares.
const QList<Allowance> &sharedAllowances();

// One line per fault found in the window's visible items; empty when there is none.
QStringList problems(QQuickWindow *window, const QList<Allowance> &allowed = sharedAllowances());

// How well what is drawn in `area` of `image` (a text, say) stands out from the colour most of
// the area shows: the contrast of its strongest pixel against that colour; 1 for nothing drawn.
double drawnContrast(const QImage &image, const QRect &area);

} // namespace LayoutCheck
