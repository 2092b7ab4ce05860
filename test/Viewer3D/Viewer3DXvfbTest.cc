#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/UnitsSettings.h"
#include "Settings/Viewer3DSettings.h"
#include "Vehicle/Vehicle.h"
#include "Viewer3D/Viewer3DCameraController.h"
#include "Viewer3D/Viewer3DInstancing.h"
#include "Viewer3D/Viewer3DManager.h"
#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtGui/QImage>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

// A list QML hands over, as a JavaScript value or already converted.
QVariantList toList(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        return value.value<QJSValue>().toVariant().toList();
    }
    return value.toList();
}

} // namespace

// The 3D view in the program's main window on a real X server, opened from the Fly view's tool
// strip: the camera without a map, a scripted vehicle's mission drawn as cones and legs, and the
// scale bar in both distance units. Mesa draws the scene in software there.
class Viewer3DXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    Viewer3DXvfbTest() : MainWindowVehicleTest(envFlag, "Viewer3DXvfbTest", "viewer3d") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openedFromToolStripWithoutMap();
    void missionDrawnAsConesAndLegs();
    void scaleBarInOperatorUnits_data();
    void scaleBarInOperatorUnits();

private:
    static constexpr const char *envFlag = "OBK_VIEWER3D_ON_DISPLAY";
    static constexpr int kConnectMs = 120000;
    static constexpr double kLatitude = 47.3977;
    static constexpr double kLongitude = 8.5456;
    static constexpr double kAmsl = 488.0;

    // Clicks the tool strip's 3D button and waits for the scene to be drawn.
    QQuickItem *open3DView();
    Viewer3DCameraController *controller(QQuickItem *view) const
    {
        return qobject_cast<Viewer3DCameraController *>(view->property("cameraController").value<QObject *>());
    }
    Vehicle *connectVehicleWithMission();
    void closeSetupReminder();
    // Whether some pixel of the box around `point` has the hue asked for.
    static bool colourNear(const QImage &image, const QPointF &point, const std::function<bool(QColor)> &match);
};

void Viewer3DXvfbTest::initTestCase()
{
    prepareProcess();
}

void Viewer3DXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    setUpCase();
    SettingsManager::instance()->viewer3DSettings()->enabled()->setRawValue(true);
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
}

void Viewer3DXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    Viewer3DManager::instance()->setDisplayMode(Viewer3DManager::Map);
    tearDownCase();
}

QQuickItem *Viewer3DXvfbTest::open3DView()
{
    QQuickItem *action = shown(QStringLiteral("flyViewAction_viewer3D"));
    if (!action || action->property("text").toString() != QStringLiteral("3D View")) {
        return nullptr;
    }
    XvfbRun::click(action);
    QQuickItem *view = shown(QStringLiteral("viewer3DView"));
    if (!view || !OBKTest::waitForFrameSwap(_window.get(), kWaitMs)) {
        return nullptr;
    }
    return view;
}

bool Viewer3DXvfbTest::colourNear(const QImage &image, const QPointF &point, const std::function<bool(QColor)> &match)
{
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            const QPoint at(int(point.x()) + dx, int(point.y()) + dy);
            if (image.rect().contains(at) && match(image.pixelColor(at))) {
                return true;
            }
        }
    }
    return false;
}

void Viewer3DXvfbTest::closeSetupReminder()
{
    // The copter's parameters leave its frame unset: the set-up reminder opens at connect.
    const auto reminder = [this]() -> QQuickItem * {
        for (QObject *object : _window->findChildren<QObject *>()) {
            if (object->inherits("QQuickPopup") && object->property("opened").toBool()) {
                return object->findChild<QQuickItem *>(QStringLiteral("popupDialog_acceptButton"));
            }
        }
        return nullptr;
    };
    if (QTest::qWaitFor([&] { return reminder() != nullptr; }, 2000)) {
        if (XvfbRun::clickWhenStill(_window.get(), reminder, kWaitMs)) {
            (void)QTest::qWaitFor([&] { return reminder() == nullptr; }, kWaitMs);
        }
    }
}

