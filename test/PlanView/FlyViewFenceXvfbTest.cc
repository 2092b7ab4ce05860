#include "PlanViewWindowTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MissionManager/GeoFenceController.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <utility>

// The fence the scripted ArduPilot copter holds, on the Fly view in the program's main window on
// a real X server: drawn in the Plan view's fence colours, and faint while the vehicle says its
// fence is off.
class FlyViewFenceXvfbTest : public QObject, protected PlanViewWindowTest
{
    Q_OBJECT

public:
    FlyViewFenceXvfbTest() : PlanViewWindowTest(envFlag, "FlyViewFenceXvfbTest", "fly-view-fence") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init();
    void cleanup();
    void fenceDrawnAsTheVehicleKeepsIt();

private:
    static constexpr const char *envFlag = "OBK_FLY_VIEW_FENCE_ON_DISPLAY";
    // SYS_STATUS's geofence sensor bit.
    static constexpr int kFenceBit = 0x100000;

    void sendSensors(bool fenceEnabled);
};

void FlyViewFenceXvfbTest::init()
{
    if (XvfbRun::onDisplay(envFlag)) {
        setUpCase();
    }
}

void FlyViewFenceXvfbTest::cleanup()
{
    if (XvfbRun::onDisplay(envFlag)) {
        tearDownCase();
    }
}

void FlyViewFenceXvfbTest::sendSensors(bool fenceEnabled)
{
    // Gyro, accelerometer and compass beside the fence, so a mix-up of the bits shows.
    _peer->command({{"do", "send"},
                    {"name", "SYS_STATUS"},
                    {"fields", QJsonObject{{"onboard_control_sensors_present", kFenceBit | 7},
                                           {"onboard_control_sensors_enabled", (fenceEnabled ? kFenceBit : 0) | 7},
                                           {"onboard_control_sensors_health", kFenceBit | 7}}}});
}

void FlyViewFenceXvfbTest::fenceDrawnAsTheVehicleKeepsIt()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    // An inclusion square of four vertices some 200 m across around the copter's place.
    QJsonArray fence;
    const double d = 0.001;
    for (const auto &[dLat, dLon] : {std::pair{d, -d}, std::pair{d, d}, std::pair{-d, d}, std::pair{-d, -d}}) {
        fence.append(QJsonObject{{"command", 5001}, {"frame", 0}, {"param1", 4},
                                 {"x", qint64(std::llround((kLatitude + dLat) * 1e7))},
                                 {"y", qint64(std::llround((kLongitude + dLon) * 1e7))}});
    }
    Vehicle *vehicle = connectCopter(QStringLiteral("57356"), kGuided, QJsonObject{{"plans", QJsonObject{{"1", fence}}}});
    QVERIFY(vehicle);
    sendSensors(false);
    QVERIFY(advanceUntil([&] { return (vehicle->sensorsPresentBits() & kFenceBit) != 0; }));

    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QQuickItem *map = shown(QStringLiteral("flyViewMap"));
    QVERIFY(map);
    map->setProperty("zoomLevel", 16.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude, kLongitude)));
    QQuickItem *view = find(QStringLiteral("mainView_fly"));
    QQuickItem *polygon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((polygon = XvfbRun::findVisible(view, QStringLiteral("flyViewFencePolygon"))) != nullptr,
                             kWaitMs);
    QCOMPARE(polygon->property("path").toList().size(), 4);
    const auto borderColour = [&] { return polygon->property("border").value<QObject *>()->property("color").value<QColor>(); };
    // Kept in, as the Plan view says it: green, not the mission path's orange.
    QCOMPARE(borderColour(), QColor(QStringLiteral("green")));
    // Off at the vehicle: faint.
    QTRY_VERIFY(polygon->opacity() < 1.0);
    QVERIFY(!map->property("fenceActive").toBool());
    QTRY_VERIFY(XvfbRun::findVisible(view, QStringLiteral("flyViewFenceOffLabel")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-off"));

    // Switched on: drawn in full.
    sendSensors(true);
    QVERIFY(advanceUntil([&] { return (vehicle->sensorsEnabledBits() & kFenceBit) != 0; }));
    QTRY_COMPARE(polygon->opacity(), 1.0);
    QVERIFY(map->property("fenceActive").toBool());
    QTRY_VERIFY(!XvfbRun::findVisible(view, QStringLiteral("flyViewFenceOffLabel")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("fence-on"));
}

OBK_REGISTER_TEST(FlyViewFenceXvfbTest);
#include "FlyViewFenceXvfbTest.moc"
