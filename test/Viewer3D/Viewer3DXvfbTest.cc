/*
 * Drives the real main window by simulated clicks and checks the 3D view both through its objects'
 * properties and through pixels of the grabbed window. Each case leaves at once without a display,
 * otherwise opens the window and enters the view through open3DView(). Settings, the display mode
 * and the map are reached through singletons that outlive a window, so init() and cleanup() reset
 * what the cases change. Scene points are compared with the picture by way of onScreen(), on a
 * scale of 10 scene units to the metre with x east, y north and z up.
 */
#include "MapEngine/TileTestSupport.h"
#include "Vehicle/MainWindowVehicleTest.h"
#include "Viewer3D/OsmTestFile.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "QmlControls/OBKFileDialogController.h"
#include "Settings/SettingsManager.h"
#include "Settings/UnitsSettings.h"
#include "Settings/Viewer3DSettings.h"
#include "Utilities/Geo/OBKGeo.h"
#include "Utilities/Network/OBKHttpTestServer.h"
#include "Vehicle/Vehicle.h"
#include "Viewer3D/Providers/Viewer3DMapProvider.h"
#include "Viewer3D/Viewer3DCameraController.h"
#include "Viewer3D/Viewer3DInstancing.h"
#include "Viewer3D/Viewer3DManager.h"
#include "Viewer3D/Viewer3DTerrainTexture.h"
#include "Viewer3D/Viewer3DTileQuery.h"
#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLineF>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QVector3D>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QJSValue>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

// A list QML hands over, as a JavaScript value or already converted.
QVariantList toList(const QVariant &value)
{
    // A JavaScript array arrives wrapped in a QJSValue, which has to be unwrapped to a QVariant
    // before it becomes a list. A value that is no list yields an empty one, so callers check the
    // size or contents.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        return value.value<QJSValue>().toVariant().toList();
    }
    return value.toList();
}

} // namespace

// The 3D view in the program's main window on a real X server, opened from the Fly view's tool
// strip: the camera without a map, the buildings of a file chosen on the settings page standing on
// ground draped with the scripted server's tiles, a scripted vehicle's mission drawn as cones and
// legs, and the scale bar in both distance units. Mesa draws the scene in software there.
class Viewer3DXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    Viewer3DXvfbTest() : MainWindowVehicleTest(envFlag, "Viewer3DXvfbTest", "viewer3d") { drawsScene3D(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void openedFromToolStripWithoutMap();
    void buildingsOnMapTexturedGround();
    void missionDrawnAsConesAndLegs();
    void scaleBarInOperatorUnits_data();
    void scaleBarInOperatorUnits();

private:
    // Names the environment variable that tells whether this process runs on the display. init()
    // and cleanup() test the same flag, so setup and teardown are either both done or both
    // skipped.
    static constexpr const char *envFlag = "OBK_VIEWER3D_ON_DISPLAY";
    // Two minutes, in milliseconds, for the whole initial connect. It is passed to startVehicle()
    // in place of the shorter waits used for single steps.
    static constexpr int kConnectMs = 120000;
    // This position serves both as the vehicle's home and as the middle of the written map file,
    // so offsets in the cases are counted from it.
    static constexpr double kLatitude = 47.3977;
    static constexpr double kLongitude = 8.5456;
    static constexpr double kAmsl = 488.0;

    // Clicks the tool strip's 3D button and waits for the scene to be drawn.
    QQuickItem *open3DView();
    Viewer3DCameraController *controller(QQuickItem *view) const
    {
        // The property holds a plain QObject pointer. The cast gives nullptr when the view has no
        // such property or the object is of another type.
        return qobject_cast<Viewer3DCameraController *>(view->property("cameraController").value<QObject *>());
    }
    // Where a scene point is drawn in the grabbed image.
    QPointF onScreen(QQuickItem *view, const QImage &image, const QVector3D &scenePoint) const;
    Vehicle *connectVehicleWithMission();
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
    // The view has to be enabled before the window opens, and the path is emptied because
    // buildingsOnMapTexturedGround() stores one. Otherwise a later case could start with a map
    // loaded and a different camera.
    SettingsManager::instance()->viewer3DSettings()->enabled()->setRawValue(true);
    SettingsManager::instance()->viewer3DSettings()->osmFilePath()->setRawValue(QString());
}

void Viewer3DXvfbTest::cleanup()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // The manager is shared by the cases. If the mode stayed at View3D, the tool strip button
    // would read "Fly" and the next open3DView() would return nullptr.
    Viewer3DManager::instance()->setDisplayMode(Viewer3DManager::Map);
    tearDownCase();
}

