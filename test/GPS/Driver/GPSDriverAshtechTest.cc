/*
 * Runs the Ashtech driver against a scripted receiver and checks what it writes and what it
 * decodes. answerCommands() installs the replies, configure() then has to find the receiver at its
 * current rate, and only after that do the tests queue sentences for receive() to decode. The
 * driver fills _gps and _satellites through the pointers given to its constructor, while survey-in
 * reports arrive through the port's callback. _receiverRate is shared with the reply function,
 * which stays silent whenever the port's rate differs from it.
 */
#include "FakeReceiverPort.h"
#include "common/OBKTestMain.h"

#include "GPS/Driver/GPSDriverAshtech.h"

#include <QtTest/QTest>

#include <cmath>

namespace {

// These three sentences differ only in the quality field after "E", and in the checksum that
// follows from it.
const QByteArray kGgaQuality4 = FakeReceiverPort::nmea("GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,0000");
const QByteArray kGgaQuality5 = FakeReceiverPort::nmea("GPGGA,123519,4807.038,N,01131.000,E,5,08,0.9,545.4,M,46.9,M,,0000");
const QByteArray kGgaQuality1 = FakeReceiverPort::nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,0000");

// Builds a position sentence at the same place as the GGA ones, with the mode as its first field,
// so both kinds can share expected coordinates.
QByteArray pos(int mode)
{
    return FakeReceiverPort::nmea(
        QByteArray("PASHR,POS,%1,12,123519.00,4807.0380,N,01131.0000,E,545.400,,90.0,10.0,0.5,1.2,0.8,1.0,,")
            .replace("%1", QByteArray::number(mode)));
}

} // namespace

// The Ashtech driver against an in-process receiver that answers its commands.
class GPSDriverAshtechTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so a fix type of 0 afterwards means that
    // nothing was decoded.
    void init();
    void foundAtAnotherRateMovesTo115200();
    void decodesPosition_data();
    void decodesPosition();
    void satellitesFromAGsvGroup();
    void antennaSetUpFollowsTheModel_data();
    void antennaSetUpFollowsTheModel();
    void baseStationOnAnMB2_data();
    void baseStationOnAnMB2();

private:
    // A receiver on port B at `rate` until told to move to 115200, with the model `model`.
    void answerCommands(FakeReceiverPort &port, unsigned rate, const QByteArray &model);
    // Decodes until the receiver has nothing more to say.
    static void drain(GPSDriverAshtech &driver);

    sensor_gps_s _gps{};
    satellite_info_s _satellites{};
    // The rate at which the scripted receiver currently listens; a speed command changes it in the
    // middle of a test.
    unsigned _receiverRate = 115200;
};

void GPSDriverAshtechTest::init()
{
    _gps = {};
    _satellites = {};
}

void GPSDriverAshtechTest::answerCommands(FakeReceiverPort &port, unsigned rate, const QByteArray &model)
{
    _receiverRate = rate;
    // The model is captured by value because the function outlives this call; the object is
    // captured so that the receiver's rate can change between commands.
    port.reply = [this, model](const QByteArray &command, unsigned baudrate) -> QByteArray {
        // A wrong rate gets silence, as on a real serial line, which makes the driver try the next
        // one.
        if (baudrate != _receiverRate) {
            return {};
        }
        if (command.startsWith("$PASHQ,PRT")) {
            return FakeReceiverPort::nmea("PASHR,PRT,B,9");
        }
        if (command.startsWith("$PASHQ,RID")) {
            return FakeReceiverPort::nmea("PASHR,RID," + model + ",20,____,ABCD,");
        }
        if (command.startsWith("$PASHS,SPD")) {
            // The receiver moves at once and sends no reply, so the driver gets no further answer
            // until it switches its own rate too.
            _receiverRate = 115200;
            return {};
        }
        if (command.startsWith("$PASHS,POS,AVG")) {
            return FakeReceiverPort::nmea("PASHR,RECEIPT,POS,AVG,STARTED");
        }
        return FakeReceiverPort::nmea("PASHR,ACK");
    };
}

void GPSDriverAshtechTest::drain(GPSDriverAshtech &driver)
{
    // Stops at the first negative result, which means nothing more was decoded; the limit of 100
    // keeps the loop finite in any case.
    for (int i = 0; i < 100 && driver.receive(50) >= 0; ++i) {
    }
}

void GPSDriverAshtechTest::foundAtAnotherRateMovesTo115200()
{
    FakeReceiverPort port;
    answerCommands(port, 38400, "MB1");
    GPSDriverAshtech driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    // Starting from 0 makes the driver search: 9600 gets silence, 38400 gets an answer, and 115200
    // is set after the speed command.
    unsigned baudrate = 0;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    QCOMPARE(baudrate, 115200u);
    QCOMPARE(port.baudrates, (QList<unsigned>{9600, 38400, 115200}));
    QVERIFY(port.writes.contains("$PASHS,SPD,B,9\r\n"));
    // After the move, commands name the port from the receiver's reply.
    QVERIFY(port.writes.contains("$PASHS,OUT,B,ON\r\n"));
    QCOMPARE(driver.portLetter(), 'B');

    // This receiver family cannot be restarted from here.
    const auto written = port.writes.size();
    // The refusal must also leave the port untouched, which the unchanged number of writes shows.
    QCOMPARE(driver.reset(GPSRestartType::cold), -1);
    QCOMPARE(port.writes.size(), written);
}

