#include "FlyViewWindow.h"

#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "MapEngine/OBKTiledMapItem.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QColor>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <utility>

namespace {
constexpr int kWaitMs = 20000;
const QGeoCoordinate kHere(47.3977420, 8.5455940);

// A pixel of `image` at `at` (window coordinates) within a few levels of `expected`: the map is
// drawn at 0.99 opacity.
bool looksLike(const QImage &image, QPointF at, QColor expected)
{
    const qreal ratio = image.devicePixelRatio();
    const QColor seen = image.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    return qAbs(seen.red() - expected.red()) <= 6 && qAbs(seen.green() - expected.green()) <= 6
           && qAbs(seen.blue() - expected.blue()) <= 6;
}
} // namespace

// The Fly view's map in the program's main window on a real X server with scripted vehicles over
// UDP: vehicle icons where and as the vehicles report, the active one chosen by a click, the
// trail of the armed vehicle, centre and zoom shared with the Plan view, the points a guided
// action waits to confirm, added layers, and the pre-flight checklist.
class FlyViewMapLayersXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FlyViewWindow::prepareProcess(envFlag); }
    void vehiclesOnTheMap();
    void trailGrowsAndClearsAtArming();
    void sharedCentreAndZoom();
    void guidedPointsAndLayers();
    void checklistResetClearsTicks();

private:
    static constexpr const char *envFlag = "OBK_FLY_VIEW_LAYERS_ON_DISPLAY";
    // True in the child on the X server; elsewhere runs the current case there and returns false.
    static bool onDisplay()
    {
        if (XvfbRun::onDisplay(envFlag)) {
            return true;
        }
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewMapLayersXvfbTest");
        return false;
    }
};

