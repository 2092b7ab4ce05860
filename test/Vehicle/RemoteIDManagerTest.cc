/*
 * Drives the vehicle's Remote ID manager through a scripted peer and compares what the manager
 * reports with what the peer received. A case writes its settings through set(), starts the peer,
 * sends an arm status and runs the fixture's clock to an absolute time; the frames that arrived by
 * then are the result. The order matters: the first cycle comes 1000 ms after the arm status, so
 * time must not move before the case is set up. The settings outlive a case, so cleanup() puts
 * them back once the fixture is gone.
 */
#include "PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "PositionManager/OBKPositionManager.h"
#include "Settings/RemoteIDSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/RemoteIDManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
// Bounds waits in real time, for the position signal and for socat to end; the Remote ID cycles
// follow the fixture's clock instead.
constexpr int kRidWaitMs = 10000;
// The default sender of armStatus(), one of the components whose arm status is accepted.
constexpr int kRidComponent = 236;
}

// The Remote ID exchange with the scripted vehicle over UDP, on the manual clock: which arm
// statuses start the once-a-second cycle and silence that stops it, the arm verdict, the
// messages the settings and an emergency call for, the operator position (fixed, or the
// ground station's NMEA fix through a pseudo-terminal) and the time stamp.
class RemoteIDManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every data row, not just every function, so the
    // rows of a table do not see each other's vehicle or clock.
    void init();
    void cleanup();
    void armStatusSenders_data();
    void armStatusSenders();
    void silenceStopsCycle();
    void armVerdict();
    void operatorID_data();
    void operatorID();
    void emergencySelfID();
    void selfIDText_data();
    void selfIDText();
    void basicID_data();
    void basicID();
    void fixedPosition_data();
    void fixedPosition();
    void timestampSince2019();
    void liveFix_data();
    void liveFix();

private:
    bool startPeer();
    // Returns once the frame has reached the vehicle, so a case can read the manager's state on
    // the next line.
    void armStatus(int status, const QString &error = {}, int compid = kRidComponent, int sysid = 1);
    // Looked up at each call because the fixture, and the vehicle with it, is new for each row.
    // The cases call it only after startPeer().
    RemoteIDManager *remoteID() const { return _fixture->vehicle()->remoteIDManager(); }
    RemoteIDSettings *settings() const { return SettingsManager::instance()->remoteIDSettings(); }
    // Cases change settings through this and not with setRawValue() directly: the settings belong
    // to a process-wide singleton, and an unrecorded change would reach the cases that run later.
    void set(Fact *fact, const QVariant &value);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Settings changed by a case, with the values to put back.
    QList<QPair<Fact *, QVariant>> _changed;
};

void RemoteIDManagerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
}

void RemoteIDManagerTest::cleanup()
{
    // The fixture goes first, so that the writes below are not part of the finished case's
    // exchange.
    _fixture.reset();
    // Backwards, so that a setting changed twice ends on its first value: for 0 set to 1 and then
    // 2 the list holds 0 and 1, and going back writes 1, then 0.
    for (auto it = _changed.crbegin(); it != _changed.crend(); ++it) {
        it->first->setRawValue(it->second);
    }
    // The same test object serves all cases, so entries left here would be restored again after
    // the next one.
    _changed.clear();
}

void RemoteIDManagerTest::set(Fact *fact, const QVariant &value)
{
    // The old value has to be read before the write below replaces it.
    _changed.append({fact, fact->rawValue()});
    fact->setRawValue(value);
}

