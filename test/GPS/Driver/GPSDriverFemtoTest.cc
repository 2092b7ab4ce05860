/*
 * Checks the Femtomes driver's commands and decoding against a scripted receiver. Helpers build
 * binary logs with a correct CRC, and the tests queue them, or NMEA and RTCM data, after
 * configure() has been answered. The value receive() returns tells what was updated, 1 for a
 * position and 2 for satellite data, and the details land in _gps and _satellites. In base station
 * mode the survey-in state comes back through the port's callback, and its end triggers the RTCM
 * command.
 */
#include "FakeReceiverPort.h"
#include "common/OBKTestMain.h"

#include "GPS/Driver/GPSDriverFemto.h"
#include "GPS/RTCM/RTCMFrameParser.h"
#include "Vehicle/VehicleSetup/Bootloader.h"

#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include <cmath>

namespace {

// A binary log: sync, a 28-byte header with the id and body length, the body, its CRC-32.
QByteArray femtoLog(uint16_t id, const QByteArray &body)
{
    QByteArray frame(28, '\0');
    frame[0] = char(0xAA);
    frame[1] = char(0x44);
    frame[2] = char(0x12);
    frame[3] = 28;
    // The id sits at byte 4 and the body length at byte 8, both little-endian; the other header
    // fields stay zero.
    qToLittleEndian<uint16_t>(id, frame.data() + 4);
    qToLittleEndian<uint16_t>(uint16_t(body.size()), frame.data() + 8);
    frame.append(body);
    // The CRC covers header and body, so it must be computed after both are complete.
    const uint32_t crc = Bootloader::crc32(reinterpret_cast<const uint8_t *>(frame.constData()), frame.size(), 0);
    QByteArray tail(4, '\0');
    qToLittleEndian<uint32_t>(crc, tail.data());
    return frame + tail;
}

QByteArray statusLog(uint32_t announced, int records)
{
    // The announced count is separate from the number of records really present, so a test can
    // make them differ. Records of 8 bytes start at byte 40.
    QByteArray body(40 + 8 * records, '\0');
    qToLittleEndian<uint32_t>(announced, body.data() + 36);
    for (int i = 0; i < records; ++i) {
        // Record 0 gets id 1 and signal strength 30; record 19 gets id 20 and strength 49, the
        // values decodesLogs() looks for.
        body[40 + 8 * i] = char(i + 1);
        body[40 + 8 * i + 2] = char(30 + i);
    }
    return femtoLog(8017, body);
}

QByteArray gpsLog(uint8_t headingType)
{
    QByteArray body(88, '\0');
    // Coordinates are integers in units of 1e-7 degrees, so 473769000 is 47.3769.
    qToLittleEndian<int32_t>(473769000, body.data() + 8);
    qToLittleEndian<int32_t>(85417000, body.data() + 12);
    qToLittleEndian<float>(90.0f, body.data() + 80);
    body[84] = 6;
    body[86] = 14;
    // The heading type decides whether the driver accepts the heading at byte 80: 6 is accepted, 5
    // is not.
    body[87] = char(headingType);
    return femtoLog(8001, body);
}

} // namespace

// The Femtomes driver against an in-process receiver that answers its commands.
class GPSDriverFemtoTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void positionAndRtcmIsRefused();
    void decodesLogs_data();
    void decodesLogs();
    void surveyInEndsOnGgaQuality7();
    void refused20HzKeeps10Hz();

private:
    static void answerCommands(FakeReceiverPort &port);

    sensor_gps_s _gps{};
    satellite_info_s _satellites{};
};

void GPSDriverFemtoTest::init()
{
    _gps = {};
    _satellites = {};
}

void GPSDriverFemtoTest::answerCommands(FakeReceiverPort &port)
{
    port.reply = [](const QByteArray &command, unsigned) -> QByteArray {
        if (command.startsWith("FIX POSITION")) {
            return "FIX OK\r\n";
        }
        // The answer repeats the command's first word, so "LOG UAVSTATUSB 1" gets "<LOG OK".
        // Trimming removes the line end from commands of a single word.
        const QByteArray name = command.split(' ').first().trimmed();
        return "<" + name + " OK\r\n";
    };
}

void GPSDriverFemtoTest::positionAndRtcmIsRefused()
{
    FakeReceiverPort port;
    answerCommands(port);
    GPSDriverFemto driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 0;
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::positionAndRtcm;
    // The mode must be rejected before the port is touched, so neither a command nor a baud rate
    // may be recorded.
    QCOMPARE(driver.configure(baudrate, config), -1);
    QVERIFY(port.written.isEmpty());
    QVERIFY(port.baudrates.isEmpty());
    QCOMPARE(driver.reset(GPSRestartType::hot), -1);
    QVERIFY(port.written.isEmpty());
}

void GPSDriverFemtoTest::decodesLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("result");

    // 25 announced, 21 sent and 20 stored: the log holds one record more than the driver has room
    // for.
    QTest::newRow("UAVSTATUSB announcing 25 satellites stores 20") << statusLog(25, 21) << 2;
    QTest::newRow("UAVGPSB with a valid heading") << gpsLog(6) << 1;
    QTest::newRow("UAVGPSB with heading type 5") << gpsLog(5) << 1;
    QByteArray broken = gpsLog(6);
    // Flips one bit in the body, behind the 28-byte header. Sync, id and length stay intact, so
    // only the CRC can reject the log.
    broken[40] = char(broken[40] ^ 0x01);
    QTest::newRow("bad CRC dropped") << broken << -1;
}