void GPSDriverAshtechTest::decodesPosition_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("fixType");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");

    // Its checksum is 4A.
    QByteArray lowerCase = FakeReceiverPort::nmea("GPGGA,123522,4807.038,N,01131.000,E,4,08,0.9,545.4,M,46.9,M,,0000");
    // Letter case matters only if the checksum has a letter. The quality 4 sentence above ends in
    // 42, so this one uses another time to get 4A.
    lowerCase.replace("*4A", "*4a");
    // NMEA packs degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, or
    // 48.1173 degrees.
    const double north = 48 + 7.038 / 60;
    const double east = 11 + 31.0 / 60;

    QTest::newRow("GGA quality 4: RTK fixed") << kGgaQuality4 << 6 << north << east;
    QTest::newRow("GGA quality 5: RTK float") << kGgaQuality5 << 5 << north << east;
    QTest::newRow("POS mode 13: RTK fixed") << pos(13) << 6 << north << east;
    QTest::newRow("POS mode 2") << pos(2) << 5 << north << east;
    // Once POS has been seen, the GGA with quality 1 must not lower the fix type from 6.
    QTest::newRow("GGA after POS is ignored") << (pos(13) + kGgaQuality1) << 6 << north << east;
    QTest::newRow("lower-case checksum dropped") << lowerCase << 0 << 0.0 << 0.0;
    // The letters S and W make the values negative: 3351.720 becomes -33.862 and 07015.480 becomes
    // -70.258.
    QTest::newRow("GGA south and west")
        << FakeReceiverPort::nmea("GPGGA,123519,3351.720,S,07015.480,W,4,08,0.9,545.4,M,46.9,M,,0000") << 6
        << -(33 + 51.72 / 60) << -(70 + 15.48 / 60);
}

void GPSDriverAshtechTest::decodesPosition()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, fixType);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    FakeReceiverPort port;
    answerCommands(port, 115200, "MB1");
    GPSDriverAshtech driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    // The receiver answers only at 115200 here, so configure() is given that rate instead of 0.
    unsigned baudrate = 115200;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    // Queued after configure(), so that the driver does not use up the stream while waiting for
    // command replies.
    port.toDriver.append(stream);
    drain(driver);
    QCOMPARE(int(_gps.fix_type), fixType);
    // A dropped sentence leaves no coordinates to compare.
    if (fixType != 0) {
        QVERIFY2(std::abs(_gps.latitude_deg - latitude) < 1e-9, QByteArray::number(_gps.latitude_deg, 'f', 9));
        QVERIFY2(std::abs(_gps.longitude_deg - longitude) < 1e-9, QByteArray::number(_gps.longitude_deg, 'f', 9));
    }
}

void GPSDriverAshtechTest::satellitesFromAGsvGroup()
{
    FakeReceiverPort port;
    answerCommands(port, 115200, "MB1");
    GPSDriverAshtech driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 115200;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    // After the sentence total, sentence number and satellites in view come groups of id,
    // elevation, azimuth and signal strength, four satellites to a sentence; the last one here
    // carries the remaining two.
    port.toDriver = FakeReceiverPort::nmea("GPGSV,3,1,10,01,40,090,45,02,41,180,44,03,42,270,0,04,43,360,42")
                    + FakeReceiverPort::nmea("GPGSV,3,2,10,05,44,090,41,06,45,180,40,07,46,270,39,08,47,360,38")
                    + FakeReceiverPort::nmea("GPGSV,3,3,10,09,48,090,37,10,49,180,36");
    // A single call consumes all three sentences and returns 2, the result for updated satellite
    // data.
    QCOMPARE(driver.receive(50), 2);
    QCOMPARE(int(_satellites.count), 10);
    QCOMPARE(int(_gps.satellites_used), 10);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(int(_satellites.sv_id[i]), i + 1);
        QCOMPARE(int(_satellites.elevation_deg[i]), 40 + i);
    }
    // Satellite 3 was sent with signal strength 0, so it does not count as used.
    QCOMPARE(int(_satellites.used[2]), 0);
    QCOMPARE(int(_satellites.cn0[9]), 36);
    // Azimuth is scaled from 360 degrees to 255 so that it fits a byte: 180 * 255 / 360 is 127.5,
    // stored as 127.
    QCOMPARE(int(_satellites.azimuth[1]), 127);

    // 24 in view: the first 20 are kept.
    QByteArray group;
    for (int sentence = 1; sentence <= 6; ++sentence) {
        QByteArray fields = "GPGSV,6," + QByteArray::number(sentence) + ",24";
        // Sentence 2, for example, carries satellites 5 to 8, so six sentences cover all 24.
        for (int sv = (sentence - 1) * 4 + 1; sv <= sentence * 4; ++sv) {
            fields += "," + QByteArray::number(sv) + ",30,090,40";
        }
        group += FakeReceiverPort::nmea(fields);
    }
    port.toDriver = group;
    QCOMPARE(driver.receive(50), 2);
    QCOMPARE(int(_satellites.count), 20);
    QCOMPARE(int(_satellites.sv_id[19]), 20);

    // Numbers no group has are ignored, however large.
    port.toDriver = FakeReceiverPort::nmea("GPGSV,99999999999,99999999999,99999999999,01,40,99999999999,45");
    // The sentence has a valid checksum but absurd counts; it must yield no result and leave the
    // 20 satellites stored before.
    QCOMPARE(driver.receive(50), -1);
    QCOMPARE(int(_satellites.count), 20);
}

