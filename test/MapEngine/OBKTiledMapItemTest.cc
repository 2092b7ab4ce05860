#include "common/OBKTestMain.h"

#include "MapEngine/MapProvider.h"
#include "MapEngine/OBKMapEngine.h"
#include "MapEngine/OBKMapType.h"
#include "MapEngine/OBKMapUrlEngine.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "Settings/SettingsManager.h"
#include "TileTestSupport.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtPositioning/QGeoRectangle>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
constexpr int kMapWaitMs = 60000;
}

// The map item's geometry and tile traffic without a window: projection, zoom about a point,
// visible regions, map types, the memory bound and the requests of tiles that left the view.
class OBKTiledMapItemTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void projection_data();
    void projection();
    void zoomKeepsThePointUnderThePointer();
    void lowestLevelFillsTheView();
    void visibleRegionFitsAndRepeats();
    void mapTypesFollowTheProviderList();
    void memoryCacheStaysWithinItsBound();
    void tilesLeavingTheViewAreAborted();

private:
    std::unique_ptr<OBKTiledMapItem> _map(int width, int height, const QByteArray &extra = {});
    // Every transfer the server still has open is for a column near x14Of (level 14).
    bool _openSlowColumnsNear(int x14Of);

    OBKHttpTestServer _server;
    QTemporaryDir _dir;
    QQmlEngine _engine;
};

void OBKTiledMapItemTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(_server.start());
    OBKMapEngine::instance()->init(_dir.filePath(QStringLiteral("cache.db")));
}

void OBKTiledMapItemTest::init()
{
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/xyz/{z}/{x}/{y}.png"));
}

std::unique_ptr<OBKTiledMapItem> OBKTiledMapItemTest::_map(int width, int height, const QByteArray &extra)
{
    QQmlComponent component(&_engine);
    component.setData("import QtPositioning\nimport OBK\nOBKTiledMapItem { width: " + QByteArray::number(width) + "; height: "
                          + QByteArray::number(height) + "\n" + extra + "\n}",
                      QUrl());
    std::unique_ptr<OBKTiledMapItem> map(qobject_cast<OBKTiledMapItem *>(component.create()));
    if (!map) {
        qWarning() << component.errorString();
    }
    return map;
}

void OBKTiledMapItemTest::projection_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QPointF>("pixel");
    // Zoom 2 over 1024 px: the whole world, its north-west corner at (0, 0).
    QTest::newRow("north-west corner") << 85.0511 << -180.0 << QPointF(0, 0);
    QTest::newRow("centre") << 0.0 << 0.0 << QPointF(512, 512);
    QTest::newRow("south-east corner") << -85.0511 << 179.9999 << QPointF(1024, 1024);
    QTest::newRow("quarter east") << 0.0 << 90.0 << QPointF(768, 512);
    // Worked out with the Web Mercator formulas on their own.
    QTest::newRow("Zurich") << 47.3769 << 8.5417 << QPointF(536.3, 358.6);
    QTest::newRow("Sydney") << -33.8688 << 151.2093 << QPointF(942.1, 614.5);
}

void OBKTiledMapItemTest::projection()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QPointF, pixel);
    std::unique_ptr<OBKTiledMapItem> map = _map(1024, 1024, "zoomLevel: 2");
    QVERIFY(map);
    const QGeoCoordinate coordinate(latitude, longitude);
    const QPointF at = map->fromCoordinate(coordinate, false);
    QVERIFY2((at - pixel).manhattanLength() <= 1.0, qPrintable(QStringLiteral("%1, %2").arg(at.x()).arg(at.y())));
    // Back and forth at other views too, within a pixel.
    for (const qreal zoom : {2.0, 7.3, 17.0, 24.5}) {
        map->setZoomLevel(zoom);
        map->setCenter(QGeoCoordinate(latitude * 0.5, longitude * 0.5));
        const QPointF point = map->fromCoordinate(coordinate, false);
        const QPointF again = map->fromCoordinate(map->toCoordinate(point, false), false);
        QVERIFY2((again - point).manhattanLength() <= 1.0, qPrintable(QString::number(zoom)));
    }
    // Outside the view: no point unless asked for one.
    map->setZoomLevel(10);
    map->setCenter(QGeoCoordinate(-latitude * 0.5, longitude > 0 ? longitude - 120 : longitude + 120));
    QVERIFY(qIsNaN(map->fromCoordinate(coordinate).x()));
    QVERIFY(!map->toCoordinate(QPointF(-1, 5)).isValid());
}