void GPSDriverFemtoTest::decodesLogs()
{
    QFETCH(QByteArray, log);
    QFETCH(int, result);
    FakeReceiverPort port;
    answerCommands(port);
    GPSDriverFemto driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 0;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    QCOMPARE(baudrate, 115200u);
    QVERIFY(port.writes.contains("LOG UAVSTATUSB 1\r\n"));
    // Nine stray bytes come first, so the driver has to skip ahead to the sync bytes.
    port.toDriver = QByteArray("\x01\x02garbage", 9) + log;
    QCOMPARE(driver.receive(50), result);
    if (result == 2) {
        QCOMPARE(int(_satellites.count), 20);
        QCOMPARE(int(_satellites.sv_id[19]), 20);
        QCOMPARE(int(_satellites.cn0[19]), 49);
        QCOMPARE(int(_satellites.used[19]), 1);
    }
    if (result == 1) {
        QCOMPARE(_gps.latitude_deg, 47.3769);
        QCOMPARE(int(_gps.fix_type), 6);
        QCOMPARE(int(_gps.satellites_used), 14);
        // A refused heading is reported as NaN while the rest of the position is still taken over.
        QCOMPARE(std::isnan(_gps.heading_rad), log == gpsLog(5));
    }
}

void GPSDriverFemtoTest::surveyInEndsOnGgaQuality7()
{
    FakeReceiverPort port;
    answerCommands(port);
    GPSDriverFemto driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 0;
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    QCOMPARE(driver.configure(baudrate, config), 0);
    QVERIFY(port.writes.contains("POSAVE ON \r\n"));
    QVERIFY(port.writes.contains("LOG GPGGA 1 \r\n"));
    // configure() itself reports the survey as active, before any sentence has arrived.
    QCOMPARE(port.surveyIn.size(), 1);
    QCOMPARE(int(port.surveyIn.at(0).flags), 0x02);

    port.toDriver = FakeReceiverPort::nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,0000");
    QCOMPARE(driver.receive(50), 2);
    // Quality 1 updates the data but does not end the survey, so RTCM output must still be off.
    QVERIFY(!port.writes.contains("LOG RTCM 1\r\n"));
    port.toDriver = FakeReceiverPort::nmea("GPGGA,123520,4807.038,N,01131.000,E,7,12,0.9,545.4,M,46.9,M,,0000");
    QCOMPARE(driver.receive(50), 2);
    QCOMPARE(port.writes.last(), QByteArray("LOG RTCM 1\r\n"));
    // Quality 7 ends the survey: the flag changes from active to valid and the sentence's position
    // becomes the surveyed one.
    QCOMPARE(int(port.surveyIn.last().flags), 0x01);
    QVERIFY(std::abs(port.surveyIn.last().latitudeDeg - (48 + 7.038 / 60)) < 1e-9);
    QCOMPARE(int(_satellites.count), 12);

    // Once RTCM output is on, quality 7 changes only the satellite count.
    const qsizetype writes = port.writes.size();
    port.toDriver = FakeReceiverPort::nmea("GPGGA,123521,4807.038,N,01131.000,E,7,9,0.9,545.4,M,46.9,M,,0000");
    QCOMPARE(driver.receive(50), 2);
    QCOMPARE(port.writes.size(), writes);
    QCOMPARE(int(_satellites.count), 9);

    // RTCM frames between sentences are passed on whole.
    QByteArray frame("\xD3\x00\x02\x01\x02", 5);
    const uint32_t crc = RTCMFrameParser::crc24q(reinterpret_cast<const uint8_t *>(frame.constData()), int(frame.size()));
    frame.append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    port.toDriver = frame;
    (void)driver.receive(20);
    QCOMPARE(port.rtcmFrames, QList<QByteArray>{frame});
}

void GPSDriverFemtoTest::refused20HzKeeps10Hz()
{
    FakeReceiverPort port;
    port.reply = [](const QByteArray &command, unsigned) -> QByteArray {
        // Only the 0.05 second period, 20 Hz, is refused; every other command succeeds.
        if (command == "LOG UAVGPSB 0.05\r\n") {
            return "<LOG ERROR\r\n";
        }
        return "<" + command.split(' ').first().trimmed() + " OK\r\n";
    };
    GPSDriverFemto driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 0;
    // Must be set up before configure(), which emits the warning; the test also fails if the
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "Femto: command LOG UAVGPSB 0.05 failed,maybe no authorization");
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    // The fallback asks for a period of 0.1 seconds, 10 Hz, and positions must still decode
    // afterwards.
    QVERIFY(port.writes.contains("LOG UAVGPSB 0.1\r\n"));
    port.toDriver = gpsLog(6);
    QCOMPARE(driver.receive(50), 1);
}

OBK_REGISTER_TEST(GPSDriverFemtoTest);
#include "GPSDriverFemtoTest.moc"
