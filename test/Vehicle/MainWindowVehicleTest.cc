#include "MainWindowVehicleTest.h"

#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QTest>

void MainWindowVehicleTest::setUpCase()
{
    if (setUpWindowCase()) {
        _fixture = std::make_unique<VehicleCommsFixture>();
    }
}

void MainWindowVehicleTest::tearDownCase()
{
    closeWindow();
    _fixture.reset();
    _peer.reset();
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
