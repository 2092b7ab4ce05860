#pragma once

#include "MAVLink/OBKMAVLink.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

class MissionCommandList;
class MissionCommandUIInfo;
class Vehicle;

Q_MOC_INCLUDE("Vehicle/Vehicle.h")

// The mission command metadata of every firmware and vehicle class: one command list per
// file the firmware plug-ins name, merged per class pair on first request, with the
// categories the command picker offers. One per process; QML reaches it as the global
// object's missionCommandTree.
class MissionCommandTree : public QObject
{
    Q_OBJECT

public:
    // Firmware classes: the MAV_AUTOPILOT values of the plug-ins, all others generic.
    typedef int FirmwareClass_t;
    static constexpr FirmwareClass_t FirmwareClassGeneric = 0;
    static constexpr FirmwareClass_t FirmwareClassArduPilot = 3;
    static constexpr FirmwareClass_t FirmwareClassPX4 = 12;

    static MissionCommandTree *instance();
    ~MissionCommandTree() override;

    // The entry merged for the vehicle; vtolMode (FixedWing or MultiRotor) stands in for a
    // VTOL's own class, Generic asks for none. Null for an unknown command.
    MissionCommandUIInfo *getUIInfo(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode, int command);

    Q_INVOKABLE QStringList categoriesForVehicle(Vehicle *vehicle);
    // MissionCommandUIInfo objects in id order.
    Q_INVOKABLE QVariantList getCommandsForCategory(Vehicle *vehicle, const QString &category,
                                                     bool showFlyThroughCommands);

    // From the base list; "MAV_CMD(<id>)" for an id it lacks.
    QString friendlyName(int command) const;
    QString rawName(int command) const;
    bool isLandCommand(int command) const;
    // The ids of the base list, ascending.
    QList<int> baseCommandIds() const;

    static FirmwareClass_t firmwareClass(int firmwareType);

private:
    MissionCommandTree();

    MissionCommandList *_baseList() const { return _base; }
    // The merged commands of a class pair, null until merged. Looked up in place: the plan asks
    // for an entry many times per item on every recalculation of its flight status.
    const QMap<int, MissionCommandUIInfo *> *_mergedFor(FirmwareClass_t firmwareClass,
                                                         OBKMAVLink::VehicleClass_t vehicleClass) const;
    // The class pair a vehicle's commands are merged for, VTOL substitution applied.
    void _classesOf(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode, FirmwareClass_t &firmwareClass,
                    OBKMAVLink::VehicleClass_t &vehicleClass) const;
    void _buildCommandsForVehicle(Vehicle *vehicle, OBKMAVLink::VehicleClass_t vtolMode);
    void _mergeCommandList(QMap<int, MissionCommandUIInfo *> &merged, const MissionCommandList *list) const;

    QString _allCommandsCategory;
    MissionCommandList *_base = nullptr;
    QMap<FirmwareClass_t, QMap<OBKMAVLink::VehicleClass_t, MissionCommandList *>> _commandLists;
    QMap<FirmwareClass_t, QMap<OBKMAVLink::VehicleClass_t, QMap<int, MissionCommandUIInfo *>>> _mergedCommands;
    QMap<FirmwareClass_t, QMap<OBKMAVLink::VehicleClass_t, QStringList>> _categories;
};
