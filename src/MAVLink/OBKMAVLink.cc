/*
 * Turns MAVLink numbers (component ids, vehicle types, sensor bits, command results, file transfer
 * codes) into text, and sorts vehicle types and autopilots into coarser classes. The lookups are
 * independent of each other and change no state: each reads a constant table or switches on its
 * argument, with a fallback for values it doesn't list. Table texts marked with QT_TRANSLATE_NOOP
 * stay in the source language until a lookup translates them, so the context string at the mark
 * and at the translate call must be the same. The class reaches QML as a singleton that is
 * registered at application startup.
 */
#include "OBKMAVLink.h"

#include "MAVLink/MAVLinkCodec.h"
#include "mavlink_enums.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include <iterator>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(OBKMAVLinkLog, "MAVLink.OBKMAVLink")

namespace OBKMAVLinkTables {

// The table is filled by the lambda on the first call and kept for the rest of the run, so the
// returned reference stays usable and later calls cost one hash lookup. C++ guarantees that
// concurrent first calls build it once.
const QHash<uint8_t, QString> &componentNames()
{
    static const QHash<uint8_t, QString> names = [] {
        QHash<uint8_t, QString> table{
            {1, QStringLiteral("Autopilot")},
            {191, QStringLiteral("Onboard Computer")},
            {154, QStringLiteral("Gimbal1")},
            {156, QStringLiteral("ADSB")},
            {157, QStringLiteral("OSD")},
            {160, QStringLiteral("FLARM")},
            {220, QStringLiteral("GPS1")},
            {221, QStringLiteral("GPS2")},
        };
        // Ids 100 to 105 become Camera1 to Camera6: the number shown is one above the offset, so
        // id 102 is Camera3.
        for (int i = 0; i < 6; ++i) {
            table.insert(static_cast<uint8_t>(100 + i), QStringLiteral("Camera%1").arg(i + 1));
        }
        // Covers ids 140 to 153 and stops right below 154, which is Gimbal1. Insert replaces an
        // existing key, so one more pass would turn Gimbal1 into Servo15.
        for (int i = 0; i < 14; ++i) {
            table.insert(static_cast<uint8_t>(140 + i), QStringLiteral("Servo%1").arg(i + 1));
        }
        // Numbering starts at 2 because Gimbal1 sits apart at id 154: id 171 is Gimbal2 and id 175
        // is Gimbal6.
        for (int i = 0; i < 5; ++i) {
            table.insert(static_cast<uint8_t>(171 + i), QStringLiteral("Gimbal%1").arg(i + 2));
        }
        for (int i = 0; i < 3; ++i) {
            table.insert(static_cast<uint8_t>(200 + i), QStringLiteral("IMU%1").arg(i + 1));
        }
        return table;
    }();
    return names;
}

// One row per MAV_SYS_STATUS_SENSOR bit, bit 0 first.
const char *const sensorNames[] = {
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Gyro"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Accelerometer"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Magnetometer"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Absolute pressure"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Differential pressure"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "GPS"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Optical flow"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Computer vision position"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Laser based position"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "External ground truth"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Angular rate control"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Attitude stabilization"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Yaw position"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Z/altitude control"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "X/Y position control"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Motor outputs / control"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "RC receiver"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Gyro 2"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Accelerometer 2"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Magnetometer 2"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "GeoFence"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "AHRS"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Terrain"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Motors reversed"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Logging"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Battery"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Proximity"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Satellite Communication"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Pre-Arm Check"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Avoidance/collision prevention"),
    QT_TRANSLATE_NOOP("MAVLink SYS_STATUS_SENSOR value", "Propulsion"),
};

// The number is stored beside the name because the values have a gap, from 27 to 45, so a row's
// position can't stand in for its type.
struct MavTypeName {
    int type;
    const char *name;
};

