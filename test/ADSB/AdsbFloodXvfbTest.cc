#include "Vehicle/MainWindowVehicleTest.h"
#include "common/GcsHeartbeatRateMeter.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "ADSB/ADSBVehicle.h"
#include "ADSB/ADSBVehicleManager.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonObject>
#include <QtGui/QWheelEvent>
#include <QtPositioning/QGeoCoordinate>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// A vehicle relaying ADSB_VEHICLE reports of 50,000 made-up aircraft, each with an address of its
// own, against the program's main window on a real X server and on the system clock: the ground
// station's heartbeat goes on, the map follows a zoom and the view chooser answers while they
// come, the map shows a bounded number of aircraft, and their call signs read as sent.
class AdsbFloodXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    AdsbFloodXvfbTest() : MainWindowVehicleTest(envFlag, "AdsbFloodXvfbTest", "adsb-flood") {}

private slots:
    void initTestCase() { prepareProcess(); }
    void init() { setUpCase(VehicleCommsFixture::Time::System); }
    void cleanup() { tearDownCase(); }
    void fiftyThousandAircraft();

private:
    static constexpr const char *envFlag = "OBK_ADSB_FLOOD_ON_DISPLAY";
    static constexpr int kReports = 50000;
    static constexpr int kRateHz = 2500;
    static constexpr int kFloodWaitMs = 3 * kReports / kRateHz * 1000 + kWaitMs;
    static constexpr uint kFirstAddress = 0x400000;
    // The aircraft on a grid of 32 columns over the map's view, a row every 32, apart enough for
    // their labels; the rows of the later ones go on to the north.
    static constexpr double kLatitude = 46.0;
    static constexpr double kLongitude = 6.5;
    static constexpr int kColumns = 32;
    static constexpr int kColumnStep = 2000000; // 1e-7 degrees
    static constexpr int kRowStep = 1200000;
    static constexpr int kRows = 200; // then the rows start again: latitudes stay below 70 degrees

    ADSBVehicle *aircraft(uint address) const;
};

ADSBVehicle *AdsbFloodXvfbTest::aircraft(uint address) const
{
    QmlObjectListModel *list = ADSBVehicleManager::instance()->adsbVehicles();
    for (int i = 0; i < list->count(); ++i) {
        auto *plane = list->value<ADSBVehicle *>(i);
        if (plane->icaoAddress() == address) {
            return plane;
        }
    }
    return nullptr;
}

