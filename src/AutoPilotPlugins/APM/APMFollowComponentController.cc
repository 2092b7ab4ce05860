/*
 * Holds the three stored values of the follow page and converts between a compass bearing with a
 * distance and a pair of x and y offsets. The constructor builds each setting from a JSON
 * description, and the getters hand those objects to QML. The two conversions are inverse to each
 * other, apart from rounding, and use no object state.
 */
#include "APMFollowComponentController.h"

#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QtMath>

#include <cmath>

OBK_LOGGING_CATEGORY(APMFollowComponentControllerLog, "AutoPilotPlugins.APM.APMFollowComponentController")

namespace {
// Names the group the settings are saved under; renaming it would leave values stored earlier
// behind.
const QString kGroup = QStringLiteral("APMFollow");
constexpr double kTiny = 0.0001;
}

APMFollowComponentController::APMFollowComponentController(QObject *parent)
    : FactPanelController(parent)
{
    const QMap<QString, FactMetaData *> metaData =
        FactMetaData::createMapFromJsonFile(QStringLiteral(":/json/APMFollowComponent.FactMetaData.json"), this);
    // A name that the JSON does not describe leaves its pointer null, and the getter then returns
    // null.
    if (metaData.contains(QStringLiteral("angle"))) {
        _angle = new SettingsFact(kGroup, metaData.value(QStringLiteral("angle")), this);
    }
    if (metaData.contains(QStringLiteral("distance"))) {
        _distance = new SettingsFact(kGroup, metaData.value(QStringLiteral("distance")), this);
    }
    if (metaData.contains(QStringLiteral("height"))) {
        _height = new SettingsFact(kGroup, metaData.value(QStringLiteral("height")), this);
    }
}

Fact *APMFollowComponentController::angle() const
{
    return _angle;
}

Fact *APMFollowComponentController::distance() const
{
    return _distance;
}

Fact *APMFollowComponentController::height() const
{
    return _height;
}

bool APMFollowComponentController::roverFirmware() const
{
    return _vehicle && _vehicle->rover();
}

QPointF APMFollowComponentController::offsetsFor(double angle, double distance)
{
    if (distance == 0.0) {
        return {0.0, 0.0};
    }
    // Turns the compass angle, clockwise from north, into a mathematical one. At 10 m, an angle of
    // 0 gives x 10 and y 0, 90 gives x 0 and y 10, and 180 gives x -10.
    const double g = qDegreesToRadians(90.0 - angle);
    if (g == 0.0) {
        return {0.0, distance};
    }
    double x = std::sin(g) * distance;
    double y = std::cos(g) * distance;
    // The sine and cosine of right angles leave tiny remainders instead of 0, and these are
    // cleared here.
    if (std::abs(x) < kTiny) {
        x = 0.0;
    }
    if (std::abs(y) < kTiny) {
        y = 0.0;
    }
    return {x, y};
}

QPointF APMFollowComponentController::angleAndDistance(double x, double y)
{
    const double g = std::atan2(x, y);
    // The length of the offset: dividing by sin(g) gives 0 m where sin(g) is 0.
    const double distance = std::hypot(x, y);
    // The difference lies between -90 and 270, so one added turn is enough. Offsets x 0 and y -10
    // give 90 - 180 = -90, which becomes 270.
    double angle = std::fmod(90.0 - qRadiansToDegrees(g), 360.0);
    if (angle < 0.0) {
        angle += 360.0;
    }
    // Rounding must not turn north into 360.
    if (angle > 360.0 - 1e-9) {
        angle = 0.0;
    }
    return {angle, distance};
}