Vehicle *Viewer3DXvfbTest::connectVehicleWithMission()
{
    const QGeoCoordinate home(kLatitude, kLongitude, kAmsl);
    struct Item
    {
        int command;
        QGeoCoordinate at;
        double altitude;
    };
    // Home, takeoff above it, two waypoints 20 m north and 20 m east, and back to launch.
    const QList<Item> items{{MAV_CMD_NAV_WAYPOINT, home, kAmsl},
                            {MAV_CMD_NAV_TAKEOFF, home, 10},
                            {MAV_CMD_NAV_WAYPOINT, home.atDistanceAndAzimuth(20, 0), 15},
                            {MAV_CMD_NAV_WAYPOINT, home.atDistanceAndAzimuth(20, 90), 20},
                            {MAV_CMD_NAV_RETURN_TO_LAUNCH, QGeoCoordinate(0, 0), 0}};
    QJsonArray stored;
    for (qsizetype i = 0; i < items.size(); ++i) {
        stored.append(QJsonObject{{"command", items[i].command},
                                  {"frame", int(i == 0 ? MAV_FRAME_GLOBAL : MAV_FRAME_GLOBAL_RELATIVE_ALT)},
                                  {"x", qRound(items[i].at.latitude() * 1e7)},
                                  {"y", qRound(items[i].at.longitude() * 1e7)},
                                  {"z", items[i].altitude}});
    }
    const QJsonObject params{
        {"file", OBKTest::autopilotDataPath(QStringLiteral("ardupilot/offline-editing/Copter.OfflineEditing.params"))},
        {"floatValues", true}};
    const QJsonObject config{{"autopilot", int(MAV_AUTOPILOT_ARDUPILOTMEGA)}, {"type", int(MAV_TYPE_QUADROTOR)},
                             {"baseMode", int(MAV_MODE_FLAG_CUSTOM_MODE_ENABLED)}, {"customMode", 0},
                             {"systemStatus", int(MAV_STATE_STANDBY)}, {"heartbeatMs", 250},
                             {"params", params},
                             {"acks", QJsonObject{{QString::number(MAV_CMD_SET_MESSAGE_INTERVAL), "accept"}}},
                             {"missions", QJsonObject{{"plans", QJsonObject{{"0", stored}}}}}};
    Vehicle *vehicle = startVehicle(config, [](Vehicle *v) { return v->initialConnectComplete(); }, kConnectMs);
    if (!vehicle) {
        return nullptr;
    }
    const qint64 lat = std::llround(kLatitude * 1e7);
    const qint64 lon = std::llround(kLongitude * 1e7);
    _peer->command({{"do", "send"}, {"name", "HOME_POSITION"},
                    {"fields", QJsonObject{{"latitude", lat}, {"longitude", lon}, {"altitude", qint64(kAmsl * 1000)}}}});
    _peer->command({{"do", "send"}, {"name", "GLOBAL_POSITION_INT"},
                    {"fields", QJsonObject{{"lat", lat}, {"lon", lon}, {"alt", qint64(kAmsl * 1000)},
                                           {"relative_alt", 0}}}});
    if (!advanceUntil([vehicle] { return vehicle->coordinate().isValid() && vehicle->homePosition().isValid(); })) {
        return nullptr;
    }
    return vehicle;
}

void Viewer3DXvfbTest::openedFromToolStripWithoutMap()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QQuickItem *view = open3DView();
    QVERIFY(view);
    QCOMPARE(Viewer3DManager::instance()->displayMode(), Viewer3DManager::View3D);
    QCOMPARE(find(QStringLiteral("flyViewAction_viewer3D"))->property("text").toString(), QStringLiteral("Fly"));

    // No map file: the camera looks at the origin from the side, slightly above.
    Viewer3DCameraController *camera = controller(view);
    QVERIFY(camera);
    QCOMPARE(camera->orbitCenter(), QVector3D());
    QCOMPARE(camera->heading(), 0.0);
    QCOMPARE(camera->tilt(), 75.0);
    QCOMPARE(camera->distance(), 400.0);
    QCOMPARE(camera->viewportSize(), QSizeF(view->width(), view->height()));
    screenshot(QStringLiteral("without-map"));

    // "Fly" goes back to the map.
    XvfbRun::click(find(QStringLiteral("flyViewAction_viewer3D")));
    QTRY_COMPARE(Viewer3DManager::instance()->displayMode(), Viewer3DManager::Map);
    QTRY_VERIFY(!find(QStringLiteral("viewer3DView")) || !find(QStringLiteral("viewer3DView"))->isVisible());
    QVERIFY(find(QStringLiteral("flyViewMap"))->isVisible());
}

