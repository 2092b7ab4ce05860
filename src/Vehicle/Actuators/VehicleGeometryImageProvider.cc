/*
 * Paints the vehicle from above and remembers where the highlighted motors were drawn.
 * requestPixmap() fits the actuator positions into the requested size, finds motors that lie on
 * top of each other, and paints arms, body, axes and motors in that order, so later parts cover
 * earlier ones. _drawMotor() adds a hit area for each highlighted motor.
 * getHighlightedMotorIndexAtPos() tests clicks against those areas, so its answer refers to the
 * picture painted last.
 */
#include "VehicleGeometryImageProvider.h"

#include "QmlControls/OBKPalette.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(GeometryImageLog, "Vehicle.Actuators.VehicleGeometryImageProvider")

namespace GeometryImage {

namespace {
// An alpha of 200 out of 255 lets the arms and lower discs show through.
const QColor kClockwiseColor(21, 158, 31, 200);
const QColor kCounterClockwiseColor(78, 195, 232, 200);
const QColor kHighlightColor(255, 68, 43, 200);
const QColor kFrameColor(150, 150, 150, 255);
// In the unit of the actuator positions, not in pixels.
constexpr float kStackedDistance = 0.03f;

// The QPointer turns null when the provider is deleted, which is how instance() notices that it
// needs a new one.
QPointer<VehicleGeometryImageProvider> &instancePointer()
{
    static QPointer<VehicleGeometryImageProvider> provider;
    return provider;
}

// A line from start to tip with a filled head; the shaft stops half a head behind the tip.
void drawArrow(QPainter &painter, QPointF start, QPointF tip)
{
    constexpr double headLength = 8.0;
    constexpr double headWidth = 6.0;
    const QPointF direction = tip - start;
    const double length = std::hypot(direction.x(), direction.y());
    // A line without length has no direction, and the division below would be by zero.
    if (length <= 0) {
        return;
    }
    const QPointF unit = direction / length;
    const QPointF normal(-unit.y(), unit.x());
    painter.drawLine(start, tip - unit * (headLength / 2));
    // For an arrow 30 long the head starts at 22 and the shaft ends at 26, inside the head, so the
    // line never blunts the tip.
    const QPointF base = tip - unit * headLength;
    const QPointF head[3] = {tip, base + normal * (headWidth / 2), base - normal * (headWidth / 2)};
    painter.drawPolygon(head, 3);
}
} // namespace

VehicleGeometryImageProvider::VehicleGeometryImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Pixmap)
    , _palette(new OBKPalette())
{
}

VehicleGeometryImageProvider::~VehicleGeometryImageProvider()
{
    delete _palette;
}

VehicleGeometryImageProvider *VehicleGeometryImageProvider::instance()
{
    QPointer<VehicleGeometryImageProvider> &provider = instancePointer();
    if (!provider) {
        provider = new VehicleGeometryImageProvider();
    }
    return provider;
}

