/*
 * Runs the Septentrio driver through configuration, block decoding, survey-in reports, RTCM output
 * and reset without a real receiver. FakeReceiverPort sits behind the driver's callback: it
 * records what the driver writes, answers through its reply function, and supplies the bytes a
 * case puts in toDriver when receive() is called. The helpers at the top build those bytes with a
 * matching length and CRC. The configuration cases make their own port and driver; the decoding
 * rows share the pair set up in initTestCase(), so their results land in the same _gps and
 * _satellites.
 */
#include "FakeReceiverPort.h"
#include "GPS/RTCMTestFrames.h"
#include "common/OBKTestMain.h"

#include "GPS/Driver/GPSDriverSBF.h"

#include <QtCore/QtEndian>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {

// An SBF block with its number, length and CRC-16 over everything from the ID on.
QByteArray sbfBlock(uint16_t number, QByteArray body)
{
    // The header takes 8 bytes: sync at 0, CRC at 2, number at 4, length at 6. Adding it first
    // makes body.size() the total length the block has to state: an 88-byte body goes out with
    // length 96.
    body.prepend(QByteArray(8, '\0'));
    body[0] = 0x24;
    body[1] = 0x40;
    qToLittleEndian<uint16_t>(number, body.data() + 4);
    qToLittleEndian<uint16_t>(uint16_t(body.size()), body.data() + 6);
    // Polynomial 0x1021, start value 0, highest bit first. The sum skips the sync bytes and its
    // own field but covers number and length, so both must be written before this loop.
    uint16_t crc = 0;
    for (qsizetype i = 4; i < body.size(); ++i) {
        crc = uint16_t(crc ^ (uint8_t(body.at(i)) << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = uint16_t((crc << 1) ^ ((crc & 0x8000) ? 0x1021 : 0));
        }
    }
    qToLittleEndian<uint16_t>(crc, body.data() + 2);
    return body;
}

// PVTGeodetic; offsets below are from the block's start, so the body starts at 8.
QByteArray pvtBlock(uint8_t mode, double latitudeRad, uint8_t satellites = 12)
{
    QByteArray body(88, '\0');
    // Takes an offset from the block's start and subtracts the header that sbfBlock() adds later:
    // the latitude at 16 goes to body index 8. With 88 bytes of body, a field has to end by block
    // offset 96.
    const auto at = [&body](int blockOffset) { return body.data() + blockOffset - 8; };
    qToLittleEndian<uint32_t>(345600500, at(8));
    qToLittleEndian<uint16_t>(2400, at(12));
    body[14 - 8] = char(mode);
    qToLittleEndian<double>(latitudeRad, at(16));
    qToLittleEndian<double>(0.15, at(24));
    // Height 500 m above the ellipsoid and, below, a geoid undulation of 48 m: the driver has to
    // report 500 - 48 = 452 m above mean sea level.
    qToLittleEndian<double>(500.0, at(32));
    qToLittleEndian<float>(48.0f, at(40));
    body[74 - 8] = char(satellites);
    qToLittleEndian<uint16_t>(100, at(90));
    qToLittleEndian<uint16_t>(300, at(92));
    return sbfBlock(4007, body);
}

QByteArray dop()
{
    // Offsets here count from the body, not from the block as in pvtBlock(): body offset 12 is
    // block offset 20. The values are hundredths, so 120 is read back as an hdop of 1.2.
    QByteArray body(16, '\0');
    qToLittleEndian<uint16_t>(120, body.data() + 12);
    qToLittleEndian<uint16_t>(180, body.data() + 14);
    return sbfBlock(4001, body);
}

QByteArray velCovGeodetic()
{
    // Three different values, so that the expected speed accuracy of 0.7 tells which one was
    // taken: the middle field, which is also the largest.
    QByteArray body(40, '\0');
    qToLittleEndian<float>(0.5f, body.data() + 8);
    qToLittleEndian<float>(0.7f, body.data() + 12);
    qToLittleEndian<float>(0.2f, body.data() + 16);
    return sbfBlock(5908, body);
}

} // namespace

// The Septentrio driver against an in-process receiver that accepts every command, unless a case
// says otherwise. A command's wait ends once the receiver has echoed it and shown its prompt again;
// a reply without that echo is waited for a second.
class GPSDriverSBFTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void configuresOnThePromptsPort_data();
    void configuresOnThePromptsPort();
    void pvtGeodetic_data();
    void pvtGeodetic();
    void replyWithoutEcho_data();
    void replyWithoutEcho();

private:
    static void acceptCommands(FakeReceiverPort &port, const QByteArray &prompt);

    // The driver is given pointers to the port and to both records. Members are destroyed in
    // reverse order, so declaring these before _positionDriver keeps them alive until the driver
    // is gone.
    FakeReceiverPort _port;
    sensor_gps_s _gps{};
    satellite_info_s _satellites{};
    std::unique_ptr<GPSDriverSBF> _positionDriver;
};