// Each text is also the key under which its translation is found. Rewording one, even its capitals
// or final period, makes the lookup show the source text until the translation files are updated
// to match.
const MavTypeName mavTypeNames[] = {
    {0, QT_TRANSLATE_NOOP("MAV_TYPE", "Generic micro air vehicle")},
    {1, QT_TRANSLATE_NOOP("MAV_TYPE", "Fixed wing aircraft")},
    {2, QT_TRANSLATE_NOOP("MAV_TYPE", "Quadrotor")},
    {3, QT_TRANSLATE_NOOP("MAV_TYPE", "Coaxial helicopter")},
    {4, QT_TRANSLATE_NOOP("MAV_TYPE", "Normal helicopter with tail rotor.")},
    {5, QT_TRANSLATE_NOOP("MAV_TYPE", "Ground installation")},
    {6, QT_TRANSLATE_NOOP("MAV_TYPE", "Operator control unit / ground control station")},
    {7, QT_TRANSLATE_NOOP("MAV_TYPE", "Airship, controlled")},
    {8, QT_TRANSLATE_NOOP("MAV_TYPE", "Free balloon, uncontrolled")},
    {9, QT_TRANSLATE_NOOP("MAV_TYPE", "Rocket")},
    {10, QT_TRANSLATE_NOOP("MAV_TYPE", "Ground rover")},
    {11, QT_TRANSLATE_NOOP("MAV_TYPE", "Surface vessel, boat, ship")},
    {12, QT_TRANSLATE_NOOP("MAV_TYPE", "Submarine")},
    {13, QT_TRANSLATE_NOOP("MAV_TYPE", "Hexarotor")},
    {14, QT_TRANSLATE_NOOP("MAV_TYPE", "Octorotor")},
    {15, QT_TRANSLATE_NOOP("MAV_TYPE", "trirotor")},
    {16, QT_TRANSLATE_NOOP("MAV_TYPE", "Flapping wing")},
    {17, QT_TRANSLATE_NOOP("MAV_TYPE", "Kite")},
    {18, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard companion controller")},
    {19, QT_TRANSLATE_NOOP("MAV_TYPE", "Two-rotor VTOL using control surfaces in vertical operation in addition. Tailsitter")},
    {20, QT_TRANSLATE_NOOP("MAV_TYPE", "Quad-rotor VTOL using a V-shaped quad config in vertical operation. Tailsitter")},
    {21, QT_TRANSLATE_NOOP("MAV_TYPE", "Tiltrotor VTOL")},
    {22, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Fixedrotor")},
    {23, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Tailsitter")},
    {24, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL Tiltwing")},
    {25, QT_TRANSLATE_NOOP("MAV_TYPE", "VTOL reserved 5")},
    {26, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard gimbal")},
    {27, QT_TRANSLATE_NOOP("MAV_TYPE", "Onboard ADSB peripheral")},
    {45, QT_TRANSLATE_NOOP("MAV_TYPE", "Spacecraft, orbiter")},
};

} // namespace OBKMAVLinkTables

// Registering the types under these names lets queued signal connections copy them between
// threads. It happens when an object is constructed, and doing it again for a further object is
// harmless, since Qt returns the id it already has.
OBKMAVLink::OBKMAVLink(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<mavlink_message_t>("mavlink_message_t");
    qRegisterMetaType<GRIPPER_ACTIONS>("GRIPPER_ACTIONS");
}

// VehicleClassAirship and VehicleClassSpacecraft are not in the list although vehicleClass() can
// return them, so a loop over this list does not meet every possible result of that method.
QList<OBKMAVLink::VehicleClass_t> OBKMAVLink::allVehicleClasses()
{
    static const QList<VehicleClass_t> classes{VehicleClassFixedWing, VehicleClassRoverBoat, VehicleClassSub,
                                               VehicleClassMultiRotor, VehicleClassVTOL, VehicleClassGeneric};
    return classes;
}

// Reduces any autopilot number to one of three values: PX4 and ArduPilot keep their own, the rest
// become MAV_AUTOPILOT_GENERIC. The conditional operator binds more loosely than ||, so both
// comparisons together form its condition.
int OBKMAVLink::firmwareClass(int autopilot)
{
    return autopilot == MAV_AUTOPILOT_PX4 || autopilot == MAV_AUTOPILOT_ARDUPILOTMEGA ? autopilot : MAV_AUTOPILOT_GENERIC;
}

// Several vehicle types share one class through the grouped case labels. A type without a label,
// such as a ground station or a gimbal, becomes VehicleClassGeneric, so the result alone doesn't
// tell an unlisted type from a generic vehicle.
OBKMAVLink::VehicleClass_t OBKMAVLink::vehicleClass(int mavType)
{
    switch (mavType) {
    case MAV_TYPE_FIXED_WING:
        return VehicleClassFixedWing;
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_COAXIAL:
    case MAV_TYPE_HELICOPTER:
    case MAV_TYPE_HEXAROTOR:
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_TRICOPTER:
        return VehicleClassMultiRotor;
    case MAV_TYPE_AIRSHIP:
        return VehicleClassAirship;
    case MAV_TYPE_GROUND_ROVER:
    case MAV_TYPE_SURFACE_BOAT:
        return VehicleClassRoverBoat;
    case MAV_TYPE_SUBMARINE:
        return VehicleClassSub;
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
    case MAV_TYPE_VTOL_TILTROTOR:
    case MAV_TYPE_VTOL_FIXEDROTOR:
    case MAV_TYPE_VTOL_TAILSITTER:
    case MAV_TYPE_VTOL_TILTWING:
    case MAV_TYPE_VTOL_RESERVED5:
        return VehicleClassVTOL;
    case MAV_TYPE_SPACECRAFT_ORBITER:
        return VehicleClassSpacecraft;
    default:
        return VehicleClassGeneric;
    }
}

// These names are not translated, so they read the same in every language. "Unknown" is kept for
// values outside the listed classes and differs from "Generic", which is a class of its own.
QString OBKMAVLink::vehicleClassToString(VehicleClass_t vehicleClass)
{
    switch (vehicleClass) {
    case VehicleClassGeneric:
        return QStringLiteral("Generic");
    case VehicleClassFixedWing:
        return QStringLiteral("FixedWing");
    case VehicleClassMultiRotor:
        return QStringLiteral("MultiRotor");
    case VehicleClassAirship:
        return QStringLiteral("Airship");
    case VehicleClassRoverBoat:
        return QStringLiteral("RoverBoat");
    case VehicleClassSub:
        return QStringLiteral("Sub");
    case VehicleClassVTOL:
        return QStringLiteral("VTOL");
    case VehicleClassSpacecraft:
        return QStringLiteral("Spacecraft");
    default:
        return QStringLiteral("Unknown");
    }
}

// Gives the enum's own spelling, untranslated. An unlisted result keeps its number, so 200 becomes
// "MAV_RESULT unknown 200" and can still be identified.
QString OBKMAVLink::mavResultToString(uint8_t result)
{
    switch (result) {
    case MAV_RESULT_ACCEPTED:
        return QStringLiteral("MAV_RESULT_ACCEPTED");
    case MAV_RESULT_TEMPORARILY_REJECTED:
        return QStringLiteral("MAV_RESULT_TEMPORARILY_REJECTED");
    case MAV_RESULT_DENIED:
        return QStringLiteral("MAV_RESULT_DENIED");
    case MAV_RESULT_UNSUPPORTED:
        return QStringLiteral("MAV_RESULT_UNSUPPORTED");
    case MAV_RESULT_FAILED:
        return QStringLiteral("MAV_RESULT_FAILED");
    case MAV_RESULT_IN_PROGRESS:
        return QStringLiteral("MAV_RESULT_IN_PROGRESS");
    default:
        return QStringLiteral("MAV_RESULT unknown %1").arg(result);
    }
}

// Expects a mask with exactly one bit set and returns the translated name from the row with that
// bit's number. For 0x20 the loop stops at bit 5, since 1 << 5 is 32, and returns "GPS". The test
// is for equality, so zero or a mask with two bits matches no row; a caller holding a whole status
// word has to split it into bits first.
QString OBKMAVLink::mavSysStatusSensorToString(uint32_t sensor)
{
    // Taken from the array, so a new row is searched without a change here. The 31 rows reach bit
    // 30, which leaves bit 31 unknown; the table can't grow past 32 rows, because a shift by 32 is
    // undefined for a 32-bit value.
    const int count = int(sizeof(OBKMAVLinkTables::sensorNames) / sizeof(OBKMAVLinkTables::sensorNames[0]));
    for (int bit = 0; bit < count; ++bit) {
        if (sensor == (1u << bit)) {
            return QCoreApplication::translate("MAVLink SYS_STATUS_SENSOR value", OBKMAVLinkTables::sensorNames[bit]);
        }
    }
    qCWarning(OBKMAVLinkLog) << "OBKMAVLink::mavSysStatusSensorToString: Unknown sensor" << sensor;
    return QCoreApplication::translate("MAVLink unknown SYS_STATUS_SENSOR value", "Unknown sensor");
}

// Searches the rows in order and translates the first match. A number in the gap, such as 30, gets
// the fixed text MAV_TYPE_UNKNOWN, which is not translated.
QString OBKMAVLink::mavTypeToString(int mavType)
{
    for (const auto &entry : OBKMAVLinkTables::mavTypeNames) {
        if (entry.type == mavType) {
            return QCoreApplication::translate("MAV_TYPE", entry.name);
        }
    }
    return QStringLiteral("MAV_TYPE_UNKNOWN");
}

// Any other type, an official release among them, gives a null string, so a caller can append the
// result to a version number without a test.
QString OBKMAVLink::firmwareVersionTypeToString(int firmwareVersionType)
{
    switch (firmwareVersionType) {
    case FIRMWARE_VERSION_TYPE_DEV:
        return QStringLiteral("dev");
    case FIRMWARE_VERSION_TYPE_ALPHA:
        return QStringLiteral("alpha");
    case FIRMWARE_VERSION_TYPE_BETA:
        return QStringLiteral("beta");
    case FIRMWARE_VERSION_TYPE_RC:
        return QStringLiteral("rc");
    default:
        return QString();
    }
}

// Returns -1 when no count is known for the type, which includes fixed wings and coaxial
// helicopters, so check the sign before using the result as a size or loop bound. The frame type
// is read for submarines only and ignored for the rest.
int OBKMAVLink::motorCount(int mavType, uint8_t frameType)
{
    switch (mavType) {
    case MAV_TYPE_HELICOPTER:
        return 1;
    case MAV_TYPE_VTOL_TAILSITTER_DUOROTOR:
        return 2;
    case MAV_TYPE_TRICOPTER:
        return 3;
    case MAV_TYPE_QUADROTOR:
    case MAV_TYPE_VTOL_TAILSITTER_QUADROTOR:
        return 4;
    case MAV_TYPE_HEXAROTOR:
        return 6;
    case MAV_TYPE_OCTOROTOR:
    case MAV_TYPE_SPACECRAFT_ORBITER:
        return 8;
    case MAV_TYPE_SUBMARINE:
        // The submarine's frame decides its thruster count.
        switch (frameType) {
        // The counts follow no formula, so each frame needs its own label: frame 4 has 3
        // thrusters, frame 5 has 4 and frame 6 has 5. A frame above 7 gives -1, like an unlisted
        // vehicle type.
        case 0:
        case 1:
            return 6;
        case 2:
        case 3:
            return 8;
        case 4:
            return 3;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
            return 8;
        default:
            return -1;
        }
    default:
        return -1;
    }
}

// The id is always shown beside the name, which keeps components without a table entry apart: 1
// gives "Autopilot (1)" and 50 gives "Unknown (50)".
QString OBKMAVLink::compIdToString(uint8_t compId)
{
    const QString name = OBKMAVLinkTables::componentNames().value(compId, QStringLiteral("Unknown"));
    return QStringLiteral("%1 (%2)").arg(name).arg(compId);
}

// QML reaches the calibration types through the singleton "MAVLink" of the module "OBK".
static void obkRegisterOBKMAVLinkQmlTypes()
{
    // The function passed here is called when a QML engine first needs the singleton. The engine
    // takes ownership of the object and deletes it, which is why a new one is returned instead of
    // a shared or static one.
    qmlRegisterSingletonType<OBKMAVLink>("OBK", 1, 0, "MAVLink",
                                         [](QQmlEngine *, QJSEngine *) -> QObject * { return new OBKMAVLink; });
}
// Qt runs the function while the QCoreApplication object is being constructed, so the type is
// registered before the application goes on to load any QML that imports it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterOBKMAVLinkQmlTypes)

QString OBKMAVLink::ftpOpcodeToString(uint8_t opcode)
{
    // The position in the array is the opcode, so the order must not change and a new name can
    // only go at the end: opcode 5 is "Read File" and 16, the last, is "List Directory With Time".
    static const char *const names[] = {
        "None", "Terminate Session", "Reset Sessions", "List Directory", "Open File RO", "Read File",
        "Create File", "Write File", "Remove File", "Create Directory", "Remove Directory", "Open File WO",
        "Truncate File", "Rename", "Calc File CRC32", "Burst Read File", "List Directory With Time",
    };
    // The opcode is unsigned, so this one test keeps the index inside the array. Values from 17 up
    // go on to the two reply codes below, and what is left is unknown.
    if (opcode < std::size(names)) {
        return QString::fromLatin1(names[opcode]);
    }
    if (opcode == 128) {
        return QStringLiteral("Ack");
    }
    if (opcode == 129) {
        return QStringLiteral("Nak");
    }
    return QStringLiteral("Unknown OpCode");
}

// The texts are phrases without a capital or final period, so they can be placed inside a longer
// message. Numbers with no label of their own keep their value in the default text.
QString OBKMAVLink::ftpErrorToString(uint8_t error)
{
    switch (error) {
    case 0:
        return QCoreApplication::translate("MavlinkFTP", "no error");
    case 1:
        return QCoreApplication::translate("MavlinkFTP", "the vehicle refused the request");
    case 3:
        return QCoreApplication::translate("MavlinkFTP", "the vehicle rejected the size of the request");
    case 4:
        return QCoreApplication::translate("MavlinkFTP", "the vehicle closed the file transfer session");
    case 5:
        return QCoreApplication::translate("MavlinkFTP",
                                           "the vehicle has no file transfer session free, try again in a moment");
    case 6:
        return QCoreApplication::translate("MavlinkFTP", "the vehicle reported the end of the file");
    case 7:
        return QCoreApplication::translate("MavlinkFTP", "the vehicle does not support this file transfer command");
    case 8:
        return QCoreApplication::translate("MavlinkFTP", "the file already exists on the vehicle");
    case 9:
        return QCoreApplication::translate("MavlinkFTP", "the file is write protected on the vehicle");
    case 10:
        return QCoreApplication::translate("MavlinkFTP", "the file was not found on the vehicle");
    default:
        // FailErrno (2) has no text of its own: its errno byte is rendered instead.
        return QCoreApplication::translate("MavlinkFTP", "unknown vehicle file transfer error %1").arg(error);
    }
}

// Uses its own table because the numbers come from the vehicle, while the numbering behind the
// host's strerror depends on the platform: 36 and 39, for example, have these meanings on Linux
// but not on macOS.
QString OBKMAVLink::ftpErrnoToString(int errorNumber)
{
    static const struct {
        int number;
        const char *text;
    } texts[] = {
        {1, QT_TRANSLATE_NOOP("MavlinkFTP", "operation not permitted")},
        {2, QT_TRANSLATE_NOOP("MavlinkFTP", "no such file or directory")},
        {5, QT_TRANSLATE_NOOP("MavlinkFTP", "input/output error")},
        {9, QT_TRANSLATE_NOOP("MavlinkFTP", "bad file descriptor")},
        {12, QT_TRANSLATE_NOOP("MavlinkFTP", "out of memory")},
        {13, QT_TRANSLATE_NOOP("MavlinkFTP", "permission denied")},
        {16, QT_TRANSLATE_NOOP("MavlinkFTP", "resource busy")},
        {17, QT_TRANSLATE_NOOP("MavlinkFTP", "file exists")},
        {20, QT_TRANSLATE_NOOP("MavlinkFTP", "not a directory")},
        {21, QT_TRANSLATE_NOOP("MavlinkFTP", "is a directory")},
        {22, QT_TRANSLATE_NOOP("MavlinkFTP", "invalid argument")},
        {23, QT_TRANSLATE_NOOP("MavlinkFTP", "no file handles left on the vehicle")},
        {24, QT_TRANSLATE_NOOP("MavlinkFTP", "too many open files")},
        {27, QT_TRANSLATE_NOOP("MavlinkFTP", "file too large")},
        {28, QT_TRANSLATE_NOOP("MavlinkFTP", "no space left on the device")},
        {30, QT_TRANSLATE_NOOP("MavlinkFTP", "read only file system")},
        {36, QT_TRANSLATE_NOOP("MavlinkFTP", "file name too long")},
        {39, QT_TRANSLATE_NOOP("MavlinkFTP", "directory not empty")},
    };
    for (const auto &entry : texts) {
        if (entry.number == errorNumber) {
            // The frame and the inner text are translated separately, and the numbered markers let
            // a translation change their order. Error 28 gives "errno 28 (no space left on the
            // device)".
            return QCoreApplication::translate("MavlinkFTP", "errno %1 (%2)")
                .arg(errorNumber)
                .arg(QCoreApplication::translate("MavlinkFTP", entry.text));
        }
    }
    // A number without a row is still reported, so 3 gives "errno 3".
    return QCoreApplication::translate("MavlinkFTP", "errno %1").arg(errorNumber);
}