void OBKTiledMapItemTest::zoomKeepsThePointUnderThePointer()
{
    std::unique_ptr<OBKTiledMapItem> map = _map(800, 600, "zoomLevel: 12; center: QtPositioning.coordinate(47.4, 8.5)");
    QVERIFY(map);
    for (const QPointF pointer : {QPointF(100, 80), QPointF(400, 300), QPointF(790, 590)}) {
        const QGeoCoordinate under = map->toCoordinate(pointer);
        map->zoomAround(map->zoomLevel() + 1, pointer);
        QVERIFY((map->fromCoordinate(under) - pointer).manhattanLength() <= 1.0);
        map->zoomAround(map->zoomLevel() - 1.5, pointer);
        QVERIFY((map->fromCoordinate(under) - pointer).manhattanLength() <= 1.0);
    }
    QCOMPARE(map->zoomLevel(), 10.5);
    // Never below the lowest level.
    map->zoomAround(-3, QPointF(10, 10));
    QCOMPARE(map->zoomLevel(), map->minimumZoomLevel());
}

void OBKTiledMapItemTest::lowestLevelFillsTheView()
{
    std::unique_ptr<OBKTiledMapItem> map = _map(800, 600, "zoomLevel: 2");
    QVERIFY(map);
    // 800 px: the world at level 2 (1024 px) covers it, so level 2 stays the lowest.
    map->setZoomLevel(0);
    QCOMPARE(map->zoomLevel(), 2.0);
    QCOMPARE(map->minimumZoomLevel(), 2.0);
    // Made wider than the world at that level: up to the level whose world spans the longer side,
    // as the view grows; no lower by zooming out; back down once it is small again.
    QSignalSpy minimum(map.get(), &OBKTiledMapItem::minimumZoomLevelChanged);
    map->setSize(QSizeF(1600, 500));
    QCOMPARE(map->zoomLevel(), std::log2(1600.0 / 256));
    QCOMPARE(map->minimumZoomLevel(), map->zoomLevel());
    QVERIFY(!minimum.isEmpty());
    map->setSize(QSizeF(600, 2048));
    QCOMPARE(map->minimumZoomLevel(), 3.0);
    map->zoomAround(1, QPointF(100, 100));
    QCOMPARE(map->zoomLevel(), 3.0);
    map->setSize(QSizeF(300, 200));
    QCOMPARE(map->minimumZoomLevel(), 2.0);
    map->setZoomLevel(2);
    QCOMPARE(map->zoomLevel(), 2.0);
}

void OBKTiledMapItemTest::visibleRegionFitsAndRepeats()
{
    std::unique_ptr<OBKTiledMapItem> map = _map(800, 600);
    QVERIFY(map);
    const QGeoRectangle region(QGeoCoordinate(47.5, 8.4), QGeoCoordinate(47.3, 8.7));
    for (int i = 0; i < 2; ++i) {
        map->setVisibleRegion(region);
        QVERIFY(qAbs(map->center().latitude() - 47.4) < 0.01);
        QVERIFY(qAbs(map->center().longitude() - 8.55) < 0.001);
        const QGeoRectangle shown = map->visibleRegion().boundingGeoRectangle();
        QVERIFY(shown.topLeft().latitude() >= region.topLeft().latitude() - 1e-9);
        QVERIFY(shown.topLeft().longitude() <= region.topLeft().longitude() + 1e-9);
        QVERIFY(shown.bottomRight().latitude() <= region.bottomRight().latitude() + 1e-9);
        QVERIFY(shown.bottomRight().longitude() >= region.bottomRight().longitude() - 1e-9);
        // Fitted: one side of the view is the region's.
        QVERIFY(qAbs(shown.width() - region.width()) < 0.001 || qAbs(shown.height() - region.height()) < 0.001);
        map->pan(3000, -2000);
        QVERIFY(!map->visibleRegion().boundingGeoRectangle().contains(region.center()));
    }
    // An empty region changes nothing.
    const QGeoCoordinate before = map->center();
    map->setVisibleRegion(QGeoRectangle(QGeoCoordinate(0, 0), QGeoCoordinate(0, 0)));
    QCOMPARE(map->center(), before);
}