bool RemoteIDManagerTest::startPeer()
{
    QString error;
    // The empty object gives the peer no script of its own; the cases tell it what to send as they
    // go.
    if (!_fixture->start({}, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void RemoteIDManagerTest::armStatus(int status, const QString &error, int compid, int sysid)
{
    // The sender's component and system travel in the command, so one peer can speak as a stranger
    // too.
    _fixture->peer().command({{"do", "send"},
                              {"name", "OPEN_DRONE_ID_ARM_STATUS"},
                              {"fields", QJsonObject{{"status", status}, {"error", error}}},
                              {"compid", compid},
                              {"sysid", sysid}});
    // Without this wait the callers would read the manager before the frame had come in. A failure
    // here marks the test as failed but leaves only this helper.
    QVERIFY(_fixture->flushFromPeer());
}

void RemoteIDManagerTest::armStatusSenders_data()
{
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("sysid");
    // Decides every expectation of the case: the flags, the signal counts and whether a cycle
    // follows.
    QTest::addColumn<bool>("accepted");

    QTest::newRow("transmitter 236") << 236 << 1 << true;
    QTest::newRow("transmitter 238") << 238 << 1 << true;
    QTest::newRow("autopilot") << 1 << 1 << true;
    // The last two rows each break one condition: here the system is right and the component is
    // not, below the component is right and the system is not.
    QTest::newRow("another component") << 190 << 1 << false;
    QTest::newRow("system 7") << 236 << 7 << false;
}

void RemoteIDManagerTest::armStatusSenders()
{
    QFETCH(int, compid);
    QFETCH(int, sysid);
    QFETCH(bool, accepted);
    QVERIFY(startPeer());
    // The spies must be in place before the arm status, which causes the one change they count.
    QSignalSpy available(remoteID(), &RemoteIDManager::availableChanged);
    QSignalSpy comms(remoteID(), &RemoteIDManager::ridDeviceCommsGoodChanged);

    armStatus(0, {}, compid, sysid);
    QCOMPARE(remoteID()->available(), accepted);
    QCOMPARE(remoteID()->ridDeviceCommsGood(), accepted);
    QCOMPARE(remoteID()->armStatusGoodToArm(), accepted);
    QCOMPARE(available.count(), accepted ? 1 : 0);
    QCOMPARE(comms.count(), accepted ? 1 : 0);

    // Nothing goes out until the first cycle, a second after the arm status.
    QVERIFY(_fixture->runTo(999));
    // 999 and 1000 enclose the moment of the first cycle, so one that came early would be seen
    // here.
    QCOMPARE(_fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM").size(), 0);
    QVERIFY(_fixture->runTo(1000));
    const QList<QJsonObject> system = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM");
    // An arm status from a stranger must not start the cycle, so for those rows the peer still has
    // nothing at 1000.
    QCOMPARE(system.size(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(system.at(0).value("target_system").toInt(), 1);
        QCOMPARE(system.at(0).value("target_component").toInt(), 0);
        QCOMPARE(system.at(0).value("area_count").toInt(), 1);
        QCOMPARE(system.at(0).value("area_ceiling").toDouble(), -1000.0);
        QCOMPARE(system.at(0).value("area_floor").toDouble(), -1000.0);
        // The arrays are compared whole, so the length of 20 counts as well as the zeros.
        QCOMPARE(system.at(0).value("id_or_mac").toArray(), QJsonArray::fromVariantList(QVariantList(20, 0)));
    }
}

void RemoteIDManagerTest::silenceStopsCycle()
{
    QVERIFY(startPeer());
    armStatus(0);
    QVERIFY(_fixture->runTo(2000));
    // Starts the silence count afresh. With the first arm status alone it would run out at 2500,
    // after just the cycles at 1000 and 2000.
    armStatus(0);
    // Cycles at 1000, 2000, 3000 and 4000; 2500 ms after the last arm status (4500) they stop.
    QVERIFY(_fixture->runTo(4499));
    QVERIFY(remoteID()->ridDeviceCommsGood());
    // Created after the exchange is up, so it counts the loss and not the change to good at the
    // start.
    QSignalSpy comms(remoteID(), &RemoteIDManager::ridDeviceCommsGoodChanged);
    QVERIFY(_fixture->runTo(8000));
    QVERIFY(!remoteID()->ridDeviceCommsGood());
    QCOMPARE(comms.count(), 1);
    // The clock went on to 8000, but the cycles after 4500 are missing.
    QCOMPARE(_fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM").size(), 4);
    // Silence takes back the state of the connection only; that a device was seen and its last
    // verdict both stay.
    QVERIFY(remoteID()->available());
    QVERIFY(remoteID()->armStatusGoodToArm());

    // The next arm status starts the cycle again.
    armStatus(0);
    // The clock stood at 8000 when the arm status came, so the restarted cycle first sends at
    // 9000, and the total goes from four to five.
    QVERIFY(_fixture->runTo(9000));
    QVERIFY(remoteID()->ridDeviceCommsGood());
    QCOMPARE(_fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM").size(), 5);
}

void RemoteIDManagerTest::armVerdict()
{
    QVERIFY(startPeer());
    QSignalSpy missing(remoteID(), &RemoteIDManager::vehicleReportsBasicIDMissingChanged);
    QSignalSpy error(remoteID(), &RemoteIDManager::armStatusErrorChanged);

    armStatus(1, QStringLiteral("missing basic_id message"));
    QVERIFY(remoteID()->vehicleReportsBasicIDMissing());
    QCOMPARE(remoteID()->armStatusError(), QStringLiteral("missing basic_id message"));
    QVERIFY(!remoteID()->armStatusGoodToArm());
    // An identical arm status must not signal again, which is why both counts are still 1 below.
    armStatus(1, QStringLiteral("missing basic_id message"));
    QCOMPARE(missing.count(), 1);
    QCOMPARE(error.count(), 1);

    // Still not good to arm, but for another reason: the missing-ID flag follows the error text
    // and not the status alone.
    armStatus(1, QStringLiteral("operator location invalid"));
    QVERIFY(!remoteID()->vehicleReportsBasicIDMissing());
    QCOMPARE(remoteID()->armStatusError(), QStringLiteral("operator location invalid"));

    armStatus(1, QStringLiteral("missing basic_id message"));
    // A good status clears the flag, the error text and the bad verdict together.
    armStatus(0);
    QVERIFY(!remoteID()->vehicleReportsBasicIDMissing());
    QVERIFY(remoteID()->armStatusError().isEmpty());
    QVERIFY(remoteID()->armStatusGoodToArm());
    // Four changes: set by the first error, cleared by the operator location error, set again, and
    // cleared by the good status.
    QCOMPARE(missing.count(), 4);
}

void RemoteIDManagerTest::operatorID_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<bool>("sendOperatorID");
    QTest::addColumn<QString>("sent");

    // The stored EU id is longer than the expected one: the dash and the three characters after it
    // are not sent.
    QTest::newRow("EU sends with the switch off") << 1 << false << "FIN87astrdge12k8";
    // Empty means that no message may come, not that one with an empty id is expected.
    QTest::newRow("FAA needs the switch") << 0 << false << "";
    QTest::newRow("FAA with the switch") << 0 << true << "FA-1234";
}

void RemoteIDManagerTest::operatorID()
{
    QFETCH(int, region);
    QFETCH(bool, sendOperatorID);
    QFETCH(QString, sent);
    set(settings()->region(), region);
    set(settings()->operatorIDEU(), QStringLiteral("FIN87astrdge12k8-xyz"));
    set(settings()->operatorIDFAA(), QStringLiteral("FA-1234"));
    set(settings()->sendOperatorID(), sendOperatorID);
    // Rules out an invalid id as the reason for the missing message in the row with the switch
    // off.
    QVERIFY(settings()->operatorIDValidForRegion());
    QVERIFY(startPeer());

    armStatus(0);
    QVERIFY(_fixture->runTo(1000));
    const QList<QJsonObject> operatorIDs = _fixture->fieldsAtPeer("OPEN_DRONE_ID_OPERATOR_ID");
    QCOMPARE(operatorIDs.size(), sent.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        QCOMPARE(operatorIDs.at(0).value("operator_id").toString(), sent);
    }
}

void RemoteIDManagerTest::emergencySelfID()
{
    set(settings()->sendSelfID(), false);
    set(settings()->selfIDType(), 0);
    set(settings()->selfIDFree(), QStringLiteral("Survey of the north field"));
    set(settings()->selfIDEmergency(), QStringLiteral("Engine failure"));
    QVERIFY(startPeer());
    armStatus(0);
    QVERIFY(_fixture->runTo(1000));
    // Shows that the switch is really off, so the message after the next cycle can come from the
    // emergency alone.
    QCOMPARE(_fixture->fieldsAtPeer("OPEN_DRONE_ID_SELF_ID").size(), 0);

    // The change goes out with the next cycle, at 2000, and takes precedence over both the switch
    // and the type set above.
    remoteID()->setEmergency(true);
    QVERIFY(_fixture->runTo(2000));
    QList<QJsonObject> selfIDs = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SELF_ID");
    QCOMPARE(selfIDs.size(), 1);
    QCOMPARE(selfIDs.at(0).value("description_type").toInt(), 1);
    QCOMPARE(selfIDs.at(0).value("description").toString(), QStringLiteral("Engine failure"));

    // Cleared, the message keeps going with the settings' type and text, cut to its 23 bytes.
    remoteID()->setEmergency(false);
    // Needed to reach the third cycle: the only earlier arm status came at 0, so the exchange
    // would fall silent at 2500.
    armStatus(0);
    QVERIFY(_fixture->runTo(3000));
    selfIDs = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SELF_ID");
    // The peer's list grows over the whole case; entry 0 is the emergency message and entry 1 the
    // one sent after clearing.
    QCOMPARE(selfIDs.size(), 2);
    QCOMPARE(selfIDs.at(1).value("description_type").toInt(), 0);
    // The text has 25 characters, so its last two are lost.
    QCOMPARE(selfIDs.at(1).value("description").toString(), QStringLiteral("Survey of the north fie"));
}

void RemoteIDManagerTest::selfIDText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");

    // The number is both the setting and the description type expected on the wire.
    QTest::newRow("flight purpose") << 0 << "Survey of the field";
    QTest::newRow("emergency") << 1 << "Engine failure";
    QTest::newRow("extended status") << 2 << "Battery at 40 %";
}

// Each description type carries its own text of the settings.
void RemoteIDManagerTest::selfIDText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    set(settings()->sendSelfID(), true);
    set(settings()->selfIDType(), type);
    set(settings()->selfIDFree(), QStringLiteral("Survey of the field"));
    set(settings()->selfIDEmergency(), QStringLiteral("Engine failure"));
    set(settings()->selfIDExtended(), QStringLiteral("Battery at 40 %"));
    // The three texts are set in every row and differ from one another, so a text taken from the
    // wrong setting would show.
    QVERIFY(startPeer());
    armStatus(0);
    QVERIFY(_fixture->runTo(1000));
    const QList<QJsonObject> selfIDs = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SELF_ID");
    QCOMPARE(selfIDs.size(), 1);
    QCOMPARE(selfIDs.at(0).value("description_type").toInt(), type);
    QCOMPARE(selfIDs.at(0).value("description").toString(), text);
}

void RemoteIDManagerTest::basicID_data()
{
    QTest::addColumn<bool>("sendBasicID");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("sent");

    QTest::newRow("sent when set and switched on") << true << "1596F3500000000000" << true;
    // This row and the next each take away one of the two conditions, and either is enough to stop
    // the message.
    QTest::newRow("switched off") << false << "1596F3500000000000" << false;
    QTest::newRow("no id") << true << "" << false;
}

// The BASIC_ID goes with each cycle only while switched on and an id is set, with the settings'
// types and the id's bytes padded with zeros.
void RemoteIDManagerTest::basicID()
{
    QFETCH(bool, sendBasicID);
    QFETCH(QString, id);
    QFETCH(bool, sent);
    set(settings()->basicID(), id);
    set(settings()->basicIDType(), 1);
    set(settings()->basicIDUaType(), 2);
    set(settings()->sendBasicID(), sendBasicID);
    QVERIFY(startPeer());

    armStatus(0);
    QVERIFY(_fixture->runTo(1000));
    const QList<QJsonObject> basicIDs = _fixture->fieldsAtPeer("OPEN_DRONE_ID_BASIC_ID");
    QCOMPARE(basicIDs.size(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(basicIDs.at(0).value("id_type").toInt(), 1);
        QCOMPARE(basicIDs.at(0).value("ua_type").toInt(), 2);
        // Starts as 20 zeros and is overwritten from the front. The id's own '0' characters become
        // 48, so they stay distinct from the padding.
        QVariantList bytes(20, 0);
        for (int i = 0; i < id.size(); ++i) {
            bytes[i] = int(id.at(i).toLatin1());
        }
        QCOMPARE(basicIDs.at(0).value("uas_id").toArray(), QJsonArray::fromVariantList(bytes));
    }
}

void RemoteIDManagerTest::fixedPosition_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("sentLatitude");
    QTest::addColumn<int>("sentLongitude");
    QTest::addColumn<double>("sentAltitude");

    // One coordinate out of range discards the whole position: longitude 10 and altitude 12.5 are
    // acceptable by themselves, yet neither is sent.
    QTest::newRow("latitude 91") << 91.0 << 10.0 << false << 0 << 0 << -1000.0;
    // The limits themselves are valid. Degrees are sent times 10,000,000, so -180 becomes
    // -1800000000, which still fits a 32-bit integer.
    QTest::newRow("edges") << 90.0 << -180.0 << true << 900000000 << -1800000000 << 12.5;
    // -33.12345678 gives -331234567.8 and is sent as -331234567; rounding, or truncating
    // downwards, would give -331234568.
    QTest::newRow("truncated towards zero") << -33.12345678 << 151.98765432 << true << -331234567 << 1519876543 << 12.5;
}

void RemoteIDManagerTest::fixedPosition()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(bool, usable);
    QFETCH(int, sentLatitude);
    QFETCH(int, sentLongitude);
    QFETCH(double, sentAltitude);
    set(settings()->locationType(), 2);
    set(settings()->latitudeFixed(), latitude);
    set(settings()->longitudeFixed(), longitude);
    set(settings()->altitudeFixed(), 12.5);
    QVERIFY(startPeer());
    LogLineRecorder log(QStringLiteral("Vehicle.RemoteIDManager"));

    armStatus(0);
    // Two cycles are needed for the log check at the end: a warning repeated with each cycle would
    // be counted twice.
    QVERIFY(_fixture->runTo(2000));
    QCOMPARE(remoteID()->gcsPositionUsable(), usable);
    const QList<QJsonObject> system = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM");
    // The system message goes out with an unusable position as well, with the replacement values
    // in its fields.
    QCOMPARE(system.size(), 2);
    QCOMPARE(system.last().value("operator_latitude").toInt(), sentLatitude);
    QCOMPARE(system.last().value("operator_longitude").toInt(), sentLongitude);
    QCOMPARE(system.last().value("operator_altitude_geo").toDouble(), sentAltitude);
    QCOMPARE(system.last().value("operator_location_type").toInt(), 2);
    // A problem is told once, not every second.
    QCOMPARE(log.count(QStringLiteral("The provided coordinates for FIXED position are invalid.")), usable ? 0 : 1);
}

void RemoteIDManagerTest::timestampSince2019()
{
    QVERIFY(startPeer());
    armStatus(0);
    QVERIFY(_fixture->flushFromPeer());
    {
        // Only the wall clock moves to 2019; the cycle still runs on the fixture's clock.
        OBKManualClock wallClock(0, QDateTime(QDate(2019, 1, 1), QTime(0, 0, 10), Qt::UTC));
        // Covers just the cycle that stamps the message; the arm status was already handled under
        // the fixture's own clock.
        OBKClockScope scope(&wallClock);
        QVERIFY(_fixture->runTo(1000));
    }
    const QList<QJsonObject> system = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM");
    QCOMPARE(system.size(), 1);
    // The wall clock stands ten seconds past midnight UTC on 1 January 2019, and the stamp counts
    // seconds from that midnight.
    QCOMPARE(system.at(0).value("timestamp").toInt(), 10);
}

void RemoteIDManagerTest::liveFix_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<bool>("withAltitude");
    // How far the wall clock is ahead of the fix's own time when the cycle checks it.
    QTest::addColumn<int>("ageMsecs");
    // Empty for a usable fix; otherwise the log line expected exactly once.
    QTest::addColumn<QString>("problem");

    QTest::newRow("FAA, 2D fix") << 0 << false << 0 << "GCS GPS data error: Altitude data is mandatory for FAA regions.";
    // Exactly 5000 ms is still fresh enough and 5001 ms, in the next row, is not. The EU rows also
    // show that a fix without altitude will do there.
    QTest::newRow("EU, 2D fix 5000 ms old") << 1 << false << 5000 << "";
    QTest::newRow("EU, 2D fix 5001 ms old") << 1 << false << 5001 << "GCS GPS data is older than 5 seconds";
    QTest::newRow("FAA, 3D fix 5000 ms old") << 0 << true << 5000 << "";
}

void RemoteIDManagerTest::liveFix()
{
    QFETCH(int, region);
    QFETCH(bool, withAltitude);
    QFETCH(int, ageMsecs);
    QFETCH(QString, problem);
    set(settings()->region(), region);
    set(settings()->locationType(), 1);

    // The ground station's receiver: NMEA sentences written into one end of a pseudo-terminal
    // pair, read by the position manager from the other.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString gcsEnd = dir.filePath(QStringLiteral("gcs"));
    const QString receiverEnd = dir.filePath(QStringLiteral("receiver"));
    QProcess socat;
    QString error;
    QVERIFY2(OBKTest::startPtyPair(socat, gcsEnd, receiverEnd, &error), qPrintable(error));
    QSerialPort port(gcsEnd);
    QVERIFY(port.open(QIODevice::ReadOnly));
    OBKPositionManager *positions = OBKPositionManager::instance();
    // The position manager now reads from a local variable of this function, so it has to be
    // detached before the function ends.
    positions->setNmeaSourceDevice(&port);
    QVERIFY(startPeer());
    LogLineRecorder log(QStringLiteral("Vehicle.RemoteIDManager"));

    armStatus(0);
    QSignalSpy fixes(positions, &OBKPositionManager::positionInfoUpdated);
    QFile receiver(receiverEnd);
    // Unbuffered, so each sentence goes into the pseudo-terminal as it is written, without a
    // flush.
    QVERIFY(receiver.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray time = "101112.00";
    // GGA's dilution of precision makes the fix accurate enough to take; the altitude is taken
    // only with GSA's vertical one.
    if (withAltitude) {
        // Written ahead of the position sentences, so the vertical accuracy is known when the
        // altitude arrives.
        receiver.write(OBKTest::nmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,1.2,0.9,0.9"));
    }
    receiver.write(OBKTest::nmeaSentence("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
    // Carries the same time as the sentence before and adds the date, which GGA lacks: 060524 is 6
    // May 2024.
    receiver.write(OBKTest::nmeaSentence("GPRMC," + time + ",A,4807.038,N,01131.000,E,0.0,0.0,060524,,,A"));
    // wait() notices only signals emitted while it runs; the second condition accepts a fix that
    // was reported before.
    QVERIFY(fixes.wait(kRidWaitMs) || !fixes.isEmpty());
    const QGeoPositionInfo fix = positions->geoPositionInfo();
    QVERIFY(fix.isValid());
    QCOMPARE(fix.timestamp().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12), Qt::UTC));
    // The type tells whether the altitude was taken, the one thing that separates the 2D rows from
    // the 3D row.
    QCOMPARE(positions->gcsPosition().type(), withAltitude ? QGeoCoordinate::Coordinate3D : QGeoCoordinate::Coordinate2D);
    QCOMPARE(positions->gcsPositioningError(), QGeoPositionInfoSource::NoError);

    {
        // Set from the fix's own timestamp. runTo() moves the fixture's clock and not this one, so
        // the age at the cycle is exactly ageMsecs.
        OBKManualClock wallClock(0, fix.timestamp().toUTC().addMSecs(ageMsecs));
        OBKClockScope scope(&wallClock);
        QVERIFY(_fixture->runTo(1000));
    }
    positions->setNmeaSourceDevice(nullptr);
    QCOMPARE(remoteID()->gcsPositionUsable(), problem.isEmpty());
    const QList<QJsonObject> system = _fixture->fieldsAtPeer("OPEN_DRONE_ID_SYSTEM");
    QCOMPARE(system.size(), 1);
    // 48 deg 7.038 min N, 11 deg 31 min E, within the last digit of the truncation.
    QVERIFY(qAbs(system.at(0).value("operator_latitude").toInt() - (problem.isEmpty() ? 481173000 : 0)) <= 1);
    // 31 minutes are 0.5166666 degrees, hence 115166666. A rejected fix is expected as 0 in both
    // coordinates.
    QVERIFY(qAbs(system.at(0).value("operator_longitude").toInt() - (problem.isEmpty() ? 115166666 : 0)) <= 1);
    if (!problem.isEmpty()) {
        QCOMPARE(log.count(problem), 1);
    }
    socat.kill();
    (void) socat.waitForFinished(kRidWaitMs);
}

OBK_REGISTER_TEST(RemoteIDManagerTest);
#include "RemoteIDManagerTest.moc"
