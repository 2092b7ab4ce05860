/*
 * Tests the guided-action controller on two levels. The availability table passes hand-built State
 * values to the static available(), so it needs neither a vehicle nor a controller object. Apart
 * from the case without a vehicle, the other cases get a scripted MAVLink vehicle from
 * flyingVehicle() and follow one path: setVehicle(), request() to leave an action waiting,
 * confirm() to run it, then pendingAction(), gotoTarget() or the executed signal to see the
 * result. The fixtures are members shared by these cases, so cleanup() releases them after each
 * row. A flush stands between what one side sends and the check of what the other side received.
 */
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "FlyView/GuidedActionsController.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using Action = GuidedActionsController::Action;
using State = GuidedActionsController::State;

// QTest::addColumn() and QFETCH handle column values through their meta type, which lets a whole
// State stand as one cell of the availability table.
Q_DECLARE_METATYPE(GuidedActionsController::State)

// Which guided actions the fly view offers, from the vehicle's state, its firmware's capabilities
// and the view's options; and the controller without a vehicle.
class GuidedActionsControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void availability_data();
    void availability();
    void withoutVehicleNothingWaits();
    void cleanup()
    {
        // The second fixture was built with a raw pointer to the first, so it has to go first. On
        // rows that started no vehicle both pointers are null and the resets do nothing.
        _secondFixture.reset();
        _fixture.reset();
    }
    void waitingActionNeverReachesAnotherVehicle();
    void gotoTargetLasts_data();
    void gotoTargetLasts();
    void changeAltitudeToTheChosenHeight();
    void slideUsesTheActionOnce();
    void gotoInGuidedModeAsTheSettingsSay_data();
    void gotoInGuidedModeAsTheSettingsSay();

private:
    // A PX4 quadrotor of the scripted vehicle (system `id`), known in the air at a place; in PX4's
    // Hold mode, a guided mode, when asked.
    Vehicle *flyingVehicle(bool holding = false, int id = 1);

    // Holds the vehicle with id 1. The cases also reach its scripted peer through this member, to
    // send further messages or to read the commands that arrived.
    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Holds a vehicle with any other id, built on top of _fixture, so the vehicle with id 1 must
    // be started before it.
    std::unique_ptr<PeerVehicleFixture> _secondFixture;
};

namespace {

// Sets only what the firmware can do. The view options orbitAllowed and emergencyStopAllowed keep
// State's defaults, and the "option off" rows depend on those defaults being on.
State copterCapabilities()
{
    State s;
    s.guidedCapable = s.pauseCapable = s.orbitCapable = s.roiCapable = s.takeoffCapable = true;
    return s;
}

// Landed means that armed and flying are left at their defaults; the separate name keeps the table
// rows readable.
State landedCopter()
{
    return copterCapabilities();
}

State flyingCopter()
{
    State s = copterCapabilities();
    s.armed = s.flying = true;
    return s;
}

// A rover as its firmware answers: guided and pause, nothing of the air.
State armedRover()
{
    State s;
    // The flying flag stays unset on purpose: the rover rows check that being armed is enough for
    // go-to, pause and return.
    s.groundVehicle = true;
    s.armed = true;
    s.guidedCapable = s.pauseCapable = true;
    return s;
}

} // namespace

void GuidedActionsControllerTest::initTestCase()
{
    // The settings file is chosen before the settings manager is initialised, because a later case
    // writes a Fly view setting through that manager.
    SettingsTestHelpers::useIniSettingsFile();
    SettingsManager::instance()->init();
}