// Returns nullptr at the first step that fails, so that callers can QVERIFY the result. The window
// must already be open, because both the renderer check and the item search need it.
QQuickItem *Viewer3DXvfbTest::open3DView()
{
    // Under the software renderer the 2D items would still be found and clicked while the scene
    // stayed blank, so this is ruled out before any click.
    if (_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        qWarning("Qt Quick's software renderer draws no 3D scene");
        return nullptr;
    }
    QQuickItem *action = shown(QStringLiteral("flyViewAction_viewer3D"));
    // The same button toggles between both views. Its text is checked first because a click while
    // it reads "Fly" would leave the 3D view instead of opening it.
    if (!action || action->property("text").toString() != QStringLiteral("3D View")) {
        return nullptr;
    }
    XvfbRun::click(action);
    QQuickItem *view = shown(QStringLiteral("viewer3DView"));
    // A visible item may not have been painted yet. Waiting for a swapped frame means a grab made
    // afterwards has something to show.
    if (!view || !OBKTest::waitForFrameSwap(_window.get(), kWaitMs)) {
        return nullptr;
    }
    return view;
}

bool Viewer3DXvfbTest::colourNear(const QImage &image, const QPointF &point, const std::function<bool(QColor)> &match)
{
    // Searches a box of 13 by 13 pixels, since a projected point may fall just beside the shape or
    // on a shaded edge. Pixels outside the image are skipped, so a point far off the picture gives
    // false rather than an invalid read.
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

QPointF Viewer3DXvfbTest::onScreen(QQuickItem *view, const QImage &image, const QVector3D &scenePoint) const
{
    // A grabbed image is measured in device pixels and items in logical ones. With an image 1600
    // wide from a window 800 wide the ratio is 2, so window point (100, 50) becomes image point
    // (200, 100). Mouse clicks need the result divided by this ratio again.
    const qreal ratio = image.width() / qreal(_window->width());
    QVector3D local;
    // The view does the projection itself, so the test follows whatever camera is active. The
    // result is in the view's own coordinates, hence the mapToScene() step that follows; its depth
    // is dropped.
    QMetaObject::invokeMethod(view, "mapFrom3DScene", Q_RETURN_ARG(QVector3D, local), Q_ARG(QVector3D, scenePoint));
    return view->mapToScene(QPointF(local.x(), local.y())) * ratio;
}

// Starts a scripted vehicle holding a stored mission, waits for its initial connect, then has it
// report home and position. Returns nullptr if the connect or either position does not arrive in
// time. The window has to be open before this is called.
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
        // Coordinates travel as integers in 1e-7 degrees, so latitude 47.3977 is stored as
        // 473977000. Entry 0 is home with its height above sea level, while the others give
        // heights relative to home. The return item carries no place of its own, so its cone must
        // be derived from home.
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
    // The messages use the same integer degrees, with altitudes in millimetres: 488 m is sent as
    // 488000. A relative altitude of 0 puts the vehicle on the ground at home.
    const qint64 lat = std::llround(kLatitude * 1e7);
    const qint64 lon = std::llround(kLongitude * 1e7);
    _peer->command({{"do", "send"}, {"name", "HOME_POSITION"},
                    {"fields", QJsonObject{{"latitude", lat}, {"longitude", lon}, {"altitude", qint64(kAmsl * 1000)}}}});
    _peer->command({{"do", "send"}, {"name", "GLOBAL_POSITION_INT"},
                    {"fields", QJsonObject{{"lat", lat}, {"lon", lon}, {"alt", qint64(kAmsl * 1000)},
                                           {"relative_alt", 0}}}});
    // The two messages are handled separately, so both coordinates are awaited. The mission's
    // positions in the scene depend on home being known.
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
    // The mode and the button's label are checked together because the label is what the way back
    // relies on.
    QCOMPARE(find(QStringLiteral("flyViewAction_viewer3D"))->property("text").toString(), QStringLiteral("Fly"));

    // No map file: the camera looks at the origin from the side, slightly above.
    Viewer3DCameraController *camera = controller(view);
    QVERIFY(camera);
    QCOMPARE(camera->orbitCenter(), QVector3D());
    QCOMPARE(camera->heading(), 0.0);
    // Tilt counts from straight down, as the loaded map is seen at 0. An angle of 75 therefore
    // leaves the camera 15 degrees above the horizontal.
    QCOMPARE(camera->tilt(), 75.0);
    QCOMPARE(camera->distance(), 400.0);
    QCOMPARE(camera->viewportSize(), QSizeF(view->width(), view->height()));
    screenshot(QStringLiteral("without-map"));

    // "Fly" goes back to the map.
    XvfbRun::click(find(QStringLiteral("flyViewAction_viewer3D")));
    QTRY_COMPARE(Viewer3DManager::instance()->displayMode(), Viewer3DManager::Map);
    // The view may be either destroyed or merely hidden after leaving it; both are accepted.
    QTRY_VERIFY(!find(QStringLiteral("viewer3DView")) || !find(QStringLiteral("viewer3DView"))->isVisible());
    QVERIFY(find(QStringLiteral("flyViewMap"))->isVisible());
}

