#include "Vehicle/MainWindowVehicleTest.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Gimbal/Gimbal.h"
#include "Gimbal/GimbalController.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "VideoManager/VideoManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtNetwork/QUdpSocket>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

// The gimbal in the program's main window on a real X server, with the scripted vehicle's gimbal
// manager over UDP: the tool bar's gimbal indicator is clicked open, its Center button points the
// gimbal, and when another system holds the gimbal the operator is asked before control is taken.
class GimbalControlXvfbTest : public QObject, protected MainWindowVehicleTest
{
    Q_OBJECT

public:
    GimbalControlXvfbTest() : MainWindowVehicleTest(envFlag, "GimbalControlXvfbTest", "gimbal-control") {}

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void indicatorCentersAndAsksForControl();
    void clicksAndDragsOnTheVideo();

private:
    static constexpr const char *envFlag = "OBK_GIMBAL_CONTROL_ON_DISPLAY";
    // The scripted vehicle with its gimbal manager, connected until its gimbal is published.
    Gimbal *connectGimbal();
};

void GimbalControlXvfbTest::initTestCase()
{
    prepareProcess();
}

void GimbalControlXvfbTest::init()
{
    setUpCase();
}

void GimbalControlXvfbTest::cleanup()
{
    tearDownCase();
}

Gimbal *GimbalControlXvfbTest::connectGimbal()
{
    // With its parameters: a vehicle that never answers the parameter list keeps the connect
    // sequence waiting for two long time-outs first.
    const QJsonObject config{
        {"autopilot", 12},
        {"type", 2},
        {"heartbeatMs", 250},
        {"params", QJsonObject{{"file", OBKTest::autopilotDataPath(QStringLiteral("px4/PX4.OfflineEditing.params"))}}},
        {"gimbal", QJsonObject{{"capFlags", 1025}, {"stream", true}}}};
    // The connect sequence runs on the fixture's clock; the gimbal follows the next heartbeat.
    Vehicle *vehicle = startVehicle(
        config,
        [](Vehicle *connected) {
            return connected->initialConnectComplete() && connected->gimbalController()->activeGimbal();
        },
        120000);
    return vehicle ? vehicle->gimbalController()->activeGimbal() : nullptr;
}

void GimbalControlXvfbTest::indicatorCentersAndAsksForControl()
{
    if (!onDisplay()) {
        return;
    }
    QVERIFY(openWindow());
    Gimbal *gimbal = connectGimbal();
    QVERIFY(gimbal);

    QVERIFY(clickShown(QStringLiteral("gimbalIndicator")));
    QVERIFY(shown(QStringLiteral("gimbalPage")));
    screenshot(QStringLiteral("page"));
    QVERIFY(clickShown(QStringLiteral("gimbalCenterButton")));
    const QJsonObject configure = _peer->waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1001}}, kWaitMs);
    QCOMPARE(configure.value("params").toArray().at(1).toInt(), 190);
    const QJsonObject center = _peer->waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1000}}, kWaitMs);
    QCOMPARE(center.value("params").toArray(),
             (QJsonArray{0, 0, QStringLiteral("NaN"), QStringLiteral("NaN"), 44, 0, 1}));

    // The switch of the page turns on-screen control on.
    GimbalControllerSettings *settings = SettingsManager::instance()->gimbalControllerSettings();
    QVERIFY(!settings->enableOnScreenControl()->rawValue().toBool());
    QVERIFY(clickShown(QStringLiteral("gimbalOnScreenControlSwitch")));
    QTRY_VERIFY_WITH_TIMEOUT(settings->enableOnScreenControl()->rawValue().toBool(), kWaitMs);

    // Another system takes the gimbal: Center asks first, and Yes takes control back.
    _peer->command({{"do", "gimbal"}, {"control", QJsonObject{{"sysid", 1}, {"compid", 1}}}});
    QVERIFY(advanceUntil([gimbal] { return gimbal->gimbalOthersHaveControl(); }));
    QVERIFY(clickShown(QStringLiteral("gimbalCenterButton")));
    QQuickItem *title = shown(QStringLiteral("popupDialog_title"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Gimbal Control"));
    screenshot(QStringLiteral("acquire-question"));
    QVERIFY(clickShown(QStringLiteral("popupDialog_acceptButton")));
    QVERIFY(!_peer->waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1001}}, kWaitMs).isEmpty());
    QVERIFY(advanceUntil([gimbal] { return gimbal->gimbalHaveControl(); }));
    settings->enableOnScreenControl()->setRawValue(false);
}