void GuidedActionsControllerTest::availability_data()
{
    // The order of the columns is the order of the << values in each row. The action travels as an
    // int and is cast back in availability().
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("available");

    // Each variant below differs in one field from the state it is copied from, so a failing row
    // points straight at the rule for that field.
    State landing = flyingCopter();
    landing.landing = true;
    State noGuided = flyingCopter();
    noGuided.guidedCapable = false;
    State noOrbitCapability = flyingCopter();
    noOrbitCapability.orbitCapable = false;
    State orbitOptionOff = flyingCopter();
    orbitOptionOff.orbitAllowed = false;
    // The takeoff capability is set here although takeoff is expected to be refused: being a
    // ground vehicle outweighs what the firmware reports.
    State roverWithTakeoffBit = armedRover();
    roverWithTakeoffBit.takeoffCapable = true;
    State emergencyOptionOff = flyingCopter();
    emergencyOptionOff.emergencyStopAllowed = false;
    State withMission = landedCopter();
    withMission.hasMission = true;
    State vtolHover = flyingCopter();
    vtolHover.vtol = true;
    // Copied from the hovering VTOL, so vtol, armed and flying stay set and only the flight phase
    // changes.
    State vtolForward = vtolHover;
    vtolForward.inFwdFlight = true;
    State roverUnarmed = armedRover();
    roverUnarmed.armed = false;

    // Arming is offered to the landed copter and refused to the flying one, and disarming is
    // refused to both: the landed state is not armed, and the flying one is armed but in the air.
    QTest::newRow("landed: arm") << landedCopter() << int(Action::ActionArm) << true;
    QTest::newRow("landed: no disarm") << landedCopter() << int(Action::ActionDisarm) << false;
    QTest::newRow("landed: takeoff") << landedCopter() << int(Action::ActionTakeoff) << true;
    QTest::newRow("landed: no land") << landedCopter() << int(Action::ActionLand) << false;
    QTest::newRow("landed: no go-to") << landedCopter() << int(Action::ActionGotoLocation) << false;
    QTest::newRow("landed: no emergency stop") << landedCopter() << int(Action::ActionEmergencyStop) << false;
    QTest::newRow("flying: no arm") << flyingCopter() << int(Action::ActionArm) << false;
    QTest::newRow("flying: no disarm") << flyingCopter() << int(Action::ActionDisarm) << false;
    QTest::newRow("flying: no takeoff") << flyingCopter() << int(Action::ActionTakeoff) << false;
    QTest::newRow("flying: land") << flyingCopter() << int(Action::ActionLand) << true;
    QTest::newRow("flying: return") << flyingCopter() << int(Action::ActionRTL) << true;
    QTest::newRow("flying: pause") << flyingCopter() << int(Action::ActionPause) << true;
    QTest::newRow("flying: change altitude") << flyingCopter() << int(Action::ActionChangeAltitude) << true;
    QTest::newRow("flying: go-to") << flyingCopter() << int(Action::ActionGotoLocation) << true;
    QTest::newRow("flying: orbit") << flyingCopter() << int(Action::ActionOrbit) << true;
    QTest::newRow("flying: ROI") << flyingCopter() << int(Action::ActionROI) << true;
    QTest::newRow("flying: emergency stop") << flyingCopter() << int(Action::ActionEmergencyStop) << true;
    // The vehicle still counts as flying while it lands, so it is the landing flag alone that
    // withdraws the second land.
    QTest::newRow("landing: no second land") << landing << int(Action::ActionLand) << false;
    // Guided capability gates land as well as go-to, although the state still has its pause, orbit
    // and ROI capabilities.
    QTest::newRow("no guided mode: no go-to") << noGuided << int(Action::ActionGotoLocation) << false;
    QTest::newRow("no guided mode: no land") << noGuided << int(Action::ActionLand) << false;
    // Orbit needs both the firmware's capability and the view's option; this row and the next
    // remove one of them each.
    QTest::newRow("no orbit capability") << noOrbitCapability << int(Action::ActionOrbit) << false;
    QTest::newRow("orbit option off") << orbitOptionOff << int(Action::ActionOrbit) << false;
    QTest::newRow("emergency option off") << emergencyOptionOff << int(Action::ActionEmergencyStop) << false;
    QTest::newRow("rover: go-to when armed") << armedRover() << int(Action::ActionGotoLocation) << true;
    QTest::newRow("rover: never takes off") << roverWithTakeoffBit << int(Action::ActionTakeoff) << false;
    QTest::newRow("rover: no orbit") << armedRover() << int(Action::ActionOrbit) << false;
    QTest::newRow("rover: no change altitude") << armedRover() << int(Action::ActionChangeAltitude) << false;
    QTest::newRow("rover: disarm") << armedRover() << int(Action::ActionDisarm) << true;
    // A ground vehicle moves once armed, never "flying": it is paused and sent home as it drives.
    QTest::newRow("rover: pause when armed") << armedRover() << int(Action::ActionPause) << true;
    QTest::newRow("rover: return when armed") << armedRover() << int(Action::ActionRTL) << true;
    QTest::newRow("rover: no pause unarmed") << roverUnarmed << int(Action::ActionPause) << false;
    QTest::newRow("no mission: no start") << landedCopter() << int(Action::ActionStartMission) << false;
    QTest::newRow("mission: start") << withMission << int(Action::ActionStartMission) << true;
    // The direction offered follows inFwdFlight: a hovering VTOL gets forward flight and not
    // hover, and one in forward flight gets hover. Without the vtol flag the transition is
    // refused, however capable the copter is.
    QTest::newRow("VTOL hovering: to forward flight") << vtolHover << int(Action::ActionVtolTransitionToFwdFlight) << true;
    QTest::newRow("VTOL hovering: not to hover") << vtolHover << int(Action::ActionVtolTransitionToMRFlight) << false;
    QTest::newRow("VTOL forward: to hover") << vtolForward << int(Action::ActionVtolTransitionToMRFlight) << true;
    QTest::newRow("copter: no transition") << flyingCopter() << int(Action::ActionVtolTransitionToFwdFlight) << false;
    // ActionNone is also the value of pendingAction() when nothing waits, so it must not count as
    // an action that can be offered.
    QTest::newRow("none") << flyingCopter() << int(Action::ActionNone) << false;
}