void GPSDriverSBFTest::acceptCommands(FakeReceiverPort &port, const QByteArray &prompt)
{
    // The prompt is captured by value because the function stays in the port after this call
    // returns, when the reference parameter may no longer be valid.
    port.reply = [prompt](const QByteArray &command, unsigned) -> QByteArray {
        // A bare line break gets the prompt alone, which tells the driver the name of its port.
        // Any other command is echoed without its newline and then followed by the prompt.
        if (command == "\n\r") {
            return prompt;
        }
        return "$R: " + command.trimmed() + "\r\n" + prompt;
    };
}

// One receiver configured for position output serves the decoding rows.
void GPSDriverSBFTest::initTestCase()
{
    // The replies must be in place before configure() runs, as it waits for them. The COM1 in the
    // commands expected below comes from this prompt.
    acceptCommands(_port, "COM1>");
    _positionDriver = std::make_unique<GPSDriverSBF>(&FakeReceiverPort::callback, &_port, &_gps, &_satellites, 7, 0.0f,
                                                     0.0f);
    unsigned baudrate = 0;
    QCOMPARE(_positionDriver->configure(baudrate, GPSDriverConfig{}), 0);
    QVERIFY(_port.writes.contains("setSBFOutput, Stream1, COM1, PVTGeodetic+VelCovGeodetic+DOP+AttEuler+AttCovEuler, msec100\n"));
    QVERIFY(_port.writes.contains("setReceiverDynamics, high, UAV\n"));
}

void GPSDriverSBFTest::configuresOnThePromptsPort_data()
{
    QTest::addColumn<QByteArray>("prompt");
    QTest::addColumn<bool>("comSettings");

    // The prompt decides both the port name in the commands and whether a baud rate is set; a USB
    // port has none to set.
    QTest::newRow("USB1: no setCOMSettings") << QByteArray("USB1>") << false;
    QTest::newRow("COM2: setCOMSettings") << QByteArray("COM2>") << true;
}

// As a base station: survey-in set up on the prompt's port; a PVTGeodetic reports a position
// only once DOP and VelCovGeodetic have arrived.
void GPSDriverSBFTest::configuresOnThePromptsPort()
{
    QFETCH(QByteArray, prompt);
    QFETCH(bool, comSettings);
    const QByteArray portName = prompt.left(4);
    FakeReceiverPort port;
    acceptCommands(port, prompt);
    sensor_gps_s gps{};
    satellite_info_s satellites{};
    GPSDriverSBF driver(&FakeReceiverPort::callback, &port, &gps, &satellites, 7, 5.0f, 0.0f);
    // configure() takes the rate by reference and writes back the one it settled on: 0 goes in,
    // 115200 comes out, and no other rate is set on the port.
    unsigned baudrate = 0;
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    QCOMPARE(driver.configure(baudrate, config), 0);
    QCOMPARE(baudrate, 115200u);
    QCOMPARE(port.baudrates, QList<unsigned>{115200});
    QCOMPARE(port.written.contains("setCOMSettings"), comSettings);
    if (comSettings) {
        QVERIFY(port.writes.contains("setCOMSettings, " + portName + ", baud115200\n"));
    }
    QVERIFY(port.writes.contains("setSBFOutput, Stream1, " + portName + ", none, off\n"));
    QVERIFY(port.writes.contains("setPVTMode, Static, All, auto\n"));
    QCOMPARE(port.writes.last(), QByteArray("setSBFOutput, Stream1, USB1, +PVTGeodetic, msec500\n"));
    QVERIFY(!port.written.contains("setAttitudeOffset"));

    // A PVTGeodetic alone yields a survey-in report but no position. The result of receive() adds
    // up flags: 6 here, and 7 once DOP and VelCovGeodetic precede the same block, the added 1
    // being the position.
    port.toDriver = pvtBlock(4, 0.8);
    QCOMPARE(driver.receive(100), 6);
    QCOMPARE(int(port.surveyIn.last().flags), 0x03);
    QCOMPARE(port.surveyIn.last().meanAccuracyMm, 20u);
    port.toDriver = dop() + velCovGeodetic() + pvtBlock(4, 0.8);
    QCOMPARE(driver.receive(100), 7);
    QCOMPARE(gps.hdop, 1.2f);
    QCOMPARE(gps.speed_accuracy_m_s, 0.7f);

    // An RTCM frame arriving on the same input must reach rtcmFrames byte for byte; it alone makes
    // the result 4.
    const QByteArray frame = RTCMTestFrames::frame(1005, 19);
    port.toDriver = frame;
    QCOMPARE(driver.receive(100), 4);
    QCOMPARE(port.rtcmFrames, QList<QByteArray>{frame});

    // The refused restart type must be turned down before anything is sent, so the number of
    // writes is noted first and compared after the call.
    const auto written = port.writes.size();
    QCOMPARE(driver.reset(GPSRestartType(4)), -2);
    QCOMPARE(port.writes.size(), written);
    QCOMPARE(driver.reset(GPSRestartType::warm), 0);
    QCOMPARE(port.writes.last(), QByteArray("SSSSSSSSSS\nExeResetReceiver, soft, PVTData\n"));
}

