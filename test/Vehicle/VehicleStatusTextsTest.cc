/*
 * Sends STATUSTEXT and FENCE_STATUS frames from a scripted peer to a Vehicle and compares what
 * comes out: signals, the formatted message line, prearmError and speech. A test starts the peer
 * with the firmware type it needs, has it send frames, waits with flushFromPeer and then asserts.
 * Timed tests move the fixture's clock with runTo, so delays of many seconds do not depend on real
 * time. The fixture is rebuilt between rows, while the speech recorder lives as long as the test
 * object and has to be emptied between them.
 */
#include "HeardSpeech.h"
#include "PeerVehicleFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "MAVLink/LibEvents/EventArguments.h"

#include "Utilities/Time/OBKClock.h"
#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// What the vehicle does with its texts and fence reports from the scripted vehicle over UDP, on
// the manual clock: the PX4 event duplicates, pre-arm errors and their repeats, what is read aloud
// (heard through the test speech engine), and fence breach warnings per vehicle.
class VehicleStatusTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filterAndSpeech_data();
    void filterAndSpeech();
    void prearmRepeatsAndClear();
    void prearmCoveredByEvents_data();
    void prearmCoveredByEvents();
    void errorTextsShownAsCritical();
    void fenceBreaches_data();
    void fenceBreaches();

private:
    bool startPeer(MAV_AUTOPILOT autopilot);
    // Tells the peer to send and returns at once; flushFromPeer has to follow before anything is
    // asserted about the vehicle.
    void sendText(int severity, const QString &text, int compid = 1);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    HeardSpeech _speech;
};

void VehicleStatusTextsTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which could hear nothing without the
    // speech engine.
    QVERIFY(HeardSpeech::setUp());
}

void VehicleStatusTextsTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    (void)_speech.take();
}

void VehicleStatusTextsTest::cleanup()
{
    // The fixture goes before the speech is drained, so words spoken up to the vehicle's end do
    // not leak into the next row.
    _fixture.reset();
    (void)_speech.take();
}

bool VehicleStatusTextsTest::startPeer(MAV_AUTOPILOT autopilot)
{
    QString error;
    // Failure is reported as a bool because the caller wraps this in QVERIFY, which then ends the
    // test itself and not just a helper.
    if (!_fixture->start({}, &error, false, autopilot)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void VehicleStatusTextsTest::sendText(int severity, const QString &text, int compid)
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "STATUSTEXT"},
                              {"compid", compid},
                              {"fields", QJsonObject{{"severity", severity}, {"text", text}}}});
}


void VehicleStatusTextsTest::filterAndSpeech_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("severity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("listed"); // empty: dropped
    QTest::addColumn<QString>("spoken"); // empty: silent
    QTest::addColumn<QString>("prearmError");

    // Plain ints, because the column is declared as int and Qt Test rejects a row value of another
    // type, such as the enum.
    const int px4 = MAV_AUTOPILOT_PX4;
    const int ardupilot = MAV_AUTOPILOT_ARDUPILOTMEGA;
    // PX4 sends these again as events: the event is the one shown.
    QTest::newRow("PX4 text ending in a tab") << px4 << 4 << "battery low\t" << "" << "" << "";
    QTest::newRow("ArduPilot text ending in a tab") << ardupilot << 4 << "battery low\t" << "battery low\t"
                                                    << "battery low\t" << "";
    // Notice (5) and info (6) carry the same text here, so the pair of rows fixes the severity at
    // which speech stops.
    QTest::newRow("notice is spoken") << px4 << 5 << "Landing now" << "Landing now" << "landing now" << "";
    QTest::newRow("info is not") << px4 << 6 << "Landing now" << "Landing now" << "" << "";
    QTest::newRow("# is spoken without it") << px4 << 6 << "#Takeoff detected" << "Takeoff detected"
                                            << "takeoff detected" << "";
    QTest::newRow("preflight at alert is no pre-arm text") << px4 << 1 << "Preflight Fail: baro" << "Preflight Fail: baro"
                                                           << "preflight fail: baro" << "";
    QTest::newRow("preflight at warning is one") << px4 << 4 << "Preflight Fail: baro" << "Preflight Fail: baro"
                                                 << "preflight fail: baro" << "Preflight Fail: baro";
    // Severity 4 would qualify, as in the row above, but the lower-case prefix leaves prearmError
    // empty; the text is still listed and spoken.
    QTest::newRow("PreArm is case-sensitive") << px4 << 4 << "prearm: gyros" << "prearm: gyros" << "prearm: gyros"
                                              << "";
    QTest::newRow("markup is listed escaped") << ardupilot << 6 << "<i>x</i> & y" << "&lt;i&gt;x&lt;/i&gt; &amp; y"
                                              << "" << "";
}

