#include "MapEngine/TileTestSupport.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "MapEngine/OBKTiledMapItem.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKHttpTestServer.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

namespace {
constexpr int kFlyViewWaitMs = 60000;
}

// The fly view's map in the program's main window on a real X server, its map type taken from the
// settings (the custom-URL provider at the scripted tile server): the server's tiles where they
// belong, before and after a drag and a wheel step, and a window that loads without QML warnings.
class FlyViewMapXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsServerTilesAndFollowsPanAndZoom();
    void aLargerWindowIsFilled();

private:
    static constexpr const char *envFlag = "OBK_FLY_VIEW_MAP_ON_DISPLAY";
    // A frame with every tile the map has asked for, kept as an artefact.
    QImage grab(const QString &name);
    // Compares, at the centres of the tiles under a few points of the view (offsets from its
    // middle; a few near the middle by default), the drawn colour with the colour the server gives
    // that tile.
    void checkTiles(const QImage &image, QList<QPointF> offsets = {});

    OBKHttpTestServer _server;
    QTemporaryDir _cacheDir;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    OBKTiledMapItem *_map = nullptr;
};

void FlyViewMapXvfbTest::initTestCase()
{
    // Room for a window made larger.
    XvfbRun::setScreenSize(1600, 900);
    XvfbRun::prepareWindowProcess(envFlag);
    if (!XvfbRun::onDisplay(envFlag)) {
        return;
    }
    XvfbRun::freshWindowSettings();
    // The child on the display runs the class's cases one after another, each from initTestCase.
    if (_server.port() == 0) {
        QVERIFY(_server.start());
    }
    TileTestSupport::showServerTiles(_server, _cacheDir.filePath(QStringLiteral("cache.db")));
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
}

QImage FlyViewMapXvfbTest::grab(const QString &name)
{
    (void) QTest::qWaitFor([this] { return !_map->loading(); }, kFlyViewWaitMs);
    (void) OBKTest::waitForFrameSwap(_window.get(), kFlyViewWaitMs);
    const QImage image = _window->grabWindow();
    image.save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/fly-view-map-%1.png").arg(name));
    return image;
}

void FlyViewMapXvfbTest::checkTiles(const QImage &image, QList<QPointF> offsets)
{
    if (offsets.isEmpty()) {
        offsets = {QPointF(0, 0), QPointF(-200, -120), QPointF(220, 140), QPointF(-90, 200)};
    }
    const int level = int(std::floor(_map->zoomLevel()));
    const double n = std::exp2(level);
    const QPointF middle = _map->mapToScene(QPointF(_map->width() / 2, _map->height() / 2));
    int compared = 0;
    // A tile's centre lies within half a tile of the point asked for.
    const QRectF view = _map->mapRectToScene(QRectF(0, 0, _map->width(), _map->height()));
    for (const QPointF offset : std::as_const(offsets)) {
        const QGeoCoordinate at = _map->toCoordinate(_map->mapFromScene(middle + offset));
        const double lat = qDegreesToRadians(at.latitude());
        const int x = int(std::floor((at.longitude() + 180.0) / 360.0 * n));
        const int y = int(std::floor((1.0 - std::asinh(std::tan(lat)) / M_PI) / 2.0 * n));
        // The tile's centre, where no neighbour can bleed in.
        const QGeoCoordinate centre(qRadiansToDegrees(std::atan(std::sinh(M_PI * (1.0 - 2.0 * (y + 0.5) / n)))),
                                    (x + 0.5) / n * 360.0 - 180.0);
        const QPointF pixel = _map->mapToScene(_map->fromCoordinate(centre, false));
        if (!view.adjusted(2, 2, -2, -2).contains(pixel)) {
            continue;
        }
        const qreal ratio = image.devicePixelRatio();
        const QRgb seen = image.pixel(int(pixel.x() * ratio), int(pixel.y() * ratio));
        const QRgb expected = TileTestSupport::tileRgb(x, y, level);
        // The flight map is drawn at 0.99 opacity: each channel may lose up to 3 of 255, far below
        // the 16 that tell neighbouring tiles apart.
        const bool close = qAbs(qRed(seen) - qRed(expected)) <= 3 && qAbs(qGreen(seen) - qGreen(expected)) <= 3
                           && qAbs(qBlue(seen) - qBlue(expected)) <= 3;
        QVERIFY2(close, qPrintable(QStringLiteral("tile %1/%2/%3: seen %4, expected %5")
                                       .arg(level).arg(x).arg(y)
                                       .arg(QColor(seen).name(), QColor(expected).name())));
        ++compared;
    }
    QVERIFY(compared >= 2);
}