void GuidedActionsControllerTest::availability()
{
    QFETCH(State, state);
    QFETCH(int, action);
    QFETCH(bool, available);
    QCOMPARE(GuidedActionsController::available(Action(action), state), available);
}

void GuidedActionsControllerTest::withoutVehicleNothingWaits()
{
    GuidedActionsController controller;
    // setVehicle() has not been called, so the controller must answer from the absence of a
    // vehicle: nothing is shown, request() returns false and no action is left waiting.
    QVERIFY(!controller.showArm());
    QVERIFY(!controller.request(GuidedActionsController::ActionArm));
    QCOMPARE(controller.pendingAction(), int(GuidedActionsController::ActionNone));
    // Confirming with nothing waiting calls nothing (there is no vehicle to call).
    controller.confirm();
    // Altitudes stay within the guided limits whatever is asked.
    controller.setAltitude(1e6);
    QCOMPARE(controller.altitude(), controller.maximumAltitude());
    controller.setAltitude(-5);
    QCOMPARE(controller.altitude(), controller.minimumAltitude());
    // NaN compares false with both limits, so a plain range comparison would not catch it. The
    // altitude already stands at the minimum from the step before, and must still be there.
    controller.setAltitude(qQNaN());
    QCOMPARE(controller.altitude(), controller.minimumAltitude());
}

