#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

class Vehicle;

// A vehicle's Remote ID face for the user interface. The Open Drone ID exchange fills these
// properties; until it lands they keep their start values, and the operator can already
// declare an emergency.
class RemoteIDManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool armStatusGoodToArm READ armStatusGoodToArm NOTIFY armStatusGoodToArmChanged)
    Q_PROPERTY(QString armStatusError READ armStatusError NOTIFY armStatusErrorChanged)
    Q_PROPERTY(bool ridDeviceCommsGood READ ridDeviceCommsGood NOTIFY ridDeviceCommsGoodChanged)
    Q_PROPERTY(bool gcsPositionUsable READ gcsPositionUsable NOTIFY gcsPositionUsableChanged)
    Q_PROPERTY(bool vehicleReportsBasicIDMissing READ vehicleReportsBasicIDMissing NOTIFY
                   vehicleReportsBasicIDMissingChanged)
    Q_PROPERTY(bool emergencyDeclared READ emergencyDeclared NOTIFY emergencyDeclaredChanged)

public:
    explicit RemoteIDManager(Vehicle *vehicle);

    bool available() const { return _available; }
    bool armStatusGoodToArm() const { return _armStatusGoodToArm; }
    QString armStatusError() const { return _armStatusError; }
    bool ridDeviceCommsGood() const { return _ridDeviceCommsGood; }
    bool gcsPositionUsable() const { return _gcsPositionUsable; }
    bool vehicleReportsBasicIDMissing() const { return _vehicleReportsBasicIDMissing; }
    bool emergencyDeclared() const { return _emergencyDeclared; }

    // Once the operator has declared or cleared an emergency, every Remote ID cycle sends
    // SELF_ID, whatever the settings say.
    bool selfIDSentEveryCycle() const { return _enforceSendingSelfID; }

    Q_INVOKABLE void setEmergency(bool declare);

signals:
    void availableChanged(bool available);
    void armStatusGoodToArmChanged(bool armStatusGoodToArm);
    void armStatusErrorChanged(const QString &armStatusError);
    void ridDeviceCommsGoodChanged(bool ridDeviceCommsGood);
    void gcsPositionUsableChanged(bool gcsPositionUsable);
    void vehicleReportsBasicIDMissingChanged(bool vehicleReportsBasicIDMissing);
    void emergencyDeclaredChanged(bool emergencyDeclared);

private:
    Vehicle *_vehicle = nullptr;
    bool _available = false;
    bool _armStatusGoodToArm = false;
    QString _armStatusError;
    bool _ridDeviceCommsGood = false;
    bool _gcsPositionUsable = false;
    bool _vehicleReportsBasicIDMissing = false;
    bool _emergencyDeclared = false;
    bool _enforceSendingSelfID = false;
};
