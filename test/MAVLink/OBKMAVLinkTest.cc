/*
 * Feeds numbers into the static lookups of OBKMAVLink and compares the classes, texts and counts
 * that come back. Seven of the tests come in pairs: a function ending in _data fills a table, and
 * Qt Test runs the function of the same name once per row. The first two tests look instead at
 * what Qt's type system and QML know of the class. Most rows use bare numbers, so a changed enum
 * value shows up as a failure instead of moving along with the test.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/OBKMAVLink.h"
#include "mavlink_enums.h"

#include <QtCore/QMetaType>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QTest>

// The program's MAVLink vocabulary: vehicle classes, names of types, results, sensors,
// firmware versions and components, and motor counts.
class OBKMAVLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void registersMessageTypes();
    void calibrationTypesReachQml();
    void vehicleClass_data();
    void vehicleClass();
    void allVehicleClassesInOrder();
    void mavResultToString_data();
    void mavResultToString();
    void mavSysStatusSensorToString_data();
    void mavSysStatusSensorToString();
    void mavTypeToString_data();
    void mavTypeToString();
    void firmwareVersionTypeToString_data();
    void firmwareVersionTypeToString();
    void motorCount_data();
    void motorCount();
    void compIdToString_data();
    void compIdToString();
};

void OBKMAVLinkTest::registersMessageTypes()
{
    // QMetaType::fromName finds a type only once it is registered under that name, so the object
    // is constructed before the two lookups.
    OBKMAVLink names;
    QVERIFY(QMetaType::fromName("mavlink_message_t").isValid());
    QVERIFY(QMetaType::fromName("GRIPPER_ACTIONS").isValid());
    // keyToValue gives -1 for a key it does not know, so a renamed key fails here just as a
    // renumbered one does.
    QCOMPARE(QMetaEnum::fromType<OBKMAVLink::CalibrationType>().keyToValue("CalibrationAPMAccelSimple"), 13);
}

void OBKMAVLinkTest::calibrationTypesReachQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport OBK 1.0\nQtObject { property int type: MAVLink.CalibrationMag }", QUrl());
    // create() returns null when the QML does not compile, and errorString() then tells why. The
    // object is declared after the engine and the component, so it is destroyed before them.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("type").toInt(), int(OBKMAVLink::CalibrationMag));
}

void OBKMAVLinkTest::vehicleClass_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<QString>("name");
    // A class number is the type number of one member that stands for its group: 15 goes to 2, 11
    // to 10, 19 and 24 to 20. Types that are no vehicle, such as 6 and 26, go to 0.
    QTest::newRow("fixed wing") << 1 << 1 << "FixedWing";
    QTest::newRow("quadrotor") << 2 << 2 << "MultiRotor";
    QTest::newRow("tricopter") << 15 << 2 << "MultiRotor";
    QTest::newRow("airship") << 7 << 7 << "Airship";
    QTest::newRow("surface boat") << 11 << 10 << "RoverBoat";
    QTest::newRow("submarine") << 12 << 12 << "Sub";
    QTest::newRow("tailsitter duo") << 19 << 20 << "VTOL";
    QTest::newRow("tiltwing") << 24 << 20 << "VTOL";
    QTest::newRow("spacecraft") << 45 << 45 << "Spacecraft";
    QTest::newRow("ground station") << 6 << 0 << "Generic";
    QTest::newRow("gimbal") << 26 << 0 << "Generic";
}

void OBKMAVLinkTest::vehicleClass()
{
    QFETCH(int, mavType);
    QFETCH(int, vehicleClass);
    QCOMPARE(OBKMAVLink::vehicleClass(mavType), vehicleClass);
    // Takes the class from the row and not from the call above, so number and name are checked
    // apart.
    QTEST(OBKMAVLink::vehicleClassToString(vehicleClass), "name");
    // 3 is not a class number. It gives Unknown, which is not the same as class 0 with its name
    // Generic.
    QCOMPARE(OBKMAVLink::vehicleClassToString(3), QStringLiteral("Unknown"));
}

void OBKMAVLinkTest::allVehicleClassesInOrder()
{
    // QList compares in order, so this pins the sequence too. Classes 7 and 45, which vehicleClass
    // can return, are not in the list.
    QCOMPARE(OBKMAVLink::allVehicleClasses(), QList<int>({1, 10, 12, 2, 20, 0}));
}

void OBKMAVLinkTest::mavResultToString_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("accepted") << 0 << "MAV_RESULT_ACCEPTED";
    QTest::newRow("in progress") << 5 << "MAV_RESULT_IN_PROGRESS";
    QTest::newRow("unknown") << 6 << "MAV_RESULT unknown 6";
    // 0x104 is 260, and the cast to uint8_t in the test function leaves 260 - 256 = 4, the number
    // of MAV_RESULT_FAILED.
    QTest::newRow("taken as 8 bits") << 0x104 << "MAV_RESULT_FAILED";
}

void OBKMAVLinkTest::mavResultToString()
{
    QFETCH(int, result);
    // QTEST compares with the named column of the current row, so the expected text needs no
    // QFETCH.
    QTEST(OBKMAVLink::mavResultToString(uint8_t(result)), "text");
}

void OBKMAVLinkTest::mavSysStatusSensorToString_data()
{
    QTest::addColumn<uint>("sensor");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warns");
    QTest::newRow("gyro") << uint(MAV_SYS_STATUS_SENSOR_3D_GYRO) << "Gyro" << false;
    QTest::newRow("battery") << uint(MAV_SYS_STATUS_SENSOR_BATTERY) << "Battery" << false;
    QTest::newRow("propulsion") << uint(1u << 30) << "Propulsion" << false;
    QTest::newRow("bit 31") << uint(1u << 31) << "Unknown sensor" << true;
    // The argument has to be exactly one known bit: 3 sets bits 0 and 1 together and matches
    // neither, and 0 has no bit to match.
    QTest::newRow("two bits") << uint(3) << "Unknown sensor" << true;
    QTest::newRow("none") << uint(0) << "Unknown sensor" << true;
}

void OBKMAVLinkTest::mavSysStatusSensorToString()
{
    QFETCH(uint, sensor);
    QFETCH(bool, warns);
    if (warns) {
        // Has to come before the call. Qt Test fails the row if the announced warning does not
        // arrive, and the sensor is part of the text in decimal, so bit 31 reads 2147483648.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("OBKMAVLink::mavSysStatusSensorToString: Unknown sensor %1").arg(sensor)));
    }
    QTEST(OBKMAVLink::mavSysStatusSensorToString(sensor), "text");
}

void OBKMAVLinkTest::mavTypeToString_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QString>("text");
    QTest::newRow("generic") << 0 << "Generic micro air vehicle";
    QTest::newRow("helicopter") << 4 << "Normal helicopter with tail rotor.";
    QTest::newRow("adsb") << 27 << "Onboard ADSB peripheral";
    QTest::newRow("spacecraft") << 45 << "Spacecraft, orbiter";
    // An unlisted number gets a fixed text which, unlike the one for results, leaves the number
    // out.
    QTest::newRow("unlisted") << 28 << "MAV_TYPE_UNKNOWN";
}

void OBKMAVLinkTest::mavTypeToString()
{
    QFETCH(int, mavType);
    QTEST(OBKMAVLink::mavTypeToString(mavType), "text");
}

void OBKMAVLinkTest::firmwareVersionTypeToString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("dev") << 0 << "dev";
    QTest::newRow("alpha") << 64 << "alpha";
    QTest::newRow("beta") << 128 << "beta";
    QTest::newRow("rc") << 192 << "rc";
    QTest::newRow("official") << 255 << "";
}

void OBKMAVLinkTest::firmwareVersionTypeToString()
{
    QFETCH(int, type);
    QTEST(OBKMAVLink::firmwareVersionTypeToString(type), "text");
}

void OBKMAVLinkTest::motorCount_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<int>("frameType");
    QTest::addColumn<int>("motors");
    QTest::newRow("quad") << 2 << 0 << 4;
    QTest::newRow("heli") << 4 << 0 << 1;
    QTest::newRow("hexa") << 13 << 0 << 6;
    QTest::newRow("octo") << 14 << 0 << 8;
    QTest::newRow("tri") << 15 << 0 << 3;
    QTest::newRow("duo tailsitter") << 19 << 0 << 2;
    QTest::newRow("quad tailsitter") << 20 << 0 << 4;
    QTest::newRow("spacecraft") << 45 << 0 << 8;
    // For type 12 the frame type decides the count: frame 4 has 3 motors, frames 3 and 7 have 8. A
    // frame without an entry gives -1, as does type 10, so a caller has to rule out a negative
    // result before using it as a count.
    QTest::newRow("sub frame 1") << 12 << 1 << 6;
    QTest::newRow("sub frame 3") << 12 << 3 << 8;
    QTest::newRow("sub frame 4") << 12 << 4 << 3;
    QTest::newRow("sub frame 6") << 12 << 6 << 5;
    QTest::newRow("sub frame 7") << 12 << 7 << 8;
    QTest::newRow("sub frame 8") << 12 << 8 << -1;
    QTest::newRow("rover") << 10 << 0 << -1;
}

void OBKMAVLinkTest::motorCount()
{
    QFETCH(int, mavType);
    QFETCH(int, frameType);
    QTEST(OBKMAVLink::motorCount(mavType, uint8_t(frameType)), "motors");
}

void OBKMAVLinkTest::compIdToString_data()
{
    QTest::addColumn<int>("compId");
    QTest::addColumn<QString>("text");
    QTest::newRow("autopilot") << 1 << "Autopilot (1)";
    QTest::newRow("camera 6") << 105 << "Camera6 (105)";
    QTest::newRow("servo 14") << 153 << "Servo14 (153)";
    // Gimbal ids are not one run: Gimbal1 is 154, Gimbal2 starts again at 171, and Gimbal6 is 171
    // + 4 = 175. So 155 is not Gimbal2 but unknown.
    QTest::newRow("gimbal 1") << 154 << "Gimbal1 (154)";
    QTest::newRow("gimbal 2") << 171 << "Gimbal2 (171)";
    QTest::newRow("gimbal 6") << 175 << "Gimbal6 (175)";
    QTest::newRow("imu 3") << 202 << "IMU3 (202)";
    QTest::newRow("gps 2") << 221 << "GPS2 (221)";
    QTest::newRow("onboard computer") << 191 << "Onboard Computer (191)";
    QTest::newRow("unknown") << 250 << "Unknown (250)";
    QTest::newRow("between gimbals") << 155 << "Unknown (155)";
}

void OBKMAVLinkTest::compIdToString()
{
    QFETCH(int, compId);
    QTEST(OBKMAVLink::compIdToString(uint8_t(compId)), "text");
}

// A class with Q_OBJECT that is defined in a .cc file needs its moc output included in that same
// file, after the class.
OBK_REGISTER_TEST(OBKMAVLinkTest);
#include "OBKMAVLinkTest.moc"