void VehicleStatusTextsTest::filterAndSpeech()
{
    QFETCH(int, autopilot);
    QFETCH(int, severity);
    QFETCH(QString, text);
    QFETCH(QString, listed);
    QFETCH(QString, spoken);
    QFETCH(QString, prearmError);
    QVERIFY(startPeer(MAV_AUTOPILOT(autopilot)));
    Vehicle *vehicle = _fixture->vehicle();
    // Both spies are made after startPeer, so texts from the start-up do not count.
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    QSignalSpy lines(vehicle, &Vehicle::newFormattedMessage);

    sendText(severity, text);
    QVERIFY(_fixture->flushFromPeer());

    if (listed.isEmpty()) {
        // A dropped text must leave no trace at all: no raw signal, no formatted line, and below
        // that no speech and no pre-arm error.
        QCOMPARE(texts.count(), 0);
        QCOMPARE(lines.count(), 0);
    } else {
        QCOMPARE(texts.count(), 1);
        QCOMPARE(texts.first().at(0).toInt(), 1);
        QCOMPARE(texts.first().at(2).toInt(), severity);
        // The raw signal has lost the leading # but is not escaped: "<i>x</i> & y" arrives here as
        // sent, while the formatted line holds "&lt;i&gt;x&lt;/i&gt; &amp; y".
        QCOMPARE(texts.first().at(3).toString(), text.startsWith('#') ? text.mid(1) : text);
        QCOMPARE(lines.count(), 1);
        // Matching from the colon up to the closing tag pins the whole text, so a leftover # or a
        // lost trailing tab would fail.
        QVERIFY2(lines.first().at(0).toString().contains(QStringLiteral(": ") + listed + QStringLiteral("</font>")),
                 qPrintable(lines.first().at(0).toString()));
    }
    QCOMPARE(_speech.take(), spoken.isEmpty() ? QStringList() : QStringList{spoken});
    QCOMPARE(vehicle->prearmError(), prearmError);
}