void FlyViewMapXvfbTest::showsServerTilesAndFollowsPanAndZoom()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewMapXvfbTest");
        return;
    }
    LogLineRecorder log{QString()};
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    _window->resize(1024, 768);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _map = qobject_cast<OBKTiledMapItem *>(XvfbRun::find(_window->contentItem(), QStringLiteral("flyViewMap")));
    QVERIFY(_map);
    QVERIFY(_map->isVisible());
    QVERIFY(_map->activeMapType());
    QCOMPARE(_map->activeMapType()->property("name").toString(), QStringLiteral("CustomURL Custom"));

    _map->setZoomLevel(12);
    _map->setCenter(QGeoCoordinate(47.3769, 8.5417));
    checkTiles(grab(QStringLiteral("start")));

    // A drag on the map: the grabbed point follows the pointer, other tiles come into view.
    const QPoint from = _map->mapToScene(QPointF(_map->width() / 2, _map->height() / 2)).toPoint();
    const QGeoCoordinate grabbed = _map->toCoordinate(_map->mapFromScene(from));
    const QGeoCoordinate centreBefore = _map->center();
    QTest::mousePress(_window.get(), Qt::LeftButton, Qt::NoModifier, from);
    QPoint to = from;
    for (int step = 0; step < 12; ++step) {
        to += QPoint(-25, 15);
        QTest::mouseMove(_window.get(), to);
    }
    QTest::mouseRelease(_window.get(), Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY((_map->mapToScene(_map->fromCoordinate(grabbed)) - QPointF(to)).manhattanLength() <= 1.0);
    QVERIFY(_map->center().longitude() > centreBefore.longitude());
    checkTiles(grab(QStringLiteral("panned")));

    // A wheel step in: one level more, with that level's tiles.
    const QPointF pointer = _map->mapToScene(QPointF(_map->width() / 2 + 40, _map->height() / 2 - 30));
    QWheelEvent wheel(pointer, _window->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(_window.get(), &wheel);
    QCOMPARE(_map->zoomLevel(), 13.0);
    checkTiles(grab(QStringLiteral("zoomed")));

    const QStringList assignments = log.linesAtLeast(QtWarningMsg).filter(QStringLiteral("Unable to assign"));
    QVERIFY2(assignments.isEmpty(), qPrintable(assignments.join(QLatin1Char('\n'))));
    _window.reset();
    _engine.reset();
}

void FlyViewMapXvfbTest::aLargerWindowIsFilled()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewMapXvfbTest");
        return;
    }
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    _window->resize(800, 600);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    _map = qobject_cast<OBKTiledMapItem *>(XvfbRun::find(_window->contentItem(), QStringLiteral("flyViewMap")));
    QVERIFY(_map);
    // As far out as the map goes: the whole world, 1024 px wide at level 2, across the view.
    _map->setCenter(QGeoCoordinate(20, 10));
    _map->setZoomLevel(0);
    QCOMPARE(_map->zoomLevel(), 2.0);
    checkTiles(grab(QStringLiteral("before-resize")));

    // Twice as wide: the world at that level would cover only part of the window, with a dark
    // band beside it (so it stayed, also after a restart at the larger size). The map goes up to
    // the level that fills the window, and draws it out to the edges.
    _window->resize(1600, 900);
    QTRY_COMPARE(_map->width(), qreal(1600));
    QCOMPARE(_map->zoomLevel(), std::log2(1600.0 / 256));
    QCOMPARE(_map->minimumZoomLevel(), _map->zoomLevel());
    checkTiles(grab(QStringLiteral("after-resize")),
               {QPointF(700, -150), QPointF(-700, -150), QPointF(-700, 100), QPointF(0, 0)});
    _window.reset();
    _engine.reset();
}

OBK_REGISTER_TEST(FlyViewMapXvfbTest);
#include "FlyViewMapXvfbTest.moc"
