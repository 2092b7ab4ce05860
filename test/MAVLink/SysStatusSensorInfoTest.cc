/*
 * Feeds SYS_STATUS messages built from three bit masks into the sensor list and compares the names
 * and states it gives back. A sensor is listed when its present bit is set; the enabled bit
 * separates disabled from active sensors, and the health bit then separates normal from failing
 * ones. Signal counts show that a message which alters no listed sensor stays silent.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/SysStatusSensorInfo.h"
#include "mavlink_enums.h"
#include "mavlink_msg_sys_status.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The SYS_STATUS sensor lists: present sensors only, unhealthy first, change signal once.
class SysStatusSensorInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void listsInErrorNormalDisabledOrder();
    void sameMasksSignalOnce();
    void unhealthySensorMovesToFront();
    void clearedPresentBitRemovesSensor();
    void bit31ListsAsUnknown();

private:
    static constexpr uint32_t gyro = MAV_SYS_STATUS_SENSOR_3D_GYRO;
    static constexpr uint32_t accel = MAV_SYS_STATUS_SENSOR_3D_ACCEL;
    static constexpr uint32_t gps = MAV_SYS_STATUS_SENSOR_GPS;
    static constexpr uint32_t battery = MAV_SYS_STATUS_SENSOR_BATTERY;

    // Zeroes the message and fills in the three masks, so the tests depend on nothing else in it.
    static mavlink_sys_status_t sysStatus(uint32_t present, uint32_t enabled, uint32_t health)
    {
        mavlink_sys_status_t status{};
        status.onboard_control_sensors_present = present;
        status.onboard_control_sensors_enabled = enabled;
        status.onboard_control_sensors_health = health;
        return status;
    }
};

void SysStatusSensorInfoTest::listsInErrorNormalDisabledOrder()
{
    SysStatusSensorInfo info;
    // gyro disabled, accel healthy, GPS unhealthy, battery healthy; the extension bit is absent.
    info.update(sysStatus(gyro | accel | gps | battery, accel | gps | battery, gyro | accel | battery));
    // GPS is enabled without its health bit, so it leads. Accelerometer and Battery share a state
    // and keep the order of their bits. Gyro comes last: its health bit is set, but a sensor that
    // is not enabled counts as disabled.
    QCOMPARE(info.sensorNames(), QStringList({"GPS", "Accelerometer", "Battery", "Gyro"}));
    QCOMPARE(info.sensorStatus(), QStringList({"Error", "Normal", "Normal", "Disabled"}));
}

void SysStatusSensorInfoTest::sameMasksSignalOnce()
{
    SysStatusSensorInfo info;
    QSignalSpy changed(&info, &SysStatusSensorInfo::sensorInfoChanged);
    info.update(sysStatus(gyro | gps, gyro | gps, gyro));
    info.update(sysStatus(gyro | gps, gyro | gps, gyro));
    QCOMPARE(changed.count(), 1);
    // A health bit of an absent sensor changes nothing.
    info.update(sysStatus(gyro | gps, gyro | gps, gyro | battery));
    QCOMPARE(changed.count(), 1);
}

void SysStatusSensorInfoTest::unhealthySensorMovesToFront()
{
    SysStatusSensorInfo info;
    info.update(sysStatus(gyro | accel | gps, gyro | accel | gps, gyro | accel | gps));
    QCOMPARE(info.sensorNames(), QStringList({"Gyro", "Accelerometer", "GPS"}));
    // Starts after the first update, whose own change would otherwise be counted.
    QSignalSpy changed(&info, &SysStatusSensorInfo::sensorInfoChanged);
    info.update(sysStatus(gyro | accel | gps, gyro | accel | gps, gyro | accel));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(info.sensorNames(), QStringList({"GPS", "Gyro", "Accelerometer"}));
    QCOMPARE(info.sensorStatus(), QStringList({"Error", "Normal", "Normal"}));
}

void SysStatusSensorInfoTest::clearedPresentBitRemovesSensor()
{
    SysStatusSensorInfo info;
    info.update(sysStatus(gyro | gps, gyro | gps, gyro | gps));
    QSignalSpy changed(&info, &SysStatusSensorInfo::sensorInfoChanged);
    // The enabled and health masks still name the GPS; losing the present bit alone must remove
    // it.
    info.update(sysStatus(gyro, gyro | gps, gyro | gps));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(info.sensorNames(), QStringList({"Gyro"}));
    QCOMPARE(info.sensorStatus(), QStringList({"Normal"}));
}

void SysStatusSensorInfoTest::bit31ListsAsUnknown()
{
    SysStatusSensorInfo info;
    // Unsigned on purpose: a signed 1 shifted by 31 would reach the sign bit. The value is
    // 2147483648, the number in the warning.
    info.update(sysStatus(1u << 31, 1u << 31, 1u << 31));
    QTest::ignoreMessage(QtWarningMsg, "OBKMAVLink::mavSysStatusSensorToString: Unknown sensor 2147483648");
    QCOMPARE(info.sensorNames(), QStringList({"Unknown sensor"}));
    // Each ignoreMessage() covers one message. The name is looked up again on every sensorNames()
    // call, so the second call warns again and needs its own line.
    QTest::ignoreMessage(QtWarningMsg, "OBKMAVLink::mavSysStatusSensorToString: Unknown sensor 2147483648");
    QCOMPARE(info.sensorNames().size(), 1);
}

OBK_REGISTER_TEST(SysStatusSensorInfoTest);
#include "SysStatusSensorInfoTest.moc"