void Viewer3DXvfbTest::missionDrawnAsConesAndLegs()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicleWithMission();
    QVERIFY(vehicle);
    closeSetupReminder();
    QQuickItem *view = open3DView();
    QVERIFY(view);

    QVariant result;
    QVERIFY(QMetaObject::invokeMethod(view, "vehicleItems", Q_RETURN_ARG(QVariant, result)));
    QList<QObject *> vehicleItems;
    for (const QVariant &item : toList(result)) {
        vehicleItems.append(item.value<QObject *>());
    }
    QCOMPARE(vehicleItems.size(), 1);
    QObject *items = vehicleItems.first();
    auto *cones = qobject_cast<Viewer3DInstancing *>(items->property("waypointInstancing").value<QObject *>());
    auto *legs = qobject_cast<Viewer3DInstancing *>(items->property("pathInstancing").value<QObject *>());
    QVERIFY(cones && legs);
    QTRY_COMPARE_WITH_TIMEOUT(cones->count(), 4, kWaitMs);
    QCOMPARE(legs->count(), 3);

    // Green "T", two black numbered waypoints, orange "L" at home at the second waypoint's height.
    QStringList names;
    QList<int> numbers;
    for (const QVariant &label : toList(items->property("labels"))) {
        names.append(label.toMap().value("itemName").toString());
        numbers.append(label.toMap().value("index").toInt());
    }
    QCOMPARE(names, (QStringList{"T", "W", "W", "L"}));
    QCOMPARE(numbers.mid(1, 2), (QList<int>{2, 3}));
    const QList<QColor> colours{QColor("green"), QColor("black"), QColor("black"), QColor("orange")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(cones->entries().at(i).color, colours.at(i));
    }
    const QVector3D launch = cones->entries().at(3).position;
    QVERIFY(std::abs(launch.x()) < 1.0f && std::abs(launch.y()) < 1.0f);
    QVERIFY(std::abs(launch.z() - 200.0f) < 0.5f);
    QVERIFY(std::abs(cones->entries().at(1).position.y() - 200.0f) < 1.0f);
    // Takeoff to the first waypoint and on to the second in orange, the way home in red.
    QCOMPARE(legs->entries().at(0).color, QColor("orange"));
    QCOMPARE(legs->entries().at(1).color, QColor("orange"));
    QCOMPARE(legs->entries().at(2).color, QColor("red"));

    // What is drawn: the takeoff cone green and the launch cone orange where they stand.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    const QImage image = _window->grabWindow();
    screenshot(QStringLiteral("mission"));
    const qreal ratio = image.width() / qreal(_window->width());
    const auto onScreen = [&](const QVector3D &scenePoint) {
        QVector3D local;
        QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, local), Q_ARG(QVector3D, scenePoint));
        return view->mapToScene(QPointF(local.x(), local.y())) * ratio;
    };
    QVERIFY2(colourNear(image, onScreen(cones->entries().at(0).position),
                        [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }),
             "no green takeoff cone drawn");
    QVERIFY2(colourNear(image, onScreen(cones->entries().at(3).position),
                        [](QColor c) { return c.red() > 100 && c.red() > c.green() + 20 && c.green() > c.blue() + 20; }),
             "no orange launch cone drawn");
}

void Viewer3DXvfbTest::scaleBarInOperatorUnits_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("metresPer100Px");
    QTest::addColumn<QString>("text");

    QTest::newRow("feet") << int(UnitsSettings::HorizontalDistanceUnitsFeet) << 160.0 << QStringLiteral("500 ft");
    QTest::newRow("metres, kilometres") << int(UnitsSettings::HorizontalDistanceUnitsMeters) << 1600.0
                                        << QStringLiteral("2 km");
    QTest::newRow("metres, 1000 is not above") << int(UnitsSettings::HorizontalDistanceUnitsMeters) << 1400.0
                                               << QStringLiteral("1000 m");
}

void Viewer3DXvfbTest::scaleBarInOperatorUnits()
{
    if (!onDisplay()) {
        return;
    }
    QFETCH(int, units);
    QFETCH(double, metresPer100Px);
    QFETCH(QString, text);

    SettingsManager::instance()->unitsSettings()->horizontalDistanceUnits()->setRawValue(units);
    QVERIFY(openWindow());
    QQuickItem *view = open3DView();
    QVERIFY(view);
    QQuickItem *scaleText = shown(QStringLiteral("viewer3DScaleText"));
    QVERIFY(scaleText);

    // The distance that makes 100 pixels that long at the orbit centre (a wide lens for the far ones).
    Viewer3DCameraController *camera = controller(view);
    camera->setFieldOfView(120.0);
    const double unitsPerPixel = metresPer100Px / (100.0 * 0.1);
    camera->setDistance(unitsPerPixel * camera->viewportSize().height() / (2.0 * std::tan(M_PI / 3.0)));
    QVERIFY(std::abs(camera->sceneUnitsPerPixel() - unitsPerPixel) < 1e-6);
    QTRY_COMPARE(scaleText->property("text").toString(), text);
    screenshot(QStringLiteral("scale-") + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                .remove(QLatin1Char(',')));
}

OBK_REGISTER_TEST(Viewer3DXvfbTest);
#include "Viewer3DXvfbTest.moc"
