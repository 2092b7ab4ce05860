#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QPointF>
#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The follow page's angle, distance and height (kept in the settings file under "APMFollow")
// and their conversion to and from the autopilot's follow offsets.
class APMFollowComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    Q_PROPERTY(Fact *angle READ angle CONSTANT)
    Q_PROPERTY(Fact *distance READ distance CONSTANT)
    Q_PROPERTY(Fact *height READ height CONSTANT)
    Q_PROPERTY(bool roverFirmware READ roverFirmware CONSTANT)

public:
    explicit APMFollowComponentController(QObject *parent = nullptr);

    Fact *angle() const;
    Fact *distance() const;
    Fact *height() const;
    bool roverFirmware() const;

    // FOLL_OFS_X (x) and FOLL_OFS_Y (y) of a compass angle in degrees and a distance in metres.
    Q_INVOKABLE static QPointF offsetsFor(double angle, double distance);
    // The compass angle (0 to 360) and distance of the offsets: x is the angle, y the distance.
    Q_INVOKABLE static QPointF angleAndDistance(double x, double y);

private:
    SettingsFact *_angle = nullptr;
    SettingsFact *_distance = nullptr;
    SettingsFact *_height = nullptr;
};
