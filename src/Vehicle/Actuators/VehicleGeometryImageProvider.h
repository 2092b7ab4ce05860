#pragma once

#include "ActuatorGeometry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtQuick/QQuickImageProvider>

class OBKPalette;
class QPainter;

OBK_DECLARE_LOGGING_CATEGORY(GeometryImageLog)

namespace GeometryImage {

// The top view of the vehicle drawn from its actuator geometry: motors as discs with numbers and
// rotation arrows, arms, the body with a heading arrow and an axis sign. Motors still to be
// identified carry a highlight ring, and a click is turned back into a motor number.
class VehicleGeometryImageProvider : public QQuickImageProvider
{
public:
    // The provider the "actuators" image source reads. The engine it is registered with owns it;
    // a new one is made when that engine is gone.
    static VehicleGeometryImageProvider *instance();

    QList<ActuatorGeometry> &actuators() { return _actuators; }

    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The number of the highlighted motor under a click on an image shown at displaySize; -1 for
    // none or more than one.
    int getHighlightedMotorIndexAtPos(const QSizeF &displaySize, const QPointF &position) const;

    ~VehicleGeometryImageProvider() override;

private:
    VehicleGeometryImageProvider();

    struct HitArea
    {
        ActuatorGeometry::Kind kind = ActuatorGeometry::Kind::Motor;
        int number = 0;
        QPointF center;
        float radius = 0.f;
    };

    void _drawMotor(QPainter &painter, const ActuatorGeometry &motor, QPointF point, float diameter, float shift,
                    bool stacked);

    QList<ActuatorGeometry> _actuators;
    QSize _imageSize;
    QList<HitArea> _hitAreas;
    OBKPalette *_palette = nullptr;
};

} // namespace GeometryImage