void Viewer3DXvfbTest::buildingsOnMapTexturedGround()
{
    if (!onDisplay()) {
        return;
    }
    // The ground's tiles come from the scripted server, one colour per tile.
    OBKHttpTestServer server;
    QVERIFY(server.start());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Done before the window opens, so that the first tile requests already go to the local
    // server. The cache file sits in the temporary directory and goes away with it.
    TileTestSupport::showServerTiles(server, dir.filePath(QStringLiteral("cache.db")));

    // Three buildings around the middle of a 200 m square: one 30 m tall, one of four levels, a shed.
    const QGeoCoordinate centre(kLatitude, kLongitude, 0);
    struct Building
    {
        double north, east, side;
        OsmTestFile::Tags tags;
        double height;
    };
    // Read from the setting rather than written as a number, so the expected heights follow its
    // value. At 3 m a level, the four-level building would be 12 m tall and the shed, which has no
    // height tag, one level or 3 m.
    const double levelHeight = SettingsManager::instance()->viewer3DSettings()->buildingLevelHeight()->rawValue().toDouble();
    const QList<Building> buildings{{0.0001, -0.0006, 0.0003, {{"building", "yes"}, {"height", "30"}}, 30},
                                    {-0.0004, 0.0002, 0.0002, {{"building", "yes"}, {"building:levels", "4"}},
                                     4 * levelHeight},
                                    {-0.0002, -0.0003, 0.0001, {{"building", "shed"}}, levelHeight}};
    OsmTestFile osm;
    // The bounds reach 0.0009 degrees north and south, about 100 m each way. The 0.0013 degrees
    // east and west come to nearly the same length, as a degree of longitude is shorter at this
    // latitude.
    osm.setBounds(QGeoCoordinate(kLatitude - 0.0009, kLongitude - 0.0013),
                  QGeoCoordinate(kLatitude + 0.0009, kLongitude + 0.0013));
    for (qsizetype i = 0; i < buildings.size(); ++i) {
        const Building &b = buildings[i];
        osm.addSquare(100 + i, 10 * (i + 1), kLatitude + b.north, kLongitude + b.east, b.side, b.tags);
    }
    const QString path = dir.filePath(QStringLiteral("city.osm"));
    QVERIFY(osm.write(path));
    // Has a separate tool count the ways first, so a malformed file shows up here and not as a
    // missing building later.
    QCOMPARE(OsmTestFile::osmiumInfo(path, QStringLiteral("data.count.ways")), QStringLiteral("3"));

    // The operator picks the file on the "3D View" settings page. (The dialog's answer is preset: Qt's
    // own dialog takes no typed name here.)
    QVERIFY(openWindow());
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_3D View")));
    QVERIFY(shown(QStringLiteral("settingsPage_3DView")));
    // The preset must be in place before the click, because the click is what asks for the file.
    OBKFileDialogController::setTestNextFile(path);
    QVERIFY(clickShown(QStringLiteral("viewer3DSelectOsmFile")));
    Fact *osmFile = SettingsManager::instance()->viewer3DSettings()->osmFilePath();
    QTRY_COMPARE(osmFile->rawValue().toString(), path);
    QTRY_COMPARE(find(QStringLiteral("settingsTextField_osmFilePath"))->property("text").toString(), path);
    screenshot(QStringLiteral("settings-file"));

    // Back to the Fly view and into the 3D view.
    QVERIFY(clickShown(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QQuickItem *view = open3DView();
    QVERIFY(view);
    Viewer3DMapProvider *provider = Viewer3DManager::instance()->mapProvider();
    // Loading goes on in the background: first the map, then the city item, then its ground
    // texture. Each is awaited in turn, since the later objects are only there to be asked once
    // the earlier step is done.
    QTRY_VERIFY_WITH_TIMEOUT(provider->mapLoaded(), kWaitMs);
    QTRY_VERIFY(view->property("city").value<QObject *>());
    QObject *city = view->property("city").value<QObject *>();
    auto *texture = qobject_cast<Viewer3DTerrainTexture *>(city->property("terrainTexture").value<QObject *>());
    QVERIFY(texture);
    QTRY_VERIFY_WITH_TIMEOUT(texture->textureLoaded(), kWaitMs);

    // The loaded map is shown whole, from straight above.
    const QGeoCoordinate reference = Viewer3DManager::instance()->gpsRef();
    QVERIFY(reference.distanceTo(centre) < 1.0);
    Viewer3DCameraController *camera = controller(view);
    QCOMPARE(camera->tilt(), 0.0);
    QCOMPARE(camera->distance(), 1500.0);

    // The first swap may belong to a frame prepared before the texture was reported loaded. The
    // second belongs to a later one, so the grab shows the finished ground.
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    const QImage image = _window->grabWindow();
    screenshot(QStringLiteral("buildings"));

    // Converts a place and a height in metres to scene units. The altitude is set to 0 for the
    // conversion and the height put in separately: a point 40 m east of the reference on the
    // ground becomes about (400, 0, 0), and a 30 m roof gets z = 300.
    const auto scenePoint = [&](const QGeoCoordinate &at, double height) {
        const QVector3D enu = OBKGeo::convertGeodeticToEnu(QGeoCoordinate(at.latitude(), at.longitude(), 0), reference);
        return QVector3D(10 * enu.x(), 10 * enu.y(), float(10 * height));
    };
    for (const Building &b : buildings) {
        // The stored offsets name a corner of the square, so half a side is added to reach the
        // middle of the roof. For the first building that is 0.0001 + 0.00015 = 0.00025 degrees
        // north of the centre. The height matters too, as perspective shifts a raised point away
        // from the ground below it.
        const QGeoCoordinate roof(kLatitude + b.north + b.side / 2, kLongitude + b.east + b.side / 2);
        const QPointF at = onScreen(view, image, scenePoint(roof, b.height));
        const QColor c = image.pixelColor(at.toPoint());
        // The roofs are lit gray, nothing of the tiles' colours.
        QVERIFY2(std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 && c.value() > 0x60
                     && c.value() < 0xd0,
                 qPrintable(c.name()));
    }
    // The zoom is worked out from the same map and bounding box as the loaded region. Another zoom
    // would give other tile numbers and so other expected colours.
    const int zoom = Viewer3DTerrainTexture::zoomForRegion(texture->mapId(), provider->mapBoundingBox().first,
                                                           provider->mapBoundingBox().second);
    const SharedMapProvider tiles = OBKMapUrlEngine::providerForMapId(texture->mapId());
    QVERIFY(tiles);
    // Open ground, away from the buildings' shaded sides.
    for (const QGeoCoordinate &ground : {centre.atDistanceAndAzimuth(40, 90), centre.atDistanceAndAzimuth(50, 180),
                                          centre.atDistanceAndAzimuth(60, 60)}) {
        const QPointF at = onScreen(view, image, scenePoint(ground, 0));
        const QColor seen = image.pixelColor(at.toPoint());
        const QColor tile = QColor(TileTestSupport::tileRgb(tiles->lonToTileX(ground.longitude(), zoom),
                                                            tiles->latToTileY(ground.latitude(), zoom), zoom));
        // The earth material brightens and saturates the tile: its hue stays, north up and east right.
        const int hueGap = std::abs(seen.hsvHue() - tile.hsvHue());
        // Hue is an angle, so the shorter way round counts: 350 and 5 differ by 345, which becomes
        // 360 - 345 = 15 and passes.
        QVERIFY2(std::min(hueGap, 360 - hueGap) < 20, qPrintable(seen.name() + QLatin1String(" for ") + tile.name()));
    }
}

void Viewer3DXvfbTest::missionDrawnAsConesAndLegs()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Vehicle *vehicle = connectVehicleWithMission();
    QVERIFY(vehicle);
    QQuickItem *view = open3DView();
    QVERIFY(view);

    QVariant result;
    // The function belongs to the QML view and returns an untyped value, hence the QVariant and
    // the conversion through toList().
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
    // The mission reaches the scene some time after the view opens, so the count is awaited. Of
    // the five stored items home gets no cone, leaving four cones and three legs between them.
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
    // The labels carry the item's place in the stored plan, where home is 0 and takeoff 1, so the
    // waypoints are 2 and 3. Only these two numbers are checked.
    QCOMPARE(numbers.mid(1, 2), (QList<int>{2, 3}));
    const QList<QColor> colours{QColor("green"), QColor("black"), QColor("black"), QColor("orange")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(cones->entries().at(i).color, colours.at(i));
    }
    // The return cone stands over home, which is the scene's origin here, so x and y are near 0.
    // Its z is the 20 m of the second waypoint times 10. The first waypoint lies 20 m north, hence
    // y = 200.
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
    // Lighting changes the exact shade, so channels are compared with margins instead of a fixed
    // colour. Pure orange (255, 165, 0) passes the second test, while gray fails both.
    QVERIFY2(colourNear(image, onScreen(view, image, cones->entries().at(0).position),
                        [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }),
             "no green takeoff cone drawn");
    QVERIFY2(colourNear(image, onScreen(view, image, cones->entries().at(3).position),
                        [](QColor c) { return c.red() > 100 && c.red() > c.green() + 20 && c.green() > c.blue() + 20; }),
             "no orange launch cone drawn");

    // A tap on the second waypoint's cone selects it; a tap on open ground or sky clears the selection.
    const qreal ratio = image.width() / qreal(_window->width());
    // Mouse events take window coordinates, so the image ratio is divided out again.
    const QPointF cone = onScreen(view, image, cones->entries().at(2).position) / ratio;
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, cone.toPoint());
    // The index counts cones, not plan items: entry 0 is the takeoff, so the second waypoint is 2.
    // With nothing selected the index is -1.
    QTRY_COMPARE_WITH_TIMEOUT(cones->selectedIndex(), 2, kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    screenshot(QStringLiteral("mission-selected"));
    // Open ground, left of the vehicle and below the horizon, well away from every cone.
    const QPointF away = view->mapToScene(QPointF(view->width() * 0.25, view->height() * 0.6));
    for (const Viewer3DInstancing::Entry &entry : cones->entries()) {
        // Guards the test's own choice of point. If the layout changed and a cone came within 50
        // pixels, this would fail rather than the tap selecting that cone.
        QVERIFY(QLineF(away, onScreen(view, image, entry.position) / ratio).length() > 50);
    }
    QTest::mouseClick(_window.get(), Qt::LeftButton, Qt::NoModifier, away.toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(cones->selectedIndex(), -1, kWaitMs);
}

void Viewer3DXvfbTest::scaleBarInOperatorUnits_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<double>("metresPer100Px");
    QTest::addColumn<QString>("text");

    // 160 m is about 525 ft, for which 500 ft is expected. The two metre rows lie on either side
    // of the change of unit: 1600 m is to read 2 km, but 1400 m reads 1000 m, as exactly 1000
    // stays in metres.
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
    // A scene unit is 0.1 m, so 100 pixels of 160 m make 1600 units, or 16 units per pixel.
    const double unitsPerPixel = metresPer100Px / (100.0 * 0.1);
    // At 120 degrees the visible height is 2 * distance * tan(60 degrees), solved here for the
    // distance. With 16 units per pixel and a viewport 600 pixels high that is 9600 / 3.464, about
    // 2771 units.
    camera->setDistance(unitsPerPixel * camera->viewportSize().height() / (2.0 * std::tan(M_PI / 3.0)));
    // Confirms that the camera took the distance unchanged before the text is judged.
    QVERIFY(std::abs(camera->sceneUnitsPerPixel() - unitsPerPixel) < 1e-6);
    QTRY_COMPARE(scaleText->property("text").toString(), text);
    // The row's name becomes part of the file name: "metres, kilometres" gives
    // "scale-metres-kilometres".
    screenshot(QStringLiteral("scale-") + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                .remove(QLatin1Char(',')));
}

OBK_REGISTER_TEST(Viewer3DXvfbTest);
#include "Viewer3DXvfbTest.moc"