QPixmap VehicleGeometryImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    Q_UNUSED(id)
    // Bounded: the size comes from the page.
    const int width = qBound(1, requestedSize.width(), 4096);
    const int height = qBound(1, requestedSize.height(), 4096);
    if (size) {
        *size = QSize(width, height);
    }
    // Kept for click scaling, since the image may be shown at another size.
    _imageSize = QSize(width, height);
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    // Cleared before the early return below, so an empty picture cannot report a motor from the
    // previous one.
    _hitAreas.clear();

    // The bounds start inverted so that the first actuator replaces them. Actuators of every kind
    // count here, although only motors are drawn.
    float xMin = 1e10f;
    float xMax = -1e10f;
    float yMin = 1e10f;
    float yMax = -1e10f;
    for (const ActuatorGeometry &actuator : std::as_const(_actuators)) {
        xMin = std::min(xMin, actuator.position.x());
        xMax = std::max(xMax, actuator.position.x());
        yMin = std::min(yMin, actuator.position.y());
        yMax = std::max(yMax, actuator.position.y());
    }
    // The extents are divisors in the scale below, so a single actuator or a layout in one
    // straight line along an axis gives a transparent image.
    if (_actuators.size() < 2 || xMax - xMin < 1e-4f || yMax - yMin < 1e-4f) {
        return pixmap;
    }

    // Of motors closer than the limit, the first in the list is the upper one and later ones are
    // marked as stacked. Only x and y are compared, so height plays no part.
    QList<bool> stacked(_actuators.size(), false);
    bool anyStacked = false;
    for (int i = 0; i < _actuators.size(); ++i) {
        if (_actuators.at(i).kind != ActuatorGeometry::Kind::Motor) {
            continue;
        }
        for (int j = 0; j < i; ++j) {
            if (_actuators.at(j).kind != ActuatorGeometry::Kind::Motor) {
                continue;
            }
            const float dx = _actuators.at(i).position.x() - _actuators.at(j).position.x();
            const float dy = _actuators.at(i).position.y() - _actuators.at(j).position.y();
            if (std::sqrt(dx * dx + dy * dy) < kStackedDistance) {
                stacked[i] = true;
                anyStacked = true;
                break;
            }
        }
    }

    float h = float(height) - 10.f;
    float w = float(width) - 10.f;
    float left = 0.f;
    // Unless the image is at least 60 pixels wider than high, 15 pixels are kept free at the left
    // and the bottom for the axis sign.
    if (height + 60 > width) {
        h -= 15.f;
        w -= 15.f;
        left = 15.f;
    }
    // More than six actuators get smaller discs. A 300 by 300 image with four leaves 275 pixels
    // each way and gives a diameter of 85.25.
    const float diameter = std::min(h, w) * (_actuators.size() > 6 ? 0.25f : 0.31f);
    // Stacked discs are moved down by 0.44 of the diameter, and the height available for the scale
    // shrinks by the same amount so that they still fit.
    const float shift = anyStacked ? diameter * 0.4f * 1.1f : 0.f;
    // One scale serves both axes to keep the proportions, and a diameter is subtracted because
    // discs reach half of it beyond the outermost positions.
    const float scale = std::min((h - shift - diameter) / (xMax - xMin), (w - diameter) / (yMax - yMin));
    // This is the pixel of vehicle position (0, 0), placed so that the middle of the bounds lands
    // in the middle of the free area. In the 300 by 300 example with positions from -1 to 1 the
    // scale is 94.875 and the origin is (157.5, 142.5).
    const QPointF origin(w * 0.5f + (left + 5.f) - (yMin + yMax) * 0.5f * scale,
                         (h - shift) * 0.5f + 5.f + (xMin + xMax) * 0.5f * scale);
    // Vehicle x points up on the screen and y points right, hence the swapped coordinates and the
    // minus sign. In that example (1, 1) lands at (252.375, 47.625).
    const auto toScreen = [&](const ActuatorGeometry &actuator) {
        return QPointF(origin.x() + scale * actuator.position.y(), origin.y() - scale * actuator.position.x());
    };

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setPen(QPen(kFrameColor, 6));
    for (int i = 0; i < _actuators.size(); ++i) {
        // A stacked motor shares the arm of the one above it.
        if (_actuators.at(i).kind == ActuatorGeometry::Kind::Motor && !stacked.at(i)) {
            painter.drawLine(origin, toScreen(_actuators.at(i)));
        }
    }
    painter.setPen(kFrameColor);
    painter.setBrush(kFrameColor);
    const float body = diameter * 0.8f;
    painter.drawRoundedRect(QRectF(origin.x() - body / 2, origin.y() - body / 2, body, body), 6, 6);

    painter.setPen(kHighlightColor);
    painter.setBrush(kHighlightColor);
    // A triangle pointing up, the direction of positive x.
    const QPointF heading[3] = {QPointF(origin.x() - diameter / 8, origin.y() + diameter / 4),
                                QPointF(origin.x(), origin.y() - diameter / 4),
                                QPointF(origin.x() + diameter / 8, origin.y() + diameter / 4)};
    painter.drawPolygon(heading, 3);

    const QColor textColor = _palette->text();
    painter.setPen(QPen(textColor, 1.5));
    painter.setBrush(textColor);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    const QPointF axisOrigin(7.5, height - 7.5);
    const QPointF xTip = axisOrigin + QPointF(0, -30);
    const QPointF yTip = axisOrigin + QPointF(30, 0);
    drawArrow(painter, axisOrigin, xTip);
    painter.drawText(QRectF(xTip.x() - 30, xTip.y() - 30, 60, 30), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("x"));
    drawArrow(painter, axisOrigin, yTip);
    painter.drawText(QRectF(yTip.x(), yTip.y() - 15, 30, 30), Qt::AlignLeft | Qt::AlignBaseline, QStringLiteral(" y"));

    // Stacked motors are painted in the first pass, so that the upper discs cover them.
    for (int pass = 0; pass < 2; ++pass) {
        const bool drawStacked = pass == 0;
        for (int i = 0; i < _actuators.size(); ++i) {
            const ActuatorGeometry &actuator = _actuators.at(i);
            if (actuator.kind == ActuatorGeometry::Kind::Motor && stacked.at(i) == drawStacked) {
                _drawMotor(painter, actuator, toScreen(actuator), diameter, drawStacked ? shift : 0.f, drawStacked);
            }
        }
    }
    return pixmap;
}

