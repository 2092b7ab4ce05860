#include "common/MainWindowFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"

#include <QtCore/QPoint>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// What the Fly view draws over its map, in the program's main window on a real X server, with
// every tile host unreachable (as on a field laptop without internet): the offline notice and
// the scale can both be read, on the full-size map and in the picture-in-picture frame, and
// neither is drawn over the other.
class FlyViewMapOverlaysXvfbTest : public QObject, protected MainWindowFixture
{
    Q_OBJECT

public:
    FlyViewMapOverlaysXvfbTest() : MainWindowFixture(envFlag, "FlyViewMapOverlaysXvfbTest", "fly-view-map") {}

private slots:
    void initTestCase();
    void init() { (void)setUpWindowCase(); }
    void cleanup() { closeWindow(); }
    void offlineNoticeAndScale_data();
    void offlineNoticeAndScale();

private:
    static constexpr const char *envFlag = "OBK_FLY_VIEW_MAP_OVERLAYS_ON_DISPLAY";
    // The Fly view's own item of that name (the Plan view's map has the same overlays, hidden).
    QQuickItem *onFlyView(const QString &name) const
    {
        QQuickItem *view = find(QStringLiteral("mainView_fly"));
        return view ? XvfbRun::findVisible(view, name) : nullptr;
    }
};

void FlyViewMapOverlaysXvfbTest::initTestCase()
{
    XvfbRun::setScreenSize(1920, 1080);
    prepareProcess();
}

void FlyViewMapOverlaysXvfbTest::offlineNoticeAndScale_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("mapInFrame");

    QTest::newRow("full map 1280x720 light") << QSize(1280, 720) << false << false;
    QTest::newRow("full map 1920x1080 dark") << QSize(1920, 1080) << true << false;
    // The frame is a fifth of the view wide at first: 1920 gives it room for the notice over the scale.
    QTest::newRow("framed map 1920x1080") << QSize(1920, 1080) << true << true;
    QTest::newRow("framed map 1280x720") << QSize(1280, 720) << false << true;
}

void FlyViewMapOverlaysXvfbTest::offlineNoticeAndScale()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    QFETCH(bool, mapInFrame);
    // The video manager takes its source from the settings of the process's start.
    if (!onDisplay(mapInFrame ? XvfbRun::Child::Fresh : XvfbRun::Child::Shared)) {
        return;
    }
    SettingsManager::instance()->appSettings()->indoorPalette()->setRawValue(dark ? 1 : 0);
    if (mapInFrame) {
        // A video source: the video takes the small frame beside the map, until the operator swaps them.
        SettingsManager::instance()->videoSettings()->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    }
    QVERIFY(openWindow());
    _window->resize(size);
    QQuickItem *map = shown(QStringLiteral("flyViewMap"));
    QVERIFY(map);
    QTRY_VERIFY_WITH_TIMEOUT(map->property("tilesUnavailable").toBool(), kWaitMs);
    if (mapInFrame) {
        QVERIFY(clickShown(QStringLiteral("pipSwapArea")));
        QTRY_VERIFY(map->width() < size.width() / 2.0);
    }
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QQuickItem *notice = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((notice = onFlyView(QStringLiteral("mapTilesUnavailableNotice"))) != nullptr, kWaitMs);
    // Inside the map, whatever its size.
    const QRectF mapRect = map->mapRectToScene(map->boundingRect());
    const QRectF noticeRect = notice->mapRectToScene(notice->boundingRect());
    QVERIFY2(mapRect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(noticeRect),
             qPrintable(QStringLiteral("notice %1,%2 %3x%4 out of the map").arg(noticeRect.x()).arg(noticeRect.y())
                            .arg(noticeRect.width()).arg(noticeRect.height())));

    QQuickItem *scale = XvfbRun::find(find(QStringLiteral("mainView_fly")), QStringLiteral("flyViewMapScale"));
    QVERIFY(scale);
    if (!mapInFrame) {
        QVERIFY(scale->isVisible());
    }
    if (scale->isVisible()) {
        QVERIFY(!scale->mapRectToScene(scale->boundingRect()).intersects(noticeRect));
        // The scale's text is read on its plate whatever the imagery below it, black or white.
        const QColor text = onFlyView(QStringLiteral("flyViewMapScaleText"))->property("color").value<QColor>();
        const QColor plate = scale->property("color").value<QColor>();
        QVERIFY2(plate.isValid(), "the scale has no plate of its own");
        for (const QColor &below : {QColor(Qt::black), QColor(Qt::white)}) {
            const double a = plate.alphaF();
            const QColor seen = QColor::fromRgbF(plate.redF() * a + below.redF() * (1 - a), plate.greenF() * a + below.greenF() * (1 - a),
                                                 plate.blueF() * a + below.blueF() * (1 - a));
            const double contrast = OBKTest::contrastRatio(text, seen);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), seen.name()).arg(contrast, 0, 'f', 2)));
        }
    }
    // Photographed as the operator sees it: the failed tiles drawn, the pointer off the frame
    // (whose controls show while it is over it).
    QTest::mouseMove(_window.get(), QPoint(size.width() / 2, size.height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(!map->property("loading").toBool(), kWaitMs);
    screenshot(row);
}

OBK_REGISTER_TEST(FlyViewMapOverlaysXvfbTest);
#include "FlyViewMapOverlaysXvfbTest.moc"
