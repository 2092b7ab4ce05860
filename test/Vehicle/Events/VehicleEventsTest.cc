/*
 * Sends events from a scripted vehicle over UDP and checks what the MAVLinkEventManager of the
 * receiving Vehicle shows and requests. The path is the same in each test: commands make the peer
 * send messages, flushFromPeer() brings them in, and texts() and requestsAtPeer() read the outcome
 * on either side. The interval between requests runs on the clock of the fixture, which the tests
 * advance by hand. The last test feeds the health and arming-check report in the same way and
 * changes the flight mode by heartbeat.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/LibEvents/EventArguments.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Events/HealthAndArmingCheckProblem.h"
#include "Vehicle/Events/HealthAndArmingCheckReport.h"
#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Event numbers of component 1 in the shipped metadata.
constexpr uint32_t kTestArguments = 2307445;     // test.json: "Arguments: {1} {2} {3} {4} {5:.2}"
constexpr uint32_t kArmingSummary = 11047904;    // px4/events.json
constexpr uint32_t kGlobalPositionCheck = 10011251;
constexpr uint32_t kHealthSummary = 1914663;
constexpr uint32_t kManualMode = 65536;          // PX4 mode group 0
constexpr uint32_t kAltitudeMode = 131072;       // PX4 mode group 1
constexpr uint32_t kGpsComponent = 8;

// The text expected for a test event, of whose five arguments sendTestEvent() sets only the first.
QString shown(int first)
{
    return QStringLiteral("Arguments: %1 0 0 0 0.00").arg(first);
}

} // namespace

// A vehicle's events from the scripted vehicle over UDP: order, re-requests, lost events, texts
// for the operator and the health and arming-check report.
class VehicleEventsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingEventIsRequestedUntilItComes();
    void lostEventsResumeAtTheOldest();
    void eventsBeforeMetadataShownInOrder();
    void healthReportFollowsTheFlightMode();

private:
    // Tests choose the sequence themselves, which lets them leave gaps and send an event twice.
    void sendEvent(int sequence, uint32_t number, const EventArguments &arguments, int logLevel = 6);
    void sendTestEvent(int sequence) { sendEvent(sequence, kTestArguments, EventArguments().add(int8_t(sequence))); }
    void sendHeartbeat(uint32_t customMode);
    // Covers the whole test so far and is not cleared between reads, so the tests compare growing
    // counts: 1, then 2, then 3.
    QList<QJsonObject> requestsAtPeer() { return _fixture->fieldsAtPeer(QStringLiteral("REQUEST_EVENT")); }
    QStringList texts() const;

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QSignalSpy> _texts;
};

void VehicleEventsTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    // A failed check in init() makes Qt Test skip the test function, so the tests can rely on a
    // connected vehicle.
    QVERIFY2(_fixture->start({}, &error), qPrintable(error));
    _texts = std::make_unique<QSignalSpy>(_fixture->vehicle()->eventManager(),
                                          &MAVLinkEventManager::statusTextMessageFromEvent);
}

// The spy goes first, while the event manager it listens to still exists.
void VehicleEventsTest::cleanup()
{
    _texts.reset();
    _fixture.reset();
}

// Only asks the peer to send. The event counts as received once the test has called
// flushFromPeer().
void VehicleEventsTest::sendEvent(int sequence, uint32_t number, const EventArguments &arguments, int logLevel)
{
    _fixture->peer().command(eventCommand(sequence, number, arguments, logLevel));
}

// Sets the flight mode the way a PX4 vehicle reports it: the base-mode flag says that custom_mode
// holds the mode. The value is cast to qint64 because QJsonValue has no constructor for an
// unsigned 32-bit number.
void VehicleEventsTest::sendHeartbeat(uint32_t customMode)
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"fields", QJsonObject{{"type", MAV_TYPE_QUADROTOR},
                                                     {"autopilot", MAV_AUTOPILOT_PX4},
                                                     {"base_mode", MAV_MODE_FLAG_CUSTOM_MODE_ENABLED},
                                                     {"custom_mode", qint64(customMode)},
                                                     {"system_status", MAV_STATE_STANDBY},
                                                     {"mavlink_version", 3}}}});
}

QStringList VehicleEventsTest::texts() const
{
    QStringList list;
    for (const QList<QVariant> &arguments : *_texts) {
        // The signal carries the component, the severity and then the text, so the text is
        // argument 2.
        list.append(arguments.at(2).toString());
    }
    return list;
}

void VehicleEventsTest::missingEventIsRequestedUntilItComes()
{
    _fixture->vehicle()->eventManager()->setMetadata(1, autopilotDataFile("mavlink-libevents/test.json"));
    sendTestEvent(7);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(texts(), QStringList{shown(7)});
    QCOMPARE(_texts->first().at(0).toInt(), 1);
    // The severity is the log level that sendEvent() uses by default, 6.
    QCOMPARE(_texts->first().at(1).toInt(), 6);

    // Leaves out 8, so 9 is held back and the text list does not grow. The gap is one event wide,
    // so first and last sequence of the request are both 8.
    sendTestEvent(9);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(texts(), QStringList{shown(7)});
    QList<QJsonObject> requests = requestsAtPeer();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].value("first_sequence").toInt(), 8);
    QCOMPARE(requests[0].value("last_sequence").toInt(), 8);
    QCOMPARE(requests[0].value("target_system").toInt(), 1);
    QCOMPARE(requests[0].value("target_component").toInt(), 1);
    const QList<QJsonObject> frames = _fixture->peer().events(QStringLiteral("message"), {{"name", "REQUEST_EVENT"}});
    // The request leaves from component 190, the same address to which the next test sends its
    // error response.
    QCOMPARE(frames.first().value("compid").toInt(), 190);

    // Asked again every 100 ms while 8 does not come.
    _fixture->clock().advance(100);
    QCOMPARE(requestsAtPeer().size(), 2);
    _fixture->clock().advance(100);
    requests = requestsAtPeer();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[2].value("first_sequence").toInt(), 8);

    // Filling the gap ends the requests: 500 ms would otherwise bring five more.
    sendTestEvent(8);
    QVERIFY(_fixture->flushFromPeer());
    _fixture->clock().advance(500);
    QCOMPARE(requestsAtPeer().size(), 3);
    // The earlier 9 was not kept while 8 was missing, so it has to come again before it is shown.
    sendTestEvent(9);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(texts(), (QStringList{shown(7), shown(8), shown(9)}));
}

// The vehicle answers the request for 8 with an error: its oldest stored event is 12. The manager
// gives up on the gap, warns and goes on from 12.
void VehicleEventsTest::lostEventsResumeAtTheOldest()
{
    _fixture->vehicle()->eventManager()->setMetadata(1, autopilotDataFile("mavlink-libevents/test.json"));
    sendTestEvent(7);
    sendTestEvent(9);
    QVERIFY(_fixture->flushFromPeer());
    QCOMPARE(requestsAtPeer().size(), 1);

    // The four lost events are 8 to 11: 12 - 8 = 4. The 9 received earlier counts among them, as
    // it was never shown.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Events got lost: 4 comp_id: 1$"));
    _fixture->peer().command({{"do", "send"},
                              {"name", "RESPONSE_EVENT_ERROR"},
                              {"fields", QJsonObject{{"target_system", 255},
                                                     {"target_component", 190},
                                                     {"sequence", 8},
                                                     {"sequence_oldest_available", 12},
                                                     {"reason", 0}}}});
    QVERIFY(_fixture->flushFromPeer());
    const QList<QJsonObject> requests = requestsAtPeer();
    QCOMPARE(requests.size(), 2);
    // The new request goes out as soon as the error has arrived; the clock has not been advanced.
    QCOMPARE(requests[1].value("first_sequence").toInt(), 12);
    sendTestEvent(12);
    QVERIFY(_fixture->flushFromPeer());
    // 12 follows 7 directly, without a wait for the events in between.
    QCOMPARE(texts(), (QStringList{shown(7), shown(12)}));
}

void VehicleEventsTest::eventsBeforeMetadataShownInOrder()
{
    for (int sequence = 1; sequence <= 3; ++sequence) {
        sendTestEvent(sequence);
    }
    QVERIFY(_fixture->flushFromPeer());
    // The events have arrived but have no texts yet, so they wait for the metadata.
    QVERIFY(_texts->isEmpty());
    _fixture->vehicle()->eventManager()->setMetadata(1, autopilotDataFile("mavlink-libevents/test.json"));
    QCOMPARE(texts(), (QStringList{shown(1), shown(2), shown(3)}));
    // The autopilot is asked to run its pre-arm checks again, now that they can be read.
    QVERIFY(_fixture->flushToPeer());
    // One command is sent, although three events were waiting.
    QCOMPARE(_fixture->commandsAtPeer(MAV_CMD_RUN_PREARM_CHECKS).size(), 1);
}

// Sends one set of report events, then switches the flight mode to show that the same report gives
// a different answer per mode group. The GPS state does not depend on the mode and stays red.
void VehicleEventsTest::healthReportFollowsTheFlightMode()
{
    Vehicle *vehicle = _fixture->vehicle();
    HealthAndArmingCheckReport *report = vehicle->healthAndArmingCheckReport();
    QVERIFY(report);
    QVERIFY(!report->supported());
    QCOMPARE(report->gpsState(), QString());

    QSignalSpy modes(vehicle, &Vehicle::flightModeChanged);
    // The manual mode is set before the events come, so the first report is judged for mode group
    // 0.
    sendHeartbeat(kManualMode);
    QVERIFY(modes.wait(10000));
    vehicle->eventManager()->setMetadata(1, autopilotDataFile("px4/events.json"));

    QSignalSpy updated(report, &HealthAndArmingCheckReport::updated);
    // Only the altitude group can arm; a level-3 check of the manual group; the GPS fails.
    sendEvent(0, kArmingSummary,
              EventArguments().add(uint8_t(1)).add(kGpsComponent).add(uint32_t(0)).add(uint32_t(2)).add(uint32_t(3)));
    // Mode groups are passed as bit masks. The 1 here is 1 << 0, the manual group 0, while the 2
    // in the arming summary above is 1 << 1, the altitude group 1.
    sendEvent(1, kGlobalPositionCheck, EventArguments().add(uint32_t(1)).add(uint8_t(3)), 3);
    sendEvent(2, kHealthSummary, EventArguments().add(uint8_t(1)).add(kGpsComponent).add(kGpsComponent).add(uint32_t(0)));
    QVERIFY(_fixture->flushFromPeer());

    // The three events form one report, so a single update is announced and not one per event.
    QCOMPARE(updated.count(), 1);
    QVERIFY(report->supported());
    QVERIFY(!report->canArm());
    QVERIFY(report->hasWarningsOrErrors());
    QCOMPARE(report->gpsState(), "red");
    QmlObjectListModel *problems = report->problemsForCurrentMode();
    QCOMPARE(problems->count(), 1);
    const auto *problem = problems->value<HealthAndArmingCheckProblem *>(0);
    QCOMPARE(problem->severity(), "error");
    QCOMPARE(problem->message(), "Navigation error: No valid global position estimate");
    // Reads the severity through the Qt property system as well, which is the way QML gets it.
    QCOMPARE(problem->property("severity").toString(), "error");
    // Health and arming-check events are not status texts.
    QVERIFY(_texts->isEmpty());

    // Another flight mode is judged on the report already received.
    sendHeartbeat(kAltitudeMode);
    QVERIFY(updated.wait(10000));
    // The altitude group has its bit set in the arming summary and no check of its own, so arming
    // is allowed and the problem list is empty, without a new event from the vehicle.
    QVERIFY(report->canArm());
    QVERIFY(!report->hasWarningsOrErrors());
    QCOMPARE(report->problemsForCurrentMode()->count(), 0);
    QCOMPARE(report->gpsState(), "red");
}

OBK_REGISTER_TEST(VehicleEventsTest);
#include "VehicleEventsTest.moc"
