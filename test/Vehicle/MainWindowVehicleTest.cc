#include "MainWindowVehicleTest.h"

#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include <QtCore/QDir>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

MainWindowVehicleTest::MainWindowVehicleTest(const char *envFlag, const char *testClass, const char *screenshotPrefix)
    : _envFlag(envFlag)
    , _testClass(testClass)
    , _screenshotPrefix(QString::fromLatin1(screenshotPrefix))
{
}

MainWindowVehicleTest::~MainWindowVehicleTest() = default;

void MainWindowVehicleTest::prepareProcess()
{
    XvfbRun::prepareWindowProcess(_envFlag);
    if (XvfbRun::onDisplay(_envFlag)) {
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
    }
}

void MainWindowVehicleTest::setUpCase()
{
    if (!XvfbRun::onDisplay(_envFlag)) {
        return;
    }
    XvfbRun::freshWindowSettings();
    OBKTest::useLocalMapOrigins();
    _fixture = std::make_unique<VehicleCommsFixture>();
}

void MainWindowVehicleTest::tearDownCase()
{
    _window.reset();
    _engine.reset();
    _fixture.reset();
    _peer.reset();
}

bool MainWindowVehicleTest::onDisplay()
{
    if (XvfbRun::onDisplay(_envFlag)) {
        return true;
    }
    XvfbRun::runCurrentCaseOnDisplay(_envFlag, _testClass);
    return false;
}

bool MainWindowVehicleTest::openWindow()
{
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _window->resize(1280, 800);
    return QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs);
}

Vehicle *MainWindowVehicleTest::startVehicle(QJsonObject config, const std::function<bool(Vehicle *)> &ready,
                                             int timeoutMs)
{
    quint16 port = 0;
    if (!_fixture->udpLink(QStringLiteral("Scripted vehicle"), false, &port)) {
        return nullptr;
    }
    config.insert(QStringLiteral("target"), QJsonObject{{"port", port}});
    _peer = std::make_unique<ScriptedVehicle>();
    QString error;
    if (!_peer->start(config, &error)) {
        qWarning() << error;
        return nullptr;
    }
    Vehicle *vehicle = _fixture->waitForVehicle(1);
    if (!vehicle || !advanceUntil([&] {
            return MultiVehicleManager::instance()->activeVehicle() == vehicle && (!ready || ready(vehicle));
        }, timeoutMs)) {
        return nullptr;
    }
    return vehicle;
}

bool MainWindowVehicleTest::advanceUntil(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        _fixture->clock.advance(MultiVehicleManager::kPhaseDelayMsecs);
        return done();
    }, timeoutMs);
}

QQuickItem *MainWindowVehicleTest::find(const QString &name) const
{
    return XvfbRun::find(_window->contentItem(), name);
}

QQuickItem *MainWindowVehicleTest::shown(const QString &name)
{
    QQuickItem *item = nullptr;
    if (!QTest::qWaitFor([&] { return (item = find(name)) && item->isVisible() && item->width() > 0; }, kWaitMs) ||
        !OBKTest::waitForFrameSwap(_window.get(), kWaitMs)) {
        qWarning() << "not shown:" << name;
        return nullptr;
    }
    // Clicks go where the item was last drawn.
    return item;
}

bool MainWindowVehicleTest::clickShown(const QString &name)
{
    QQuickItem *item = shown(name);
    if (!item) {
        return false;
    }
    XvfbRun::click(item);
    return true;
}

void MainWindowVehicleTest::screenshot(const QString &name)
{
    (void)OBKTest::waitForFrameSwap(_window.get(), kWaitMs);
    _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/%1-%2.png").arg(_screenshotPrefix, name));
}