void GimbalControlXvfbTest::clicksAndDragsOnTheVideo()
{
    if (!onDisplay()) {
        return;
    }
    // A configured stream makes the Fly view show its video; no picture needs to arrive.
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    // The port stays bound for the whole case, so that no other test takes it; the receiver shares it.
    QUdpSocket portHolder;
    QVERIFY(portHolder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    video->udpUrl()->setRawValue(QStringLiteral("0.0.0.0:%1").arg(portHolder.localPort()));
    video->streamEnabled()->setRawValue(true);
    GimbalControllerSettings *settings = SettingsManager::instance()->gimbalControllerSettings();
    settings->enableOnScreenControl()->setRawValue(true);
    settings->clickAndDrag()->setRawValue(false);
    QVERIFY(openWindow());
    VideoManager::instance()->init(_window.get());
    QVERIFY(connectGimbal());
    _peer->command({{"do", "gimbal"}, {"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()}, {"compid", 190}}}});

    // The video is brought to the full view by a click on the small frame.
    QQuickItem *view = XvfbRun::find(_window->contentItem(), QStringLiteral("mainView_fly"));
    QQuickItem *videoHolder = shown(QStringLiteral("flyViewVideoHolder"));
    QVERIFY(view && videoHolder);
    QVERIFY(clickShown(QStringLiteral("pipSwapArea")));
    QTRY_COMPARE_WITH_TIMEOUT(videoHolder->width(), view->width(), kWaitMs);
    QQuickItem *area = shown(QStringLiteral("onScreenGimbalControl"));
    QVERIFY(area);
    QVERIFY(area->isEnabled());
    screenshot(QStringLiteral("video"));

    // A click half way to the right edge: a quarter of the field of view (80 degrees) to the right.
    const auto at = [area](double x, double y) {
        return area->mapToScene(QPointF(area->width() * x, area->height() * y)).toPoint();
    };
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, at(0.75, 0.5));
    const QJsonObject pointed = _peer->waitForEvent(QStringLiteral("gimbalCommand"), {{"command", 1000}}, kWaitMs);
    const QJsonArray params = pointed.value("params").toArray();
    QVERIFY2(std::abs(params.at(1).toDouble() - 20.0) < 0.5, qPrintable(QString::number(params.at(1).toDouble())));
    QVERIFY2(std::abs(params.at(0).toDouble()) < 0.5, qPrintable(QString::number(params.at(0).toDouble())));
    QCOMPARE(params.at(4).toInt(), 44);

    // Dragged to the right and held: the yaw rate keeps coming; let go, the gimbal stops.
    settings->clickAndDrag()->setRawValue(true);
    QTest::mousePress(_window.get(), Qt::LeftButton, {}, at(0.5, 0.5));
    for (double x = 0.52; x <= 0.9; x += 0.02) {
        QTest::mouseMove(_window.get(), at(x, 0.5));
    }
    QVERIFY(QTest::qWaitFor([this] {
        for (const QJsonObject &rate : _peer->events(QStringLiteral("gimbalRates"))) {
            if (rate.value("z").toDouble() > 0.1) {
                return true;
            }
        }
        return false;
    }, kWaitMs));
    QTest::mouseRelease(_window.get(), Qt::LeftButton, {}, at(0.9, 0.5));
    QVERIFY(QTest::qWaitFor([this] {
        const QList<QJsonObject> rates = _peer->events(QStringLiteral("gimbalRates"));
        return !rates.isEmpty() && rates.last().value("z").toDouble() == 0.0 && rates.last().value("y").toDouble() == 0.0;
    }, kWaitMs));
    settings->enableOnScreenControl()->setRawValue(false);
    settings->clickAndDrag()->setRawValue(false);
}

OBK_REGISTER_TEST(GimbalControlXvfbTest);
#include "GimbalControlXvfbTest.moc"