// Starts a fresh fixture for the id, replays arming, position and the in-air report from the
// scripted peer, and returns the vehicle only once it shows all of them. On any failure it returns
// null, which callers must check before use. The pointer is of use only until cleanup() resets the
// fixtures.
Vehicle *GuidedActionsControllerTest::flyingVehicle(bool holding, int id)
{
    // PX4's Hold: main mode AUTO (4), sub mode LOITER (3).
    constexpr int kHold = (4 << 16) | (3 << 24);
    std::unique_ptr<PeerVehicleFixture> &fixture = id == 1 ? _fixture : _secondFixture;
    fixture = std::make_unique<PeerVehicleFixture>(id == 1 ? nullptr : _fixture.get());
    fixture->setVehicleId(id);
    QString error;
    // Base mode 1 is MAVLink's custom-mode flag, which makes the custom mode count; kHold works
    // out as 262144 + 50331648 = 50593792. With an empty config the peer keeps its own starting
    // mode, which the last check below requires not to be a guided one.
    const QJsonObject config = holding ? QJsonObject{{"baseMode", 1}, {"customMode", kHold}} : QJsonObject{};
    if (!fixture->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    ScriptedVehicle &peer = fixture->peer();
    peer.command({{"do", "arm"}});
    // GLOBAL_POSITION_INT carries degrees times 1e7 and millimetres: latitude 47.3977420,
    // longitude 8.5455940, 498 m above sea level and 10 m above home. The altitude case relies on
    // both heights.
    peer.command({{"do", "send"},
                  {"name", "GLOBAL_POSITION_INT"},
                  {"fields", QJsonObject{{"lat", 473977420}, {"lon", 85455940}, {"alt", 498000}, {"relative_alt", 10000}}}});
    // Landed state 2 is MAVLink's "in air"; arming alone would not make the vehicle count as
    // flying.
    peer.command({{"do", "send"}, {"name", "EXTENDED_SYS_STATE"}, {"fields", QJsonObject{{"landed_state", 2}}}});
    // The messages must have arrived before the vehicle's state is read below, or the checks could
    // see the state from before them.
    if (!fixture->flushFromPeer()) {
        return nullptr;
    }
    Vehicle *vehicle = fixture->vehicle();
    // The guided mode is compared with what was asked, so a vehicle in the wrong mode fails here
    // rather than later as a puzzling go-to result.
    return vehicle->armed() && vehicle->flying() && vehicle->coordinate().isValid() && vehicle->guidedMode() == holding
               ? vehicle : nullptr;
}

void GuidedActionsControllerTest::waitingActionNeverReachesAnotherVehicle()
{
    Vehicle *vehicle = flyingVehicle();
    QVERIFY(vehicle);
    // Id 2 goes to the second fixture, so the first vehicle stays alive and both are flying at
    // once.
    Vehicle *other = flyingVehicle(false, 2);
    QVERIFY(other);
    GuidedActionsController controller;
    controller.setVehicle(vehicle);
    QVERIFY(controller.request(GuidedActionsController::ActionLand));
    QCOMPARE(controller.pendingAction(), int(GuidedActionsController::ActionLand));
    QSignalSpy executed(&controller, &GuidedActionsController::executed);
    // The other one could land too: the waiting land was meant for the first.
    controller.setVehicle(other);
    QCOMPARE(controller.pendingAction(), int(GuidedActionsController::ActionNone));
    controller.confirm();
    QCOMPARE(executed.count(), 0);
}

// A go-to clicked while the vehicle is already in guided mode waits for the slide unless the
// operator's settings say it need not.
void GuidedActionsControllerTest::gotoInGuidedModeAsTheSettingsSay_data()
{
    QTest::addColumn<bool>("holding");
    QTest::addColumn<bool>("confirmInGuided");
    QTest::addColumn<bool>("waits");

    QTest::newRow("guided, confirmation asked") << true << true << true;
    QTest::newRow("guided, no confirmation") << true << false << false;
    QTest::newRow("not guided, always confirmed") << false << false << true;
}

void GuidedActionsControllerTest::gotoInGuidedModeAsTheSettingsSay()
{
    QFETCH(bool, holding);
    QFETCH(bool, confirmInGuided);
    QFETCH(bool, waits);
    // The setting is written before request(), which is where it is decided whether the go-to
    // waits or runs at once.
    Fact *setting = SettingsManager::instance()->flyViewSettings()->goToLocationRequiresConfirmInGuided();
    setting->setRawValue(confirmInGuided);
    Vehicle *vehicle = flyingVehicle(holding);
    QVERIFY(vehicle);
    GuidedActionsController controller;
    controller.setVehicle(vehicle);
    // The spy must exist before request(): in the row without confirmation, executed is emitted
    // without any confirm().
    QSignalSpy executed(&controller, &GuidedActionsController::executed);
    const QGeoCoordinate goal = vehicle->coordinate().atDistanceAndAzimuth(80, 200);
    QVERIFY(controller.request(GuidedActionsController::ActionGotoLocation, goal));
    // Set to true before the comparisons, because a failing QCOMPARE leaves the function at once
    // and the setting outlives the row.
    setting->setRawValue(true);
    QCOMPARE(controller.pendingAction(), waits ? int(GuidedActionsController::ActionGotoLocation)
                                               : int(GuidedActionsController::ActionNone));
    QCOMPARE(executed.count(), waits ? 0 : 1);
    // Two default-constructed coordinates compare equal, so this also shows that no target is set
    // while the go-to still waits.
    QCOMPARE(controller.gotoTarget(), waits ? QGeoCoordinate() : goal);
}

// Where a confirmed go-to sends the vehicle lasts until something else moves it or it stops.
void GuidedActionsControllerTest::gotoTargetLasts_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("kept");

    QTest::newRow("altitude changed") << QStringLiteral("altitude") << true;
    QTest::newRow("returned") << QStringLiteral("return") << false;
    QTest::newRow("paused") << QStringLiteral("pause") << false;
    QTest::newRow("disarmed") << QStringLiteral("disarm") << false;
    QTest::newRow("another vehicle") << QStringLiteral("vehicle") << false;
}

