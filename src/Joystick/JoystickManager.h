#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <atomic>

class Joystick;
class JoystickManagerSettings;
class Vehicle;

// Owns every attached joystick and gamepad, chooses the active one and starts its polling for
// the active vehicle while joystick control is enabled for that vehicle.
class JoystickManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_MOC_INCLUDE("Joystick/Joystick.h")
    Q_MOC_INCLUDE("Vehicle/Vehicle.h")

    Q_PROPERTY(QStringList availableJoystickNames READ availableJoystickNames NOTIFY availableJoystickNamesChanged)
    Q_PROPERTY(Joystick *activeJoystick READ activeJoystick NOTIFY activeJoystickChanged)
    Q_PROPERTY(bool activeJoystickEnabledForActiveVehicle READ activeJoystickEnabledForActiveVehicle
                   WRITE setActiveJoystickEnabledForActiveVehicle NOTIFY activeJoystickEnabledForActiveVehicleChanged)
    Q_PROPERTY(int joystickCount READ joystickCount NOTIFY availableJoystickNamesChanged)

public:
    explicit JoystickManager(QObject *parent = nullptr);
    ~JoystickManager() override;

    static JoystickManager *instance();

    Q_INVOKABLE QStringList linkedGroupMembers(const QString &groupId) const;
    Q_INVOKABLE Joystick *joystickByName(const QString &name) const;

    QStringList availableJoystickNames() const { return _joysticksByName.keys(); }
    Joystick *activeJoystick() const { return _activeJoystick.load(); }
    int joystickCount() const { return static_cast<int>(_joysticksByName.size()); }

    // Safe from the joysticks' polling threads: no lock held long, nothing allocated.
    bool activeJoystickEnabledForActiveVehicle() const;
    bool joystickEnabledForVehicle(const Vehicle *vehicle) const;
    void setActiveJoystickEnabledForActiveVehicle(bool enabled);

signals:
    void activeJoystickChanged(Joystick *joystick);
    void activeJoystickEnabledForActiveVehicleChanged();
    void availableJoystickNamesChanged();

public slots:
    void init();

private slots:
    void _checkForAddedOrRemovedJoysticks();
    void _activeVehicleChanged(Vehicle *activeVehicle);
    void _setActiveJoystickByName(const QString &name);
    void _handleUpdateComplete(int instanceId);
    void _handleBatteryUpdated(int instanceId);
    void _handleGamepadRemapped(int instanceId);
    void _handleTouchpadEvent(int instanceId, int touchpad, int finger, bool down, float x, float y, float pressure);
    void _handleSensorUpdate(int instanceId, int sensor, float x, float y, float z);

private:
    // The settings manager's group, taken anew (and followed) once the group held is gone.
    JoystickManagerSettings *_managerSettings();
    void _setActiveJoystick(Joystick *joystick);
    void _setActiveJoystickFromSettings();
    void _updatePollingTimer();
    void _enabledIdsChanged();
    void _vehicleRemoved(Vehicle *vehicle);
    Joystick *_joystickByInstanceId(int instanceId) const;
    Vehicle *_activeVehicle() const;
    static QList<int> _parseIds(const QString &ids);

    // The settings manager can be replaced while this manager lives: it goes when the application
    // announces its end, and the window tests start a fresh one for each case.
    QPointer<JoystickManagerSettings> _joystickManagerSettings;
    std::atomic<Joystick *> _activeJoystick{nullptr};
    QMap<QString, Joystick *> _joysticksByName;
    QTimer _sdlEventPumpTimer;
    bool _sdlStarted = false;

    // What the polling threads read: the active vehicle as one word and a copy of the enable
    // list, both kept by the main thread.
    std::atomic<Vehicle *> _pollingActiveVehicle{nullptr};
    mutable QMutex _enabledIdsMutex;
    QList<int> _enabledIds;
};