void OBKTiledMapItemTest::mapTypesFollowTheProviderList()
{
    std::unique_ptr<OBKTiledMapItem> map = _map(256, 256);
    QVERIFY(map);
    const QList<QObject *> types = map->supportedMapTypes();
    QCOMPARE(types.size(), OBKMapUrlEngine::providerList().size());
    for (int i = 0; i < types.size(); ++i) {
        const auto *type = qobject_cast<OBKMapType *>(types.at(i));
        QCOMPARE(type->name(), OBKMapUrlEngine::providerList().at(i)->type());
        QCOMPARE(type->mapId(), i + 1);
    }
    QCOMPARE(map->activeMapType(), types.first());
    QSignalSpy changed(map.get(), &OBKTiledMapItem::activeMapTypeChanged);
    map->setActiveMapType(types.at(3));
    map->setActiveMapType(types.at(3));
    map->setActiveMapType(nullptr);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(map->activeMapType(), types.at(3));
}

void OBKTiledMapItemTest::memoryCacheStaysWithinItsBound()
{
    std::unique_ptr<OBKTiledMapItem> map = _map(1024, 768, "cacheMemorySize: \"5000\"; zoomLevel: 9");
    QVERIFY(map);
    QCOMPARE(map->memoryCacheLimit(), 1048576);
    map->setActiveMapType(map->supportedMapTypes().at(38));
    QCOMPARE(qobject_cast<OBKMapType *>(map->activeMapType())->name(), QStringLiteral("CustomURL Custom"));
    qint64 most = 0;
    // Far enough that the tiles met would fill the bound several times over.
    for (int step = 0; step < 12; ++step) {
        map->pan(700, 90);
        // Each view's tiles, or what of them came within a bound: the cache's size is the point here.
        (void) QTest::qWaitFor([&map] { return !map->loading() && map->pendingRequests() == 0; }, 5000);
        most = std::max(most, map->memoryCacheUsed());
        QVERIFY(map->memoryCacheUsed() <= map->memoryCacheLimit());
    }
    QVERIFY2(most > map->memoryCacheLimit() / 2, qPrintable(QString::number(most)));
    // Every request ends, however the pans cut across them: none waits on an answer that was lost.
    QTRY_VERIFY_WITH_TIMEOUT(!map->loading() && map->pendingRequests() == 0, kMapWaitMs);
}

void OBKTiledMapItemTest::tilesLeavingTheViewAreAborted()
{
    // Every tile trickles until its request is dropped: without aborts they would pile up.
    TileTestSupport::useCustomUrl(_server, QStringLiteral("/slow?tile={z}-{x}-{y}"));
    std::unique_ptr<OBKTiledMapItem> map = _map(512, 512, "zoomLevel: 14");
    QVERIFY(map);
    map->setActiveMapType(map->supportedMapTypes().at(38));
    // Level 14 over 512 px: at most 3 x 3 tiles; the prefetched levels 13 and 15 at most 2 x 2 and 5 x 5.
    constexpr int kMostForOneView = 3 * 3 + 2 * 2 + 5 * 5;
    for (int jump = 0; jump < 6; ++jump) {
        map->setCenter(QGeoCoordinate(-60 + jump * 20, -150 + jump * 50));
        QTRY_VERIFY_WITH_TIMEOUT(map->pendingRequests() > 0, kMapWaitMs);
        QVERIFY(map->loading());
        QVERIFY2(map->pendingRequests() <= kMostForOneView, qPrintable(QString::number(map->pendingRequests())));
    }
    // The server's open transfers are the last view's only: the others were cancelled.
    const int lastX = int(std::floor((map->center().longitude() + 180.0) / 360.0 * (1 << 14)));
    QTRY_VERIFY_WITH_TIMEOUT(_openSlowColumnsNear(lastX), kMapWaitMs);
}

bool OBKTiledMapItemTest::_openSlowColumnsNear(int x14Of)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(_server.url(QStringLiteral("/slow-open"))))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(kMapWaitMs)) {
        return false;
    }
    const QList<QByteArray> open = reply->readAll().split('\n');
    if (open.isEmpty() || open.first().isEmpty()) {
        return false;
    }
    for (const QByteArray &path : open) {
        // "/slow?tile=z-x-y"
        const QList<QByteArray> parts = path.mid(path.indexOf('=') + 1).split('-');
        const int zoom = parts.value(0).toInt();
        const int column = zoom >= 14 ? parts.value(1).toInt() >> (zoom - 14) : parts.value(1).toInt() << (14 - zoom);
        if (std::abs(column - x14Of) > 4) {
            return false;
        }
    }
    return true;
}

OBK_REGISTER_TEST(OBKTiledMapItemTest);
#include "OBKTiledMapItemTest.moc"