void GuidedActionsControllerTest::gotoTargetLasts()
{
    QFETCH(QString, then);
    QFETCH(bool, kept);
    Vehicle *vehicle = flyingVehicle();
    QVERIFY(vehicle);
    GuidedActionsController controller;
    controller.setVehicle(vehicle);
    // A point 120 m to the north-east, far enough from the vehicle not to be confused with its own
    // position.
    const QGeoCoordinate goal = vehicle->coordinate().atDistanceAndAzimuth(120, 45);
    QVERIFY(controller.request(GuidedActionsController::ActionGotoLocation, goal));
    // Only the confirmation sends it.
    QVERIFY(!controller.gotoTarget().isValid());
    controller.confirm();
    QCOMPARE(controller.gotoTarget(), goal);

    // Each branch is one later event. The altitude change keeps the target, since the vehicle
    // still heads for the same place.
    if (then == QLatin1String("altitude")) {
        QVERIFY(controller.request(GuidedActionsController::ActionChangeAltitude));
        controller.setAltitude(30);
        controller.confirm();
    } else if (then == QLatin1String("return")) {
        QVERIFY(controller.request(GuidedActionsController::ActionRTL));
        controller.confirm();
    } else if (then == QLatin1String("pause")) {
        QVERIFY(controller.request(GuidedActionsController::ActionPause));
        controller.confirm();
    } else if (then == QLatin1String("disarm")) {
        // The disarm comes from the vehicle's side and not through the controller, so the target
        // has to follow the reported state too.
        _fixture->peer().command({{"do", "disarm"}});
        QVERIFY(_fixture->flushFromPeer());
        QVERIFY(!vehicle->armed());
    } else {
        // Taking the vehicle away stands for switching to another one; the target belonged to the
        // vehicle that was left.
        controller.setVehicle(nullptr);
    }
    QCOMPARE(controller.gotoTarget(), kept ? goal : QGeoCoordinate());
}

// The bar starts at the vehicle's height and sends the difference to the height chosen: the
// vehicle goes to that height above home, wherever it flies now.
void GuidedActionsControllerTest::changeAltitudeToTheChosenHeight()
{
    Vehicle *vehicle = flyingVehicle();
    QVERIFY(vehicle);
    // Home lies at 488 m above sea level, which with the vehicle at 498 m agrees with its reported
    // relative height of 10 m.
    _fixture->peer().command({{"do", "send"},
                              {"name", "HOME_POSITION"},
                              {"fields", QJsonObject{{"latitude", 473977420}, {"longitude", 85455940}, {"altitude", 488000}}}});
    QVERIFY(_fixture->flushFromPeer());
    QVERIFY(vehicle->homePosition().isValid());
    GuidedActionsController controller;
    controller.setVehicle(vehicle);
    QVERIFY(controller.request(GuidedActionsController::ActionChangeAltitude));
    // The starting value is the height above home, 10 m, and not the 498 m above sea level.
    QCOMPARE(controller.altitude(), 10.0);
    controller.setAltitude(35);
    controller.confirm();
    // The command has to reach the peer before the list of commands received there is read.
    QVERIFY(_fixture->flushToPeer());
    const QList<QJsonObject> sent = _fixture->commandsAtPeer(MAV_CMD_DO_REPOSITION);
    QCOMPARE(sent.size(), 1);
    // Param 7 of the reposition command is the altitude. The difference is 35 - 10 = 25 m, and 498
    // + 25 = 523, which equals 488 + 35. Rounding absorbs floating-point error, and the L suffixes
    // match the long that lround() returns, as QCOMPARE wants equal types.
    QCOMPARE(std::lround(sent.first().value("fields").toObject().value("param7").toDouble()), 488L + 35L);
}

// The slide runs the waiting action once and the guided bar goes with it, whatever the vehicle
// then answers: a second slide finds nothing waiting.
void GuidedActionsControllerTest::slideUsesTheActionOnce()
{
    Vehicle *vehicle = flyingVehicle();
    QVERIFY(vehicle);
    GuidedActionsController controller;
    controller.setVehicle(vehicle);
    QSignalSpy executed(&controller, &GuidedActionsController::executed);
    QVERIFY(controller.request(GuidedActionsController::ActionPause));
    // Created after request(), so it counts only the change made by confirm() and not the one that
    // set the action waiting.
    QSignalSpy pending(&controller, &GuidedActionsController::pendingChanged);
    controller.confirm();
    QCOMPARE(controller.pendingAction(), int(GuidedActionsController::ActionNone));
    QCOMPARE(pending.count(), 1);
    controller.confirm();
    QCOMPARE(executed.count(), 1);
    QCOMPARE(executed.first().first().toInt(), int(GuidedActionsController::ActionPause));
}

OBK_REGISTER_TEST(GuidedActionsControllerTest);
#include "GuidedActionsControllerTest.moc"