void VehicleStatusTextsTest::prearmRepeatsAndClear()
{
    QVERIFY(startPeer(MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _fixture->vehicle();
    const QString text = QStringLiteral("PreArm: Compass not calibrated");
    QList<qint64> spokenAt;

    // Every second for 12 s: taken (and spoken) at 0 and again at 10 s, the last acceptance.
    for (qint64 at = 0; at <= 12000; at += 1000) {
        // The times are absolute on the fixture's clock, not steps, so a pass of the loop stands
        // exactly at its value of at.
        QVERIFY(_fixture->runTo(at));
        sendText(MAV_SEVERITY_CRITICAL, text);
        QVERIFY(_fixture->flushFromPeer());
        // Taking the speech after each copy ties a spoken line to the second it was heard. The
        // copies at 1 to 9 s and at 11 and 12 s must stay silent.
        for (const QString &spoken : _speech.take()) {
            QCOMPARE(spoken, text.toLower());
            spokenAt.append(at);
        }
        QCOMPARE(vehicle->prearmError(), text);
    }
    QCOMPARE(spokenAt, (QList<qint64>{0, 10000}));
    // Every copy is still listed.
    QCOMPARE(vehicle->messageCount(), 13u);

    QSignalSpy cleared(vehicle, &Vehicle::prearmErrorChanged);
    // The error lasts 35 s from the copy accepted at 10 s, so it still stands at 44999 ms and is
    // gone at 45000. Had the silent copies at 11 and 12 s renewed it, it would last until 47000.
    QVERIFY(_fixture->runTo(10000 + 35000 - 1));
    QCOMPARE(vehicle->prearmError(), text);
    QVERIFY(_fixture->runTo(10000 + 35000));
    QCOMPARE(vehicle->prearmError(), QString());
    // The spy was made after the loop, so this counts the clearing alone.
    QCOMPARE(cleared.count(), 1);
}

void VehicleStatusTextsTest::prearmCoveredByEvents_data()
{
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<int>("compid");
    QTest::addColumn<bool>("dropped");
    // The autopilot's metadata lists health_and_arming_check: its own pre-arm texts come again as events.
    QTest::newRow("component with arming-check events") << "px4/events.json" << 1 << true;
    QTest::newRow("another component") << "px4/events.json" << 2 << false;
    QTest::newRow("events without arming checks") << "mavlink-libevents/test.json" << 1 << false;
}

void VehicleStatusTextsTest::prearmCoveredByEvents()
{
    QFETCH(QString, metadata);
    QFETCH(int, compid);
    QFETCH(bool, dropped);
    QVERIFY(startPeer(MAV_AUTOPILOT_ARDUPILOTMEGA));
    Vehicle *vehicle = _fixture->vehicle();
    // The metadata is set for component 1. The row with compid 2 therefore sends from a component
    // that has none, and its pre-arm text must pass.
    vehicle->eventManager()->setMetadata(1, autopilotDataFile(qPrintable(metadata)));
    QSignalSpy texts(vehicle, &Vehicle::textMessageReceived);
    const QString text = QStringLiteral("PreArm: Gyros not healthy");

    sendText(MAV_SEVERITY_CRITICAL, text, compid);
    // This text is no pre-arm text and passes in all rows. It shows that a missing first text was
    // filtered and not lost on the way, and it keeps texts.last() valid when the first is dropped.
    sendText(MAV_SEVERITY_CRITICAL, QStringLiteral("Battery low"), compid);
    QVERIFY(_fixture->flushFromPeer());

    QCOMPARE(texts.count(), dropped ? 1 : 2);
    QCOMPARE(texts.last().at(1).toInt(), compid);
    QCOMPARE(texts.last().at(3).toString(), QStringLiteral("Battery low"));
    // A dropped pre-arm text must not set the error either, since the events report the same
    // condition.
    QCOMPARE(vehicle->prearmError(), dropped ? QString() : text);
    QCOMPARE(_speech.take(), dropped ? QStringList{QStringLiteral("battery low")}
                                     : QStringList({text.toLower(), QStringLiteral("battery low")}));
}

void VehicleStatusTextsTest::errorTextsShownAsCritical()
{
    // Recording starts before the peer does, and the whole list is compared below: the warning
    // must be absent and the error present exactly once.
    AppMessageRecorder messages;
    QVERIFY(startPeer(MAV_AUTOPILOT_ARDUPILOTMEGA));
    sendText(MAV_SEVERITY_WARNING, QStringLiteral("Low battery"));
    sendText(MAV_SEVERITY_ERROR, QStringLiteral("Crash: disarming"));
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(messages.texts(OBKAppMessages::Kind::CriticalVehicle), QStringList{QStringLiteral("Crash: disarming")});
}

void VehicleStatusTextsTest::fenceBreaches_data()
{
    QTest::addColumn<bool>("otherVehicle");
    QTest::newRow("one vehicle") << false;
    // The other vehicle reports no breach between every report of this one's.
    QTest::newRow("another vehicle's reports change nothing") << true;
}

void VehicleStatusTextsTest::fenceBreaches()
{
    QFETCH(bool, otherVehicle);
    QVERIFY(startPeer(MAV_AUTOPILOT_PX4));
    std::unique_ptr<Vehicle> other;
    if (otherVehicle) {
        // A second vehicle, system 2, on the same link. It is a local of the test, so it is
        // destroyed before cleanup() takes away the link it uses.
        other = std::make_unique<Vehicle>(_fixture->link(), 2, 1, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
        // Without its state machine the second vehicle does not run the initial connect sequence,
        // which plays no part here.
        delete other->initialConnectStateMachine();
    }
    const auto report = [this](int sysid, int status, int type) {
        _fixture->peer().command({{"do", "send"},
                                  {"name", "FENCE_STATUS"},
                                  {"sysid", sysid},
                                  {"fields", QJsonObject{{"breach_status", status}, {"breach_type", type}}}});
    };

    QList<qint64> announcedAt;
    // A clear report first gives the vehicle a known unbreached state from which the delay is
    // measured.
    report(1, 0, 0);
    for (qint64 at = 500; at <= 8000; at += 500) {
        QVERIFY(_fixture->runTo(at));
        if (other) {
            // Sent just ahead of this vehicle's breach. If the two shared their fence state, this
            // clear report would disturb the delay and the expected times would differ from the
            // row without it.
            report(2, 0, 0);
        }
        report(1, 1, FENCE_BREACH_BOUNDARY);
        QVERIFY(_fixture->flushFromPeer());
        for (const QString &spoken : _speech.take()) {
            QCOMPARE(spoken, QStringLiteral("boundary fence breached"));
            announcedAt.append(at);
        }
    }
    // First with the first report more than 3000 ms after the clear one, then every 3500 ms.
    QCOMPARE(announcedAt, (QList<qint64>{3500, 7000}));
}

OBK_REGISTER_TEST(VehicleStatusTextsTest);
#include "VehicleStatusTextsTest.moc"
