/*
 * Declares a setup page that differs from its base class only in constant answers: name, texts,
 * icon and QML locations.
 */
#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

// ArduPilot's servo output page: each output's range, trim, direction and function.
class APMServoComponent : public VehicleComponent
{
    Q_OBJECT

public:
    APMServoComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/MotorComponentIcon.svg"); }
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

private:
    // Translated once in the constructor, unlike description(), which calls tr() each time.
    const QString _name;
};
