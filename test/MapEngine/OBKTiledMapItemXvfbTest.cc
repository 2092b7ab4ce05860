/*
 * Compares pixels of a shown map with the colours and shapes expected there, then sends it wheel
 * and mouse events. A case started off the display hands itself to XvfbRun and returns; on the
 * display it does the work itself. There, show() builds a window from a piece of QML, grab() waits
 * for the tiles and takes the picture, and pixelAt() reads it at points that the map's own
 * projection gives. The cases share one tile server and one cache file, so init() undoes what an
 * earlier case changed in the server or the tile address.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/FlightMapSettings.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "MapEngine/QGeoTiledMapReplyOBK.h"
#include "Settings/SettingsManager.h"
#include "TileTestSupport.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
// An upper bound only: the waits end as soon as their condition holds.
constexpr int kXvfbWaitMs = 60000;
// Map ids count from 1, so this index belongs to id 39, the number the Tiles hashes queried below
// begin with.
constexpr int kCustomType = 38; // index of "CustomURL Custom" among the map types

// The tile (x, y) of a coordinate at a level.
QPoint tileAtLevel(const QGeoCoordinate &coordinate, int level)
{
    // The world is n tiles wide and n high, with row 0 in the north. Latitude 30, longitude -40 at
    // level 4: n = 16, the column is floor(140 / 360 * 16) = 6 and the row is floor(6.6) = 6.
    const double n = std::exp2(level);
    const double lat = qDegreesToRadians(coordinate.latitude());
    return {int(std::floor((coordinate.longitude() + 180.0) / 360.0 * n)),
            int(std::floor((1.0 - std::asinh(std::tan(lat)) / M_PI) / 2.0 * n))};
}
} // namespace

// The map in a real window of a real X server: what it draws where (tiles named by their colour,
// the failed-tile picture, shapes, anchored items), and the flight map's mouse and wheel input.
// Screenshots go to the build tree (test/artefacts) for a person to look at.
class OBKTiledMapItemXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void tilesShowWhereTheyBelong();
    void failedTilesShowTheBadTilePicture();
    void shapesAndAnchoredItems();
    void flightMapWheelAndDrag();

private:
    // The same name must go to onDisplay() and runCurrentCaseOnDisplay(), as it is how a process
    // learns that it is the one on the display.
    static constexpr const char *envFlag = "OBK_TILED_MAP_ON_DISPLAY";
    // Null when the QML fails to load or the window is not exposed in time. The item belongs to
    // _root and lasts until the next call.
    QQuickItem *show(const QByteArray &qml);
    // A frame with everything the map has drawn so far, kept as an artefact.
    QImage grab(const QString &name);
    QRgb pixelAt(const QImage &image, const QPointF &point) const;
    // Null before show() and for a root of another type. Both Map and FlightMap roots are reached
    // through it.
    OBKTiledMapItem *map() const { return qobject_cast<OBKTiledMapItem *>(_root.get()); }

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
    // Declared before _root, so it is destroyed after it: the item was made by this view's engine
    // and must not outlive it.
    std::unique_ptr<QQuickView> _view;
    std::unique_ptr<QQuickItem> _root;
};

void OBKTiledMapItemXvfbTest::initTestCase()
{
    // Only the process on the display needs settings and a map engine, and its cache file lives in
    // a temporary directory, so each run starts with an empty cache.
    if (XvfbRun::onDisplay(envFlag)) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        SettingsManager::instance()->init();
        OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
        // QImage::save() makes no directories and grab() ignores its result, so without this the
        // screenshots would be missing without a word.
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        return;
    }
    XvfbRun::requireXvfb();
}

void OBKTiledMapItemXvfbTest::init()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    // An earlier case in this process may have stopped the server or pointed the map elsewhere.
    if (!_server.running()) {
        QVERIFY(_server.start());
    }
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
}

QQuickItem *OBKTiledMapItemXvfbTest::show(const QByteArray &qml)
{
    // The old item goes first, while the view and engine that made it still exist; the next line
    // then replaces both.
    _root.reset();
    _view = std::make_unique<QQuickView>();
    _view->engine()->addImportPath(QStringLiteral("qrc:/qml"));
    _view->setColor(Qt::black);
    _view->setResizeMode(QQuickView::SizeViewToRootObject);
    QQmlComponent component(_view->engine());
    component.setData("import QtQuick\nimport QtPositioning\nimport Orbisk.Map\nimport Orbisk.FlightMap\n" + qml, QUrl());
    _root.reset(qobject_cast<QQuickItem *>(component.create()));
    if (!_root) {
        qWarning() << component.errorString();
        return nullptr;
    }
    // This sets the visual parent only, and _root still owns the item.
    _root->setParentItem(_view->contentItem());
    // The view did not load the item through setSource(), so it has no root object to take its
    // size from. Pixel positions in the cases rely on the window being as large as the item.
    _view->resize(int(_root->width()), int(_root->height()));
    _view->show();
    return QTest::qWaitForWindowExposed(_view.get()) ? _root.get() : nullptr;
}

QImage OBKTiledMapItemXvfbTest::grab(const QString &name)
{
    // A timeout here is not reported: the picture is then taken as it is, and the caller's pixel
    // checks decide.
    if (map()) {
        (void) QTest::qWaitFor([this] { return !map()->loading(); }, kXvfbWaitMs);
    }
    (void) OBKTest::waitForFrameSwap(_view.get(), kXvfbWaitMs);
    const QImage image = _view->grabWindow();
    image.save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/map-") + name + QStringLiteral(".png"));
    return image;
}

// Takes a point in window units, which must lie inside the image. With a device pixel ratio of 2,
// (400, 300) reads image pixel (800, 600). Alpha is forced to 255 so that the result compares
// equal to qRgb() values.
QRgb OBKTiledMapItemXvfbTest::pixelAt(const QImage &image, const QPointF &point) const
{
    const qreal ratio = image.devicePixelRatio();
    return image.pixel(int(point.x() * ratio), int(point.y() * ratio)) | 0xFF000000u;
}

// The first pass checks each view against the colours the server paints and remembers them; the
// second repeats the views with the server stopped, so the same colours can no longer come from
// the network.
void OBKTiledMapItemXvfbTest::tilesShowWhereTheyBelong()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OBKTiledMapItemXvfbTest");
        return;
    }
    struct View
    {
        // The zoom may be fractional or above the deepest tile level, while level is that of the
        // tiles expected on screen: 4.5 is drawn from level 4 and 24 from level 23, stretched to
        // twice the size.
        qreal zoom;
        int level;
        QGeoCoordinate center;
    };
    const QList<View> views = {{2.0, 2, {0, 0}}, {4.5, 4, {30, -40}}, {24.0, 23, {47.3769, 8.5417}}};
    // Sample points across each view, at the centres of their tiles, where no neighbour can bleed in.
    QList<QList<QGeoCoordinate>> samples;
    // Parallel to samples: both are indexed by view, then by point.
    QList<QList<QRgb>> seen;
    for (int pass = 0; pass < 2; ++pass) {
        for (int v = 0; v < views.size(); ++v) {
            const View &view = views.at(v);
            // A new window and item each time, so nothing drawn for the previous view can be left
            // in the picture.
            QVERIFY(show(QByteArrayLiteral("Map { width: 800; height: 600 }")));
            map()->setActiveMapType(map()->supportedMapTypes().at(kCustomType));
            map()->setZoomLevel(view.zoom);
            map()->setCenter(view.center);
            const QImage image = grab(QStringLiteral("zoom-%1-pass-%2").arg(view.zoom).arg(pass));
            if (pass == 0) {
                QList<QGeoCoordinate> points;
                QList<QRgb> colours;
                for (const QPointF pixel : {QPointF(400, 300), QPointF(120, 90), QPointF(700, 520), QPointF(650, 80)}) {
                    // A fixed pixel only picks the tile; the sample moves to that tile's centre.
                    // In the first view (700, 520) falls in tile (3, 2), whose centre is drawn at
                    // (784, 428).
                    const QPoint tile = tileAtLevel(map()->toCoordinate(pixel), view.level);
                    // The centre of that tile.
                    const double n = std::exp2(view.level);
                    // The inverse of tileAtLevel(), with half a tile added. Tile (3, 2) at level 2
                    // gives longitude 3.5 / 4 * 360 - 180 = 135 and latitude about -41.
                    const double lon = (tile.x() + 0.5) / n * 360.0 - 180.0;
                    const double lat = qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * (tile.y() + 0.5) / n))));
                    const QGeoCoordinate centre(lat, lon);
                    const QPointF at = map()->fromCoordinate(centre, false);
                    // The centre of a tile that is only partly in view can lie outside the window,
                    // above all at zoom 24 where a tile is 512 px wide. Such points are left out,
                    // with 2 px to spare at the edges.
                    if (!QRectF(2, 2, 796, 596).contains(at)) {
                        continue;
                    }
                    points.append(centre);
                    colours.append(pixelAt(image, at));
                    QCOMPARE(colours.last(), QRgb(TileTestSupport::tileRgb(tile.x(), tile.y(), view.level)));
                }
                // Without a minimum, a view whose points were all left out would pass with nothing
                // compared.
                QVERIFY(points.size() >= 2);
                samples.append(points);
                seen.append(colours);
            } else {
                // No server now: the same view from the cache file, the same colours.
                for (int i = 0; i < samples.at(v).size(); ++i) {
                    // Zoom and centre are those of the first pass, so each coordinate lands on the
                    // pixel sampled then.
                    QCOMPARE(pixelAt(image, map()->fromCoordinate(samples.at(v).at(i), false)), seen.at(v).at(i));
                }
            }
        }
        if (pass == 0) {
            // The wait below counts rows of map id 39 whose hash ends in level 023. Four is the
            // least the last view can need: its 512 px tiles cover 800 x 600 with at least two
            // columns and two rows.
            _server.stop();
            // The tiles reach the cache file in the background: wait until the last view's are there.
            QTRY_VERIFY_WITH_TIMEOUT(TileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                                             QStringLiteral("SELECT COUNT(*) FROM Tiles WHERE hash LIKE "
                                                                            "'0000000039%023';"))
                                             .toInt()
                                         >= 4,
                                     kXvfbWaitMs);
        }
    }
}

void OBKTiledMapItemXvfbTest::failedTilesShowTheBadTilePicture()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OBKTiledMapItemXvfbTest");
        return;
    }
    // 200 "hello" for every tile: no picture, so the failed-tile one.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/mixed/{z}/{y}/1"));
    QVERIFY(show(QByteArrayLiteral("Map { width: 512; height: 512; zoomLevel: 6 }")));
    map()->setActiveMapType(map()->supportedMapTypes().at(kCustomType));
    const QImage image = grab(QStringLiteral("failed-tiles"));
    // The picture is kept as encoded bytes; a null image would mean that they do not decode and
    // that there is nothing to compare with.
    const QImage bad = QImage::fromData(QGeoTiledMapReplyOBK::badTileImage());
    QVERIFY(!bad.isNull());
    // Whole tiles at this view: the picture's pixel at the same spot within its tile.
    const QPointF topLeft = map()->fromCoordinate(QGeoCoordinate(0, 0), false);
    for (const QPoint pixel : {QPoint(256, 256), QPoint(40, 300), QPoint(500, 20)}) {
        // Latitude 0, longitude 0 is a corner where four tiles meet, so the distance from it
        // modulo 256 is the position within a tile. The second modulo brings negative distances
        // into range: -216 becomes 40.
        const int u = ((pixel.x() - int(topLeft.x())) % 256 + 256) % 256;
        const int v = ((pixel.y() - int(topLeft.y())) % 256 + 256) % 256;
        const QRgb expected = bad.pixel(u, v) | 0xFF000000u;
        const QRgb got = pixelAt(image, pixel);
        QVERIFY2(qAbs(qRed(got) - qRed(expected)) <= 2 && qAbs(qGreen(got) - qGreen(expected)) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(got, 0, 16).arg(expected, 0, 16)));
    }
    // An answer that is no picture must not be stored either, so no row of map id 39 may exist at
    // level 6.
    QCOMPARE(TileTestSupport::sqlite(_dir.filePath(QStringLiteral("cache.db")),
                                     QStringLiteral("SELECT COUNT(*) FROM Tiles WHERE hash LIKE '0000000039%006';")),
             QStringLiteral("0"));
}

void OBKTiledMapItemXvfbTest::shapesAndAnchoredItems()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OBKTiledMapItemXvfbTest");
        return;
    }
    // The samples rely on this layout: anchor (6, 6) is the middle of the 12 px pin, so its
    // coordinate shows the pin's colour, and the circle has no border that would change the colour
    // at its rim.
    QVERIFY(show(QByteArrayLiteral(R"(
Map {
    width: 800; height: 600
    zoomLevel: 12
    center: QtPositioning.coordinate(47.0, 8.0)
    MapPolygon {
        objectName: "area"
        color: "#ff0000"
        path: [ QtPositioning.coordinate(47.06, 7.90), QtPositioning.coordinate(47.06, 7.96),
                QtPositioning.coordinate(47.02, 7.96), QtPositioning.coordinate(47.02, 7.90) ]
    }
    MapPolyline {
        line.width: 8
        line.color: "#0000ff"
        path: [ QtPositioning.coordinate(46.96, 7.90), QtPositioning.coordinate(46.96, 8.10) ]
    }
    MapCircle {
        center: QtPositioning.coordinate(47.03, 8.06)
        radius: 1000
        color: "#00ff00"
        border.width: 0
    }
    MapQuickItem {
        objectName: "pin"
        coordinate: QtPositioning.coordinate(46.99, 8.02)
        anchorPoint: Qt.point(6, 6)
        sourceItem: Rectangle { width: 12; height: 12; color: "#ff00ff" }
    }
}
)")));
    map()->setActiveMapType(map()->supportedMapTypes().at(kCustomType));
    struct Sample
    {
        QGeoCoordinate coordinate;
        QRgb colour;
        // When false, the sample passes only if the pixel differs from colour; what it shows
        // instead does not matter.
        bool same; // the colour there, or anything but it
    };
    // At zoom 12 a pixel is about 26 m here, so the samples at 850 m and 1200 m stay some 6 and 8
    // px clear of the 1000 m rim, beyond the reach of smoothed edges.
    const QGeoCoordinate centre(47.03, 8.06);
    const QList<Sample> samples = {
        {{47.04, 7.93}, qRgb(255, 0, 0), true},
        {{46.96, 8.00}, qRgb(0, 0, 255), true},
        {{46.96, 7.92}, qRgb(0, 0, 255), true},
        {centre, qRgb(0, 255, 0), true},
        // 1 km north is the rim: just inside is filled, outside is not.
        {centre.atDistanceAndAzimuth(850, 0), qRgb(0, 255, 0), true},
        {centre.atDistanceAndAzimuth(1200, 90), qRgb(0, 255, 0), false},
        // Outside the polygon, the tiles.
        {{47.065, 7.93}, qRgb(255, 0, 0), false},
        {{46.99, 8.02}, qRgb(255, 0, 255), true},
    };
    // Each view checks the samples it shows; the line's west end is in all of them.
    const auto check = [this, &samples](const QString &name, int atLeast) {
        // QVERIFY2 leaves only this lambda when it fails, which is why the case asks
        // currentTestFailed() after a call before going on.
        const QImage image = grab(name);
        int checked = 0;
        for (const Sample &sample : samples) {
            // Without the second argument, a coordinate outside the view gives NaN, and that
            // sample is skipped.
            const QPointF at = map()->fromCoordinate(sample.coordinate);
            if (std::isnan(at.x())) {
                continue;
            }
            ++checked;
            const QRgb got = pixelAt(image, at);
            QVERIFY2((got == sample.colour) == sample.same,
                     qPrintable(QStringLiteral("%1 at (%2, %3): %4").arg(name).arg(sample.coordinate.latitude())
                                    .arg(sample.coordinate.longitude()).arg(got, 0, 16)));
        }
        QVERIFY2(checked >= atLeast, qPrintable(QStringLiteral("%1: %2 samples in view").arg(name).arg(checked)));
    };
    // At this zoom every sample must be in view, so none is left untested.
    check(QStringLiteral("shapes-zoom-12"), samples.size());
    if (QTest::currentTestFailed()) {
        return;
    }
    // The fixed point is close to the line's western sample, which is near (167, 471) at zoom 12.
    // Scaled by 2^1.4 about (130, 470), it moves only to about (228, 472) and stays in view.
    map()->zoomAround(13.4, QPointF(130, 470));
    check(QStringLiteral("shapes-zoom-13.4"), 1);
    if (QTest::currentTestFailed()) {
        return;
    }
    map()->pan(-90, 40);
    check(QStringLiteral("shapes-panned"), 1);
}

void OBKTiledMapItemXvfbTest::flightMapWheelAndDrag()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "OBKTiledMapItemXvfbTest");
        return;
    }
    // The other cases choose the map type on the item; here the settings name it, and they are
    // written before the FlightMap is created.
    SettingsManager::instance()->flightMapSettings()->mapProvider()->setRawValue(QStringLiteral("CustomURL"));
    SettingsManager::instance()->flightMapSettings()->mapType()->setRawValue(QStringLiteral("Custom"));
    QVERIFY(show(QByteArrayLiteral(
        "FlightMap { width: 800; height: 600; zoomLevel: 10; center: QtPositioning.coordinate(47.0, 8.0) }")));
    OBKTiledMapItem *m = map();

    // One wheel step: one level, the point under the pointer stays there.
    const QPointF pointer(230, 410);
    // Taken before the event, as the same pixel shows another place if the zoom is not centred on
    // it.
    const QGeoCoordinate under = m->toCoordinate(pointer);
    // An angle delta of 120 is one notch of a common mouse wheel.
    QWheelEvent wheel(pointer, _view->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns, so the zoom can be compared at once.
    QCoreApplication::sendEvent(_view.get(), &wheel);
    QCOMPARE(m->zoomLevel(), 11.0);
    QVERIFY((m->fromCoordinate(under) - pointer).manhattanLength() <= 1.0);

    // A drag: one start, one stop, and the grabbed point follows the pointer.
    QSignalSpy panStart(_root.get(), SIGNAL(mapPanStart()));
    // These signals are looked up by name at run time. A misspelt one would leave its spy at 0, so
    // each spy is also expected to reach 1 somewhere below.
    QSignalSpy panStop(_root.get(), SIGNAL(mapPanStop()));
    QSignalSpy clicked(_root.get(), SIGNAL(mapClicked(QVariant)));
    QSignalSpy held(_root.get(), SIGNAL(mapPressAndHold(QVariant)));
    const QPoint from(400, 300);
    const QGeoCoordinate grabbed = m->toCoordinate(from);
    QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, from);
    QPoint to = from;
    // Ten moves of (13, -7) end at (530, 230). Moving in steps shows that one drag gives a single
    // start and not one for each move.
    for (int step = 0; step < 10; ++step) {
        to += QPoint(13, -7);
        QTest::mouseMove(_view.get(), to);
    }
    QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(panStart.size(), 1);
    QCOMPARE(panStop.size(), 1);
    QCOMPARE(clicked.size(), 0);
    QVERIFY((m->fromCoordinate(grabbed) - QPointF(to)).manhattanLength() <= 1.0);

    // A click, then a press held: the hold fires and no click follows it.
    QTest::mouseClick(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(clicked.size(), 1);
    QElapsedTimer holding;
    // Started before the press, so the time measured is never shorter than the hold itself.
    holding.start();
    QTest::mousePress(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QVERIFY(held.wait(kXvfbWaitMs));
    QVERIFY2(holding.elapsed() >= 590, qPrintable(QString::number(holding.elapsed())));
    QTest::mouseRelease(_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QCOMPARE(held.size(), 1);
    // Still the one from the plain click: releasing after a hold adds none.
    QCOMPARE(clicked.size(), 1);
    // Neither the click nor the hold was taken for a drag.
    QCOMPARE(panStart.size(), 1);
    grab(QStringLiteral("flight-map"));
}

OBK_REGISTER_TEST(OBKTiledMapItemXvfbTest);
#include "OBKTiledMapItemXvfbTest.moc"