void VehicleGeometryImageProvider::_drawMotor(QPainter &painter, const ActuatorGeometry &motor, QPointF point,
                                              float diameter, float shift, bool stacked)
{
    // Any spin other than clockwise is drawn as counter-clockwise, here and for the arrows below.
    const QColor discColor =
        motor.spin == ActuatorGeometry::Spin::SpinClockwise ? kClockwiseColor : kCounterClockwiseColor;
    QColor arrowColor = discColor;
    // The arrows are opaque and shifted away from the disc colour to stay visible on it, darker in
    // the light theme and lighter otherwise.
    arrowColor.setAlpha(255);
    arrowColor = OBKPalette::globalTheme() == OBKPalette::Light ? arrowColor.darker(200) : arrowColor.lighter(130);

    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor);
    point.ry() += shift;
    painter.drawEllipse(point, diameter / 2, diameter / 2);

    // The label of a stacked motor goes into the strip at the bottom that the upper disc leaves
    // uncovered, which is exactly shift high.
    const QRectF labelRect = stacked ? QRectF(point.x() - diameter / 2, point.y() + diameter / 2 - shift, diameter, shift)
                                     : QRectF(point.x() - diameter / 2, point.y() - diameter / 2, diameter, diameter);
    if (motor.highlighted) {
        // The small highlight of a stacked motor is 0.4 of the diameter across, so it fits into
        // the strip of 0.44.
        const float radius = stacked ? diameter * 0.2f : diameter / 2;
        painter.setPen(kHighlightColor);
        painter.setBrush(kHighlightColor);
        painter.drawEllipse(labelRect.center(), radius, radius);
        // Only highlighted motors become clickable. The area keeps the plain motor number, without
        // the label offset added to the text below.
        _hitAreas.append({motor.kind, motor.number, labelRect.center(), radius});
    }

    painter.setPen(_palette->text());
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(diameter * 0.4f)));
    painter.setFont(font);
    painter.drawText(labelRect, Qt::AlignCenter, QString::number(motor.number + motor.labelOffset));

    painter.setPen(QPen(arrowColor, 2.5));
    painter.setBrush(arrowColor);
    // Upright motors carry arrows at the right and left. Stacked ones have them at 30 and 150
    // degrees, measured clockwise from the right, where the lower disc stays visible.
    const float baseAngles[2] = {stacked ? 30.f : 0.f, stacked ? 150.f : 180.f};
    const bool clockwise = motor.spin == ActuatorGeometry::Spin::SpinClockwise;
    const float o = clockwise ? -1.f : 1.f;
    for (const float base : baseAngles) {
        painter.save();
        painter.translate(point);
        // The head sits 25 degrees ahead of the base angle in the direction of spin, which centres
        // the 50 degree arc on that angle.
        painter.rotate(clockwise ? base + 25.f : base - 25.f);
        const float r = diameter / 2;
        // Qt measures arcs in sixteenths of a degree, positive being counter-clockwise. A
        // clockwise motor gets a span of 800, so its arc trails behind the head.
        painter.drawArc(QRectF(-r, -r, diameter, diameter), 0, int(-o * 50.f * 16.f));
        const QPointF head[3] = {QPointF(r - 3, o * 3.75), QPointF(r, -o * 3.75), QPointF(r + 3, o * 3.75)};
        painter.drawPolygon(head, 3);
        painter.restore();
    }
}

int VehicleGeometryImageProvider::getHighlightedMotorIndexAtPos(const QSizeF &displaySize, const QPointF &position) const
{
    if (_imageSize.isEmpty()) {
        qCWarning(GeometryImageLog) << "Image size is not set, cannot scale position";
        return -1;
    }
    if (displaySize.width() <= 0 || displaySize.height() <= 0) {
        return -1;
    }
    // Converts the click into image pixels: at x 75 on a 300 pixel image shown 150 wide, this
    // gives 150.
    const double x = position.x() / (displaySize.width() / _imageSize.width());
    const double y = position.y() / (displaySize.height() / _imageSize.height());
    int found = -1;
    int hits = 0;
    for (const HitArea &area : _hitAreas) {
        if (area.kind != ActuatorGeometry::Kind::Motor) {
            continue;
        }
        if (std::hypot(x - area.center.x(), y - area.center.y()) < area.radius) {
            found = area.number;
            ++hits;
        }
    }
    // Overlapping highlights make a click ambiguous, so two hits count as none.
    return hits == 1 ? found : -1;
}

} // namespace GeometryImage
