#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_enums.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

// What the operator sees when the vehicle refuses a plan transfer, in the program's main window on
// a real X server with the scripted ArduPilot vehicle over UDP: a go-to chosen on the Fly view's
// map and confirmed on the guided bar, and the mission read of the connect sequence.
class PlanTransferXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    PlanTransferXvfbTest() : MainWindowVehicleTest(envFlag, "PlanTransferXvfbTest", "plan-transfer") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void refusedGotoIsShown();
    void refusedMissionReadIsShown();

private:
    static constexpr const char *envFlag = "OBK_PLAN_TRANSFER_ON_DISPLAY";
    // The connect sequence (parameters, mission, fence, rally points) on the fixture's clock.
    static constexpr int kConnectMs = 120000;
    static constexpr double kLatitude = -35.3632;
    static constexpr double kLongitude = 149.1652;
    // ArduCopter's GUIDED custom mode.
    static constexpr int kGuided = 4;

    // Starts the scripted ArduCopter with `missions` as its mission server's set-up and waits until
    // its vehicle is the active one and its connect sequence is over; null on failure.
    Vehicle *connectVehicle(const QJsonObject &missions);
    void send(const QString &name, const QJsonObject &fields);
    // The texts of the message dialogs open in the window, but for the reminder that the copter's
    // set-up is unfinished (its parameters leave the frame unset), which also opens at connect.
    // The Ok button of that reminder while it is open; null otherwise.
    QQuickItem *setupReminderButton() const;
    OBKAppMessages::Presenter _previousPresenter;
};

void PlanTransferXvfbTest::initTestCase()
{
    prepareProcess();
}

void PlanTransferXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
    // What the application does at start-up: the operator's messages open the window's dialog.
    _previousPresenter = OBKAppMessages::setPresenter([this](OBKAppMessages::Kind, const QString &message, const QString &title) {
        if (_window) {
            QMetaObject::invokeMethod(_window.get(), "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
        }
    });
}

void PlanTransferXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    OBKAppMessages::setPresenter(_previousPresenter);
    tearDownCase();
}

Vehicle *PlanTransferXvfbTest::connectVehicle(const QJsonObject &missions)
{
    // A copter with its parameters, fence and rally point support, that takes message rates; it
    // has no DO_REPOSITION, so a go-to goes as a guided-mode mission item.
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
        {"floatValues", true}};
    const QJsonObject acks{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"},
                           {QString::number(MAV_CMD_DO_REPOSITION), "unsupported"}};
    const QJsonObject config{{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_QUADROTOR)},
                             {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"customMode", kGuided},
                             {"systemStatus", int(MAV_STATE_ACTIVE)}, {"followModes", true}, {"heartbeatMs", 250},
                             {"params", params}, {"acks", acks},
                             {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
                             {"missions", missions}};
    return startVehicle(config, [](Vehicle *vehicle) { return vehicle->initialConnectComplete(); }, kConnectMs);
}

void PlanTransferXvfbTest::send(const QString &name, const QJsonObject &fields)
{
    _peer->command({{"do", "send"}, {"name", name}, {"fields", fields}});
}



QQuickItem *PlanTransferXvfbTest::setupReminderButton() const
{
    for (QObject *object : _window->findChildren<QObject *>()) {
        if (object->inherits("QQuickPopup") && object->property("opened").toBool() &&
            object->property("text").toString() == kSetupReminder) {
            return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
        }
    }
    return nullptr;
}

void PlanTransferXvfbTest::refusedGotoIsShown()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicle({{"guidedResult", int(MAV_MISSION_DENIED)}});
    QVERIFY(vehicle);
    // At a known place, armed in GUIDED: with its active state, in the air.
    send(QStringLiteral("GLOBAL_POSITION_INT"), {{"lat", qint64(std::llround(kLatitude * 1e7))},
                                                 {"lon", qint64(std::llround(kLongitude * 1e7))},
                                                 {"alt", 600000}, {"relative_alt", 20000}});
    _peer->command({{"do", "arm"}});
    QVERIFY(advanceUntil([vehicle] { return vehicle->armed() && vehicle->flying() && vehicle->coordinate().isValid(); }));
    QVERIFY2(shownMessages().isEmpty(), qPrintable(shownMessages().join(QLatin1Char('\n'))));
    // The set-up reminder covers the map: the operator closes it first.
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), [this] { return setupReminderButton(); }, kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(!setupReminderButton(), kWaitMs);

    QQuickItem *map = find(QStringLiteral("flyViewMap"));
    QVERIFY(map && map->isVisible());
    map->setProperty("zoomLevel", 17.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    const QPointF local(map->width() / 2 + 120, map->height() / 2 + 60);
    QGeoCoordinate target;
    QVERIFY(QMetaObject::invokeMethod(map, "toCoordinate", Q_RETURN_ARG(QGeoCoordinate, target), Q_ARG(QPointF, local),
                                      Q_ARG(bool, false)));
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, map->mapToScene(local).toPoint());
    QQuickItem *gotoLocation = shown(QStringLiteral("flyViewMapClick_goto"));
    QVERIFY(gotoLocation);
    XvfbRun::click(gotoLocation);
    QQuickItem *confirm = shown(QStringLiteral("guidedBarConfirm"));
    QVERIFY(confirm);
    // Nothing reaches the vehicle before the slide.
    QVERIFY(_peer->events(QStringLiteral("guidedItem")).isEmpty());
    screenshot(QStringLiteral("goto-waiting"));
    XvfbRun::slideToEnd(confirm);

    // The item reached the vehicle, which refused it; the operator is told so.
    const QJsonObject item = _peer->waitForEvent(QStringLiteral("guidedItem"), {}, kWaitMs).value("fields").toObject();
    QVERIFY2(!item.isEmpty(), "no guided-mode item at the vehicle");
    QCOMPARE(item.value("current").toInt(), 2);
    QVERIFY(std::abs(item.value("x").toDouble() - target.latitude()) < 1e-5);
    QVERIFY(std::abs(item.value("y").toDouble() - target.longitude()) < 1e-5);
    const QString refusal = QStringLiteral("Mission transfer failed. Error: Vehicle did not accept guided item: "
                                           "Not accepting any mission commands.");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{refusal}, kWaitMs);
    screenshot(QStringLiteral("goto-refused"));
}

void PlanTransferXvfbTest::refusedMissionReadIsShown()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    const QJsonArray reject{QJsonObject{{"type", int(MAV_MISSION_TYPE_MISSION)}, {"read", true},
                                        {"result", int(MAV_MISSION_UNSUPPORTED)}}};
    QVERIFY(connectVehicle({{"reject", reject}}));
    const QString error = QStringLiteral("Mission transfer failed. Error: Command is not supported.");
    QTRY_COMPARE_WITH_TIMEOUT(shownMessages(), QStringList{error}, kWaitMs);
    screenshot(QStringLiteral("read-refused"));
}

OBK_REGISTER_TEST(PlanTransferXvfbTest);
#include "PlanTransferXvfbTest.moc"