void GPSDriverAshtechTest::antennaSetUpFollowsTheModel_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("dualAntenna");

    QTest::newRow("MB2: dual-antenna heading") << QByteArray("MB2") << true;
    QTest::newRow("MB1: single antenna") << QByteArray("MB1") << false;
}

void GPSDriverAshtechTest::antennaSetUpFollowsTheModel()
{
    QFETCH(QByteArray, model);
    QFETCH(bool, dualAntenna);
    FakeReceiverPort port;
    answerCommands(port, 115200, model);
    GPSDriverAshtech driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    unsigned baudrate = 115200;
    QCOMPARE(driver.configure(baudrate, GPSDriverConfig{}), 0);
    // The two antenna commands exclude each other, and heading output is requested only with two
    // antennas.
    QCOMPARE(port.writes.contains("$PASHS,SNS,DUO,2\r\n"), dualAntenna);
    QCOMPARE(port.writes.contains("$PASHS,SNS,SOL\r\n"), !dualAntenna);
    QCOMPARE(port.writes.contains("$PASHS,NME,HDT,B,ON,0.05\r\n"), dualAntenna);
}

void GPSDriverAshtechTest::baseStationOnAnMB2_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<QByteArray>("receipt");
    // The flags expected in the last survey-in report: 0x01 valid, 0x02 active, 0 neither. A value
    // of -1 stands for no report at all.
    QTest::addColumn<int>("lastFlags");
    QTest::addColumn<bool>("rtcmOutput");

    QTest::newRow("survey-in finished: valid, RTCM on")
        << QByteArray("MB2") << QByteArray("PASHR,RECEIPT,POS,AVG,FINISHED,1,2,4807.03800,N,01131.00000,E,545.400")
        << 0x01 << true;
    QTest::newRow("finished with an error: neither valid nor active")
        << QByteArray("MB2") << QByteArray("PASHR,RECEIPT,POS,AVG,FINISHED,ERR") << 0x00 << false;
    QTest::newRow("not an MB2: no base station") << QByteArray("MB1") << QByteArray() << -1 << false;
}

void GPSDriverAshtechTest::baseStationOnAnMB2()
{
    QFETCH(QByteArray, model);
    QFETCH(QByteArray, receipt);
    QFETCH(int, lastFlags);
    QFETCH(bool, rtcmOutput);
    FakeReceiverPort port;
    answerCommands(port, 115200, model);
    GPSDriverAshtech driver(&FakeReceiverPort::callback, &port, &_gps, &_satellites, 0);
    // Given before configure(); the 60 must reappear in the averaging command checked below.
    driver.setSurveyInSpecs(20000, 60);
    unsigned baudrate = 115200;
    GPSDriverConfig config;
    config.outputMode = GPSOutputMode::rtcmOnly;
    QCOMPARE(driver.configure(baudrate, config), 0);
    QCOMPARE(driver.isMB2(), model == "MB2");

    // The receiver delivers a position before the test looks for the averaging command, which only
    // an MB2 may be sent.
    port.toDriver = pos(13);
    drain(driver);
    QCOMPARE(port.writes.contains("$PASHS,POS,AVG,60\r\n"), driver.isMB2());
    if (!receipt.isEmpty()) {
        port.toDriver = FakeReceiverPort::nmea(receipt);
        drain(driver);
    }
    if (lastFlags < 0) {
        QVERIFY(port.surveyIn.isEmpty());
    } else {
        // At least two reports are needed, one for the running survey and one for its end, so
        // first and last are different entries.
        QVERIFY(port.surveyIn.size() >= 2);
        QCOMPARE(int(port.surveyIn.first().flags), 0x02);
        QCOMPARE(int(port.surveyIn.last().flags), lastFlags);
    }
    if (lastFlags == 0x01) {
        QVERIFY(std::abs(port.surveyIn.last().latitudeDeg - (48 + 7.038 / 60)) < 1e-9);
        QCOMPARE(port.surveyIn.last().altitudeM, 545.4f);
    }
    // Station position output goes on only after a survey that finished without an error.
    QCOMPARE(port.writes.contains("$PASHS,RT3,1005,B,ON,1\r\n"), rtcmOutput);
}

OBK_REGISTER_TEST(GPSDriverAshtechTest);
#include "GPSDriverAshtechTest.moc"
