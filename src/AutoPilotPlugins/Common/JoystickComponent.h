#pragma once

#include "AutoPilotPlugins/VehicleComponent.h"

#include <QtCore/QPointer>

#include <functional>

class Fact;

// The joystick page entry: finished while the active joystick is calibrated (or there is none).
// The joystick layer sits on the vehicle core, so the manager is reached through a hook and the
// joystick through its meta-object.
class JoystickComponent : public VehicleComponent
{
    Q_OBJECT
    Q_PROPERTY(QObject *activeJoystick READ activeJoystick NOTIFY activeJoystickChanged)
    Q_PROPERTY(QString joystickStatusText READ joystickStatusText NOTIFY joystickStatusChanged)
    Q_PROPERTY(QString joystickFeaturesText READ joystickFeaturesText NOTIFY activeJoystickChanged)
    Q_PROPERTY(bool hasActiveJoystick READ hasActiveJoystick NOTIFY activeJoystickChanged)

public:
    // The joystick manager, installed by the application; null leaves the page without joysticks.
    static void setJoystickManagerSource(std::function<QObject *()> source);

    JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent = nullptr);

    QString name() const override { return _name; }
    QString description() const override;
    QString iconResource() const override { return QStringLiteral("/qmlimages/Joystick.png"); }
    bool setupComplete() const override;
    QUrl setupSource() const override;
    QUrl summaryQmlSource() const override;

    QObject *activeJoystick() const { return _joystick; }
    QString joystickStatusText() const;
    QString joystickFeaturesText() const;
    bool hasActiveJoystick() const { return _joystick; }

signals:
    void activeJoystickChanged();
    void joystickStatusChanged();

public slots:
    void _activeJoystickChanged(QObject *joystick);
    void _joystickCalibrationChanged() { emit joystickStatusChanged(); }
    void _joystickBatteryChanged() { emit joystickStatusChanged(); }

private slots:
    void _managerJoystickChanged();

private:
    Fact *_calibratedFact() const;

    const QString _name;
    QPointer<QObject> _manager;
    QPointer<QObject> _joystick;
};
