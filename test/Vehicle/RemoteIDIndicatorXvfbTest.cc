#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/RemoteIDSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/RemoteIDManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <functional>

// The Remote ID indicator in the program's main window on a real X server, with the scripted
// vehicle over UDP as the Remote ID device: the operator declares an emergency from the
// indicator's page by holding its button, the broadcast carries it, and the same button clears it.
class RemoteIDIndicatorXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    RemoteIDIndicatorXvfbTest() : MainWindowVehicleTest(envFlag, "RemoteIDIndicatorXvfbTest", "remote-id") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { setUpCase(); }
    void cleanup() { tearDownCase(); }
    void emergencyDeclaredAndClearedFromTheIndicator();

private:
    static constexpr const char *envFlag = "OBK_REMOTE_ID_INDICATOR_ON_DISPLAY";
    void armStatus();
    // Runs the clock, with the device's arm statuses, until the vehicle has broadcast a SELF_ID
    // of that description type.
    bool selfIDBroadcast(int descriptionType);
    // Presses the button and holds it until `done`; false after the bound.
    bool hold(QQuickItem *button, const std::function<bool()> &done);
};

void RemoteIDIndicatorXvfbTest::armStatus()
{
    _peer->command({{"do", "send"},
                    {"name", "OPEN_DRONE_ID_ARM_STATUS"},
                    {"compid", 236},
                    {"fields", QJsonObject{{"status", 0}, {"error", ""}}}});
}

bool RemoteIDIndicatorXvfbTest::selfIDBroadcast(int descriptionType)
{
    const auto broadcast = [&] {
        return !_peer
                    ->waitForEvent(
                        [descriptionType](const QJsonObject &event) {
                            return event.value("event").toString() == QLatin1String("message") &&
                                   event.value("name").toString() == QLatin1String("OPEN_DRONE_ID_SELF_ID") &&
                                   event.value("fields").toObject().value("description_type").toInt() ==
                                       descriptionType;
                        },
                        0)
                    .isEmpty();
    };
    // The device goes quiet for the vehicle after 2.5 s of the clock without an arm status.
    int spins = 0;
    return advanceUntil([&] {
        if (spins++ % 20 == 0) {
            armStatus();
        }
        return broadcast();
    });
}

bool RemoteIDIndicatorXvfbTest::hold(QQuickItem *button, const std::function<bool()> &done)
{
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mousePress(_window.get(), Qt::LeftButton, {}, centre);
    const bool held = QTest::qWaitFor(done, kWaitMs);
    QTest::mouseRelease(_window.get(), Qt::LeftButton, {}, centre);
    return held;
}

void RemoteIDIndicatorXvfbTest::emergencyDeclaredAndClearedFromTheIndicator()
{
    if (!onDisplay()) {
        return;
    }
    RemoteIDSettings *settings = SettingsManager::instance()->remoteIDSettings();
    settings->sendSelfID()->setRawValue(false);
    settings->selfIDType()->setRawValue(0);
    QVERIFY(openWindow());
    Vehicle *vehicle = startVehicle({{"autopilot", 3}, {"type", 2}, {"baseMode", 1}, {"heartbeatMs", 250}});
    QVERIFY(vehicle);
    RemoteIDManager *rid = vehicle->remoteIDManager();
    armStatus();
    QVERIFY(advanceUntil([rid] { return rid->available(); }));

    QVERIFY(clickShown(QStringLiteral("remoteIdIndicator")));
    QVERIFY(shown(QStringLiteral("remoteIdPage")));
    QQuickItem *button = shown(QStringLiteral("remoteIdEmergencyButton"));
    QVERIFY(button);
    QCOMPARE(button->property("text").toString(), QStringLiteral("Declare Emergency"));
    screenshot(QStringLiteral("page"));

    // A tap declares nothing.
    XvfbRun::click(button);
    QVERIFY(!rid->emergencyDeclared());

    QVERIFY(hold(button, [rid] { return rid->emergencyDeclared(); }));
    QTRY_COMPARE_WITH_TIMEOUT(button->property("text").toString(), QStringLiteral("Clear Emergency"), kWaitMs);
    QVERIFY(selfIDBroadcast(1));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("emergency-declared"));

    // Cleared, the self-ID goes on with the settings' flight purpose.
    QVERIFY(hold(button, [rid] { return !rid->emergencyDeclared(); }));
    QTRY_COMPARE_WITH_TIMEOUT(button->property("text").toString(), QStringLiteral("Declare Emergency"), kWaitMs);
    QVERIFY(selfIDBroadcast(0));
}

OBK_REGISTER_TEST(RemoteIDIndicatorXvfbTest);
#include "RemoteIDIndicatorXvfbTest.moc"