void GPSDriverSBFTest::pvtGeodetic_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("fixType");
    QTest::addColumn<int>("satellitesUsed");

    QTest::newRow("mode 4: RTK fixed") << pvtBlock(4, 0.8) << 6 << 12;
    QTest::newRow("mode 5: RTK float") << pvtBlock(5, 0.8) << 5 << 12;
    QTest::newRow("mode 0: no position") << pvtBlock(0, 0.8) << 1 << 12;
    // -2e10 is SBF's do-not-use value for floating-point fields. It outranks the mode: mode 1
    // gives fix type 3 in the next row, but 0 here.
    QTest::newRow("do-not-use latitude") << pvtBlock(1, -2e10) << 0 << 12;
    QTest::newRow("NrSV 255: none used") << pvtBlock(1, 0.8, 255) << 3 << 0;
}

void GPSDriverSBFTest::pvtGeodetic()
{
    QFETCH(QByteArray, block);
    QFETCH(int, fixType);
    QFETCH(int, satellitesUsed);
    // No row sends 77 satellites, so this value shows afterwards whether the driver wrote the
    // record or left it alone.
    _satellites.count = 77;
    _port.toDriver = block;
    (void)_positionDriver->receive(50);
    QCOMPARE(int(_gps.fix_type), fixType);
    QCOMPARE(int(_gps.satellites_used), satellitesUsed);
    // NrSV 255 leaves the satellite record alone.
    QCOMPARE(int(_satellites.count), satellitesUsed == 0 ? 77 : satellitesUsed);
    // Fix type 1 is checked as well, so a block without a position solution still has its latitude
    // stored: 0.8 rad is about 45.84 degrees. Just the do-not-use row has no latitude to compare.
    if (fixType != 0) {
        QCOMPARE(_gps.latitude_deg, 0.8 * 180 / M_PI);
        QCOMPARE(_gps.altitude_msl_m, 452.0);
        QVERIFY(_gps.utc_time_us > 0);
    }
}

void GPSDriverSBFTest::replyWithoutEcho_data()
{
    QTest::addColumn<QByteArray>("answered");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("result");

    // Every later command is answered at once: an early end of the wait would take their replies
    // for this one's.
    QTest::newRow("refused: the configuration fails")
        << QByteArray("setSBFOutput, Stream1, COM1, none, off\n")
        << QByteArray("$R? setSBFOutput, Stream1, COM1, none, off: Invalid command!\r\nCOM1>") << -1;
    // The reply names the command by its short form, so the echo is missing, yet "$R:" still means
    // success and configure() must carry on to 0.
    QTest::newRow("accepted in other words: still accepted")
        << QByteArray("setSBFOutput, Stream1, COM1, PVTGeodetic+VelCovGeodetic+DOP+AttEuler+AttCovEuler, msec100\n")
        << QByteArray("$R: sso, Stream1, COM1, PVTGeodetic+VelCovGeodetic+DOP+AttEuler+AttCovEuler, msec100\r\nCOM1>")
        << 0;
}

void GPSDriverSBFTest::replyWithoutEcho()
{
    QFETCH(QByteArray, answered);
    QFETCH(QByteArray, reply);
    QFETCH(int, result);
    FakeReceiverPort port;
    port.reply = [answered, reply](const QByteArray &command, unsigned) -> QByteArray {
        if (command == "\n\r") {
            return "COM1>";
        }
        return command == answered ? reply : "$R: " + command.trimmed() + "\r\nCOM1>";
    };
    sensor_gps_s gps{};
    satellite_info_s satellites{};
    GPSDriverSBF driver(&FakeReceiverPort::callback, &port, &gps, &satellites, 7, 0.0f, 0.0f);
    unsigned baudrate = 0;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), result);
    // Shows that the row's reply was really used. If the driver worded the command differently,
    // nothing would equal answered, all commands would be accepted, and the row expecting 0 would
    // pass without testing its case.
    QVERIFY(port.writes.contains(answered));
}

OBK_REGISTER_TEST(GPSDriverSBFTest);
#include "GPSDriverSBFTest.moc"