void FlyViewMapLayersXvfbTest::vehiclesOnTheMap()
{
    if (!onDisplay()) {
        return;
    }
    FlyViewWindow fly;
    QString error;
    QVERIFY2(fly.startVehicles({QJsonObject{{"sysid", 1}}}, &error), qPrintable(error));
    QVERIFY(fly.open());
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), fly.vehicle(1), kWaitMs);

    // A multirotor at a known place, heading east: the map centres on it; its icon sits on its
    // pixel with the nose to the east.
    fly.sendPose(0, kHere, 90);
    QTRY_COMPARE_WITH_TIMEOUT(fly.vehicle(1)->coordinate().latitude(), kHere.latitude(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(fly.vehicle(1)->heading()->rawValue().toDouble(), 90.0, kWaitMs);
    QQuickItem *first = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((first = fly.find(QStringLiteral("flyViewVehicle_1"))) && first->isVisible(), kWaitMs);
    QQuickItem *firstIcon = fly.find(QStringLiteral("flyViewVehicleIcon_1"));
    QVERIFY(firstIcon);
    QCOMPARE(firstIcon->property("vehicleClass").toString(), QStringLiteral("multiRotor"));
    QTRY_COMPARE_WITH_TIMEOUT(firstIcon->rotation(), 90.0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT((FlyViewWindow::centreOf(first) - fly.pixelOf(kHere)).manhattanLength() <= 1.0, kWaitMs);
    QCOMPARE(XvfbRun::visibleNames(fly.window()->contentItem(), QStringLiteral("flyViewVehicle_")),
             QStringList{QStringLiteral("flyViewVehicle_1")});

    const QPointF centre = fly.pixelOf(kHere);
    const qreal nose = firstIcon->width() * 18.0 / 48.0;
    const QColor noseColor(QStringLiteral("#ff5a00"));
    QImage image = fly.screenshot(QStringLiteral("fly-view-vehicle-east"));
    QVERIFY2(looksLike(image, centre + QPointF(nose, 0), noseColor), "no nose to the east");
    for (const QPointF elsewhere : {QPointF(0, -nose), QPointF(-nose, 0), QPointF(0, nose)}) {
        QVERIFY2(!looksLike(image, centre + elsewhere, noseColor), "a nose where there is none");
    }

    // A second vehicle (system 2) north-east of the first: a second icon, dimmed.
    QString error2;
    QVERIFY2(fly.startVehicles({QJsonObject{{"sysid", 2}, {"type", 1}}}, &error2), qPrintable(error2));
    const QGeoCoordinate there = kHere.atDistanceAndAzimuth(80, 45);
    fly.sendPose(1, there, 180);
    QQuickItem *second = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((second = fly.find(QStringLiteral("flyViewVehicle_2"))) && second->isVisible(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT((FlyViewWindow::centreOf(second) - fly.pixelOf(there)).manhattanLength() <= 1.0, kWaitMs);
    QQuickItem *secondIcon = fly.find(QStringLiteral("flyViewVehicleIcon_2"));
    QCOMPARE(secondIcon->property("vehicleClass").toString(), QStringLiteral("fixedWing"));
    QVERIFY(firstIcon->property("highlighted").toBool());
    QVERIFY(!secondIcon->property("highlighted").toBool());
    QVERIFY(secondIcon->opacity() < firstIcon->opacity());
    fly.screenshot(QStringLiteral("fly-view-two-vehicles"));

    // A real click on the second icon makes it active; it is not a click on the map.
    QSignalSpy mapClicks(fly.map(), SIGNAL(mapClickedAt(QVariant)));
    QTest::mouseClick(fly.window(), Qt::LeftButton, {}, FlyViewWindow::centreOf(second).toPoint());
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), fly.vehicle(2), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(secondIcon->property("highlighted").toBool(), kWaitMs);
    QVERIFY(!firstIcon->property("highlighted").toBool());
    QCOMPARE(mapClicks.count(), 0);
    fly.screenshot(QStringLiteral("fly-view-second-active"));

    // A plain click beside them is a click on the map, at the coordinate under the pointer.
    const QPoint empty = (fly.pixelOf(kHere) + QPointF(-150, 90)).toPoint();
    const QGeoCoordinate expected = fly.map()->toCoordinate(fly.map()->mapFromScene(QPointF(empty)), false);
    QTest::mouseClick(fly.window(), Qt::LeftButton, {}, empty);
    QTRY_COMPARE_WITH_TIMEOUT(mapClicks.count(), 1, kWaitMs);
    const auto clicked = FlyViewWindow::unwrap(mapClicks.first().first()).value<QGeoCoordinate>();
    QVERIFY2(clicked.distanceTo(expected) < 1.0, qPrintable(clicked.toString()));
    QCOMPARE(MultiVehicleManager::instance()->activeVehicle(), fly.vehicle(2));

    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));
}

void FlyViewMapLayersXvfbTest::trailGrowsAndClearsAtArming()
{
    if (!onDisplay()) {
        return;
    }
    FlyViewWindow fly;
    QString error;
    QVERIFY2(fly.startVehicles({QJsonObject{{"sysid", 1}}}, &error), qPrintable(error));
    QVERIFY(fly.open());
    QTRY_COMPARE_WITH_TIMEOUT(MultiVehicleManager::instance()->activeVehicle(), fly.vehicle(1), kWaitMs);
    Vehicle *vehicle = fly.vehicle(1);
    QQuickItem *trail = fly.find(QStringLiteral("flyViewTrail"));
    QVERIFY(trail);
    auto trailLength = [trail] { return FlyViewWindow::listOf(trail->property("path")).size(); };

    // Disarmed, moving leaves no trail.
    fly.sendPose(0, kHere, 0);
    QTRY_COMPARE_WITH_TIMEOUT(vehicle->coordinate().latitude(), kHere.latitude(), kWaitMs);
    fly.sendPose(0, kHere.atDistanceAndAzimuth(30, 90), 90);
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().longitude() > kHere.longitude(), kWaitMs);
    QCOMPARE(trailLength(), 0);

    // Armed, a zig-zag: one point where it starts and one at each turn.
    fly.peer(0).command({{"do", "arm"}});
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), kWaitMs);
    QGeoCoordinate at = kHere;
    const QList<double> legs{90, 0, 90, 0};
    for (int i = 0; i < legs.size(); ++i) {
        at = at.atDistanceAndAzimuth(25, legs.at(i));
        fly.sendPose(0, at, legs.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(vehicle->coordinate().distanceTo(at) < 0.5, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(trailLength(), i + 1, kWaitMs);
    }
    const QVariantList path = FlyViewWindow::listOf(trail->property("path"));
    QVERIFY(path.last().value<QGeoCoordinate>().distanceTo(at) < 0.5);
    fly.screenshot(QStringLiteral("fly-view-trail"));

    // Disarmed, the trail stays; the next arming starts a new one.
    fly.peer(0).command({{"do", "disarm"}});
    QTRY_VERIFY_WITH_TIMEOUT(!vehicle->armed(), kWaitMs);
    QCOMPARE(trailLength(), legs.size());
    fly.peer(0).command({{"do", "arm"}});
    QTRY_VERIFY_WITH_TIMEOUT(vehicle->armed(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(trailLength(), 0, kWaitMs);
    fly.sendPose(0, at.atDistanceAndAzimuth(25, 180), 180);
    QTRY_COMPARE_WITH_TIMEOUT(trailLength(), 1, kWaitMs);

    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));
}

void FlyViewMapLayersXvfbTest::sharedCentreAndZoom()
{
    if (!onDisplay()) {
        return;
    }
    FlyViewWindow fly;
    QVERIFY(fly.open());
    OBKTiledMapItem *map = fly.map();

    // The operator pans and zooms: each change is written to the global object.
    map->setZoomLevel(11);
    map->setCenter(QGeoCoordinate(47.0, 8.0));
    const QPoint middle = FlyViewWindow::centreOf(map).toPoint();
    QTest::mousePress(fly.window(), Qt::LeftButton, {}, middle);
    QPoint to = middle;
    for (int step = 0; step < 8; ++step) {
        to += QPoint(-20, 10);
        QTest::mouseMove(fly.window(), to);
    }
    QTest::mouseRelease(fly.window(), Qt::LeftButton, {}, to);
    QVERIFY(map->center().longitude() > 8.0);
    QWheelEvent wheel(QPointF(middle), fly.window()->mapToGlobal(QPointF(middle)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(fly.window(), &wheel);
    QCOMPARE(map->zoomLevel(), 12.0);
    QCOMPARE(fly.evaluate(QStringLiteral("Orbisk.flightMapZoom")).toDouble(), 12.0);
    const auto shared = fly.evaluate(QStringLiteral("Orbisk.flightMapPosition")).value<QGeoCoordinate>();
    QVERIFY(shared.distanceTo(map->center()) < 1.0);

    // The Plan view moves the shared view while the Fly view is hidden; the hidden map leaves the
    // shared values alone and takes them when shown again.
    QVERIFY(QMetaObject::invokeMethod(fly.window(), "showPlanView"));
    QTRY_VERIFY(!map->isVisible());
    QObject *global = fly.evaluate(QStringLiteral("Orbisk")).value<QObject *>();
    QVERIFY(global);
    global->setProperty("flightMapZoom", 9.5);
    global->setProperty("flightMapPosition", QVariant::fromValue(QGeoCoordinate(46.5, 7.25)));
    map->setZoomLevel(14);
    QCOMPARE(fly.evaluate(QStringLiteral("Orbisk.flightMapZoom")).toDouble(), 9.5);
    QVERIFY(QMetaObject::invokeMethod(fly.window(), "showFlyView"));
    QTRY_VERIFY(map->isVisible());
    QCOMPARE(map->zoomLevel(), 9.5);
    QVERIFY(map->center().distanceTo(QGeoCoordinate(46.5, 7.25)) < 1.0);
    fly.screenshot(QStringLiteral("fly-view-shared-view"));

    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));
}

void FlyViewMapLayersXvfbTest::guidedPointsAndLayers()
{
    if (!onDisplay()) {
        return;
    }
    FlyViewWindow fly;
    QVERIFY(fly.open());
    OBKTiledMapItem *map = fly.map();
    map->setZoomLevel(16);
    map->setCenter(kHere);

    // Nothing pending: no marks.
    QStringList pending = XvfbRun::visibleNames(fly.window()->contentItem(), QStringLiteral("flyViewPending"));
    QVERIFY2(pending.isEmpty(), qPrintable(pending.join(QLatin1Char(' '))));

    const QGeoCoordinate gotoAt = kHere.atDistanceAndAzimuth(120, 270);
    const QGeoCoordinate orbitAt = kHere.atDistanceAndAzimuth(150, 90);
    const QGeoCoordinate roiAt = kHere.atDistanceAndAzimuth(100, 180);
    map->setProperty("pendingGotoCoordinate", QVariant::fromValue(gotoAt));
    map->setProperty("pendingOrbitCenter", QVariant::fromValue(orbitAt));
    map->setProperty("pendingOrbitRadius", 50.0);
    map->setProperty("pendingRoiCoordinate", QVariant::fromValue(roiAt));
    for (const auto &[name, at] : {std::pair{QStringLiteral("flyViewPendingGoto"), gotoAt},
                                   std::pair{QStringLiteral("flyViewPendingOrbitCenter"), orbitAt},
                                   std::pair{QStringLiteral("flyViewPendingRoi"), roiAt}}) {
        QQuickItem *mark = fly.find(name);
        QVERIFY2(mark && mark->isVisible(), qPrintable(name));
        QVERIFY2((FlyViewWindow::centreOf(mark) - fly.pixelOf(at)).manhattanLength() <= 1.0, qPrintable(name));
    }
    QQuickItem *orbit = fly.find(QStringLiteral("flyViewPendingOrbit"));
    QVERIFY(orbit && orbit->isVisible());
    // The circle's ring, drawn: white on the map's blank tiles at the orbit's northern point.
    const QImage image = fly.screenshot(QStringLiteral("fly-view-pending-actions"));
    const QPointF north = fly.pixelOf(orbitAt.atDistanceAndAzimuth(50, 0));
    QVERIFY(looksLike(image, north, Qt::white));

    // Confirmed or cancelled: the marks go.
    map->setProperty("pendingGotoCoordinate", QVariant::fromValue(QGeoCoordinate()));
    map->setProperty("pendingOrbitCenter", QVariant::fromValue(QGeoCoordinate()));
    map->setProperty("pendingRoiCoordinate", QVariant::fromValue(QGeoCoordinate()));
    pending = XvfbRun::visibleNames(fly.window()->contentItem(), QStringLiteral("flyViewPending"));
    QVERIFY2(pending.isEmpty(), qPrintable(pending.join(QLatin1Char(' '))));

    // A layer added by a later module: its items are placed on the map and follow it.
    QQmlComponent component(qmlEngine(map));
    component.setData("import QtQuick\nimport QtPositioning\nimport Orbisk.Map\n"
                      "MapQuickItem { objectName: \"testLayerItem\"; coordinate: QtPositioning.coordinate(47.398, 8.546);"
                      " anchorPoint: Qt.point(5, 5); sourceItem: Rectangle { width: 10; height: 10; color: \"magenta\" } }",
                      QUrl(QStringLiteral("qrc:/test/TestLayer.qml")));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    // The fly view adds layers of its own (camera trigger points): this one comes on top of them.
    const qsizetype layersBefore = FlyViewWindow::listOf(map->property("layers")).size();
    QVariant layer;
    QVERIFY(QMetaObject::invokeMethod(map, "addLayer", Q_RETURN_ARG(QVariant, layer),
                                      Q_ARG(QVariant, QVariant::fromValue(&component))));
    auto *layerItem = qobject_cast<QQuickItem *>(FlyViewWindow::unwrap(layer).value<QObject *>());
    QVERIFY(layerItem);
    QCOMPARE(layerItem, fly.find(QStringLiteral("testLayerItem")));
    QCOMPARE(FlyViewWindow::listOf(map->property("layers")).size(), layersBefore + 1);
    const QGeoCoordinate layerAt(47.398, 8.546);
    QVERIFY((FlyViewWindow::centreOf(layerItem) - fly.pixelOf(layerAt)).manhattanLength() <= 1.0);
    map->pan(40, -25);
    QVERIFY((FlyViewWindow::centreOf(layerItem) - fly.pixelOf(layerAt)).manhattanLength() <= 1.0);
    QVERIFY(looksLike(fly.screenshot(QStringLiteral("fly-view-layer")), fly.pixelOf(layerAt), QColor(Qt::magenta)));

    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));
}

