#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

OBK_DECLARE_LOGGING_CATEGORY(OBKMAVLinkLog)

// The program's small MAVLink vocabulary: vehicle classes, texts for MAV_TYPE, MAV_RESULT,
// sensor bits, firmware version types and component ids, motor counts, and the calibration
// types of the setup pages. One object is the QML singleton "MAVLink" (for CalibrationType).
class OBKMAVLink : public QObject
{
    Q_OBJECT

public:
    explicit OBKMAVLink(QObject *parent = nullptr);

    enum CalibrationType {
        CalibrationNone = 0,
        CalibrationRadio,
        CalibrationGyro,
        CalibrationMag,
        CalibrationAccel,
        CalibrationLevel,
        CalibrationEsc,
        CalibrationCopyTrims,
        CalibrationAPMCompassMot,
        CalibrationAPMPressureAirspeed,
        CalibrationAPMPreFlight,
        CalibrationPX4Airspeed,
        CalibrationPX4Pressure,
        CalibrationAPMAccelSimple,
    };
    Q_ENUM(CalibrationType)

    // A representative MAV_TYPE value that stands for a whole class of vehicles.
    typedef int VehicleClass_t;
    static constexpr VehicleClass_t VehicleClassGeneric = 0;
    static constexpr VehicleClass_t VehicleClassFixedWing = 1;
    static constexpr VehicleClass_t VehicleClassMultiRotor = 2;
    static constexpr VehicleClass_t VehicleClassAirship = 7;
    static constexpr VehicleClass_t VehicleClassRoverBoat = 10;
    static constexpr VehicleClass_t VehicleClassSub = 12;
    static constexpr VehicleClass_t VehicleClassVTOL = 20;
    static constexpr VehicleClass_t VehicleClassSpacecraft = 45;

    static QList<VehicleClass_t> allVehicleClasses();
    static VehicleClass_t vehicleClass(int mavType);
    // The firmware a plan is made for: MAV_AUTOPILOT_PX4 or MAV_AUTOPILOT_ARDUPILOTMEGA as they
    // are, any other autopilot MAV_AUTOPILOT_GENERIC.
    static int firmwareClass(int autopilot);
    static QString vehicleClassToString(VehicleClass_t vehicleClass);

    static QString mavResultToString(uint8_t result);
    static QString mavSysStatusSensorToString(uint32_t sensor);
    static QString mavTypeToString(int mavType);
    static QString firmwareVersionTypeToString(int firmwareVersionType);
    static int motorCount(int mavType, uint8_t frameType);
    static QString compIdToString(uint8_t compId);

    // Texts of the file transfer protocol: opcode names for log lines, and the operator's texts
    // for a Nak's error code and for the vehicle's errno.
    static QString ftpOpcodeToString(uint8_t opcode);
    static QString ftpErrorToString(uint8_t error);
    static QString ftpErrnoToString(int errorNumber);
};