void AdsbFloodXvfbTest::fiftyThousandAircraft()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    QVERIFY(startVehicle({{"autopilot", 3}, {"type", 2}, {"heartbeatMs", 250}}));
    QQuickItem *map = shown(QStringLiteral("flyViewMap"));
    QVERIFY(map);
    map->setProperty("zoomLevel", 10.0);
    map->setProperty("center", QVariant::fromValue(QGeoCoordinate(kLatitude + 0.7, kLongitude + 1.8)));
    QmlObjectListModel *list = ADSBVehicleManager::instance()->adsbVehicles();
    QCOMPARE(list->count(), 0);
    const qint64 before = OBKTest::residentKiB();

    GcsHeartbeatRateMeter heartbeat(_peer.get());
    QVERIFY(heartbeat.begin());
    _peer->command({{"do", "flood"},
                    {"name", "ADSB_VEHICLE"},
                    {"count", kReports},
                    {"rateHz", kRateHz},
                    {"fields", QJsonObject{{"ICAO_address", double(kFirstAddress)},
                                           {"lat", int(kLatitude * 1e7)},
                                           {"lon", int(kLongitude * 1e7)},
                                           {"altitude", 3000000},
                                           {"heading", 9000},
                                           {"flags", 0x1 | 0x2 | 0x4 | 0x10}}},
                    {"step", QJsonObject{{"ICAO_address", 1},
                                         {"lon", QJsonObject{{"delta", kColumnStep}, {"cycle", kColumns}}},
                                         {"lat", QJsonObject{{"delta", kRowStep}, {"every", kColumns}, {"cycle", kRows}}}}},
                    {"indexed", QJsonObject{{"callsign", "FLT"}}}});

    // While they come: the map zooms by the wheel and draws, the views answer the chooser.
    QTRY_VERIFY_WITH_TIMEOUT(list->count() >= ADSBVehicleManager::kMaxAircraft, kFloodWaitMs);
    const QPointF middle(map->width() / 2, map->height() / 2);
    const QPointF pointer = map->mapToScene(middle);
    QWheelEvent wheel(pointer, _window->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(_window.get(), &wheel);
    QTRY_COMPARE_WITH_TIMEOUT(map->property("zoomLevel").toDouble(), 9.0, kWaitMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), kWaitMs));
    QVERIFY(shown(QStringLiteral("flyViewAdsbVehicle_%1").arg(kFirstAddress + 68)));
    screenshot(QStringLiteral("map-during-flood"));
    QVERIFY(chooseView(QStringLiteral("plan"), QStringLiteral("mainView_plan")));
    QVERIFY(chooseView(QStringLiteral("fly"), QStringLiteral("mainView_fly")));

    const QJsonObject flooded = _peer->waitForEvent(QStringLiteral("flooded"), {}, kFloodWaitMs);
    QCOMPARE(flooded.value(QStringLiteral("sent")).toInt(), kReports);
    // A report sent after them on the same link: once it is heard, every report before it was handled.
    QSignalSpy texts(_fixture->waitForVehicle(1), &Vehicle::textMessageReceived);
    _peer->command({{"do", "send"}, {"name", "STATUSTEXT"}, {"reliable", true},
                    {"fields", QJsonObject{{"severity", MAV_SEVERITY_INFO}, {"text", "after the flood"}}}});
    QVERIFY(texts.wait(kWaitMs));
    QVERIFY(heartbeat.end());
    keepFigures(QStringLiteral("heartbeat during the flood: ") + heartbeat.summary());
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checked builds run this thread several times slower, and the heartbeat is sent from it:
    // measured there (the figures above), held only in the operator's build.
#else
    QVERIFY2(heartbeat.rate() >= 0.9 && heartbeat.longestGapSeconds() < 3, qPrintable(heartbeat.summary()));
#endif

    // The first ones as many as the bound, the rest left out; each call sign as the vehicle sent
    // it, without the padding of its field (drawn as boxes).
    QCOMPARE(list->count(), ADSBVehicleManager::kMaxAircraft);
    QVERIFY(aircraft(kFirstAddress + ADSBVehicleManager::kMaxAircraft - 1));
    QVERIFY(!aircraft(kFirstAddress + ADSBVehicleManager::kMaxAircraft));
    for (const uint index : {0u, 68u, 999u}) {
        ADSBVehicle *plane = aircraft(kFirstAddress + index);
        QVERIFY(plane);
        QTRY_COMPARE_WITH_TIMEOUT(plane->callsign(), QStringLiteral("FLT%1").arg(index), kWaitMs);
    }
    QQuickItem *shownPlane = shown(QStringLiteral("flyViewAdsbVehicle_%1").arg(kFirstAddress + 68));
    QVERIFY(shownPlane);
    QQuickItem *label = XvfbRun::find(shownPlane, QStringLiteral("adsbAircraftLabel"));
    QVERIFY(label);
    QTRY_VERIFY_WITH_TIMEOUT(label->property("text").toString().endsWith(QLatin1String("\nFLT68")), kWaitMs);
    screenshot(QStringLiteral("map-after-flood"));
    const qint64 after = OBKTest::residentKiB();
    keepFigures(QStringLiteral("resident MB before %1, with %2 aircraft %3").arg(before / 1024).arg(list->count()).arg(after / 1024));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The checkers hold freed memory back on purpose.
    Q_UNUSED(after)
#else
    // A thousand aircraft on the map, some 150 kB each (the flood's 50,000 took 2.28 GB and went on
    // growing).
    QVERIFY2(after - before < 256 * 1024,
             qPrintable(QStringLiteral("resident %1 MB before, %2 MB after").arg(before / 1024).arg(after / 1024)));
#endif
}

OBK_REGISTER_TEST(AdsbFloodXvfbTest);
#include "AdsbFloodXvfbTest.moc"