void FlyViewMapLayersXvfbTest::checklistResetClearsTicks()
{
    if (!onDisplay()) {
        return;
    }
    FlyViewWindow fly;
    QVERIFY(fly.open());
    // The page at the address the options name, shown over the Fly view as its host does.
    const QUrl url = fly.evaluate(QStringLiteral("Orbisk.corePlugin.options.preFlightChecklistUrl")).toUrl();
    QCOMPARE(url, QUrl(QStringLiteral("qrc:/qml/Orbisk/FlyView/PreFlightCheckList.qml")));
    QQmlComponent component(qmlEngine(fly.map()), url);
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    std::unique_ptr<QObject> object(component.create(qmlContext(fly.map())));
    auto *page = qobject_cast<QQuickItem *>(object.get());
    QVERIFY(page);
    page->setParentItem(fly.window()->contentItem());
    page->setZ(1000);
    page->setPosition(QPointF(20, 60));
    QCOMPARE(fly.find(QStringLiteral("preFlightCheckList")), page);

    QQuickItem *hardware = fly.find(QStringLiteral("preFlightCheck_hardware"));
    QQuickItem *battery = fly.find(QStringLiteral("preFlightCheck_battery"));
    QVERIFY(hardware && battery);
    QTRY_VERIFY(hardware->isVisible() && hardware->width() > 0);
    QVERIFY(!hardware->property("passed").toBool());

    XvfbRun::click(hardware);
    XvfbRun::click(battery);
    QTRY_VERIFY(hardware->property("passed").toBool());
    QVERIFY(battery->property("passed").toBool());
    fly.screenshot(QStringLiteral("fly-view-checklist-ticked"));

    XvfbRun::click(fly.find(QStringLiteral("preFlightCheckListReset")));
    QTRY_VERIFY(!hardware->property("passed").toBool());
    QVERIFY(!battery->property("passed").toBool());
    fly.screenshot(QStringLiteral("fly-view-checklist-reset"));

    QVERIFY2(fly.qmlProblems().isEmpty(), qPrintable(fly.qmlProblems().join(QLatin1Char('\n'))));
}

OBK_REGISTER_TEST(FlyViewMapLayersXvfbTest);
#include "FlyViewMapLayersXvfbTest.moc"
