#include "ParameterPeer.h"

#include "common/OBKTestHelpers.h"

#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

ParameterPeer::ParameterPeer(const ParameterPeer &sharing, int vehicleId)
    : _fixture(std::make_unique<PeerVehicleFixture>(sharing._fixture.get()))
{
    _fixture->setVehicleId(vehicleId);
}

bool ParameterPeer::start(const QJsonObject &params, MAV_AUTOPILOT autopilot)
{
    QString error;
    if (!_fixture->start({{"params", params}}, &error, false, autopilot)) {
        qWarning() << error;
        return false;
    }
    return true;
}

ParameterManager *ParameterPeer::manager() const
{
    return _fixture->vehicle()->parameterManager();
}

void ParameterPeer::run(qint64 msecs)
{
    // State machines take a few turns of the event loop to move on: whatever was started before
    // the clock moves runs at the time it was started.
    const auto settle = [] {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
    };
    settle();
    for (qint64 done = 0; done < msecs; done += 100) {
        _fixture->clock().advance(qMin<qint64>(100, msecs - done));
        settle();
    }
}

QList<QJsonObject> ParameterPeer::framesAtPeer(const QString &name, const QJsonObject &match)
{
    QList<QJsonObject> frames;
    if (!_fixture->flushToPeer()) {
        return frames;
    }
    for (const QJsonObject &event : peer().events(QStringLiteral("message"), {{"name", name}})) {
        const QJsonObject fields = event.value("fields").toObject();
        bool matches = true;
        for (auto it = match.begin(); it != match.end(); ++it) {
            matches = matches && fields.value(it.key()) == it.value();
        }
        if (matches) {
            frames.append(fields);
        }
    }
    return frames;
}

bool ParameterPeer::listArrived(int lists)
{
    for (int i = 0; i < lists; ++i) {
        if (peer().waitForEvent(QStringLiteral("paramListSent")).isEmpty()) {
            return false;
        }
    }
    return _fixture->flushFromPeer();
}

bool ParameterPeer::loadAll()
{
    manager()->refreshAllParameters();
    // Either the whole list went out, or none of it was needed (a cached set whose hash matched).
    const bool answered = QTest::qWaitFor(
        [this] { return manager()->parametersReady() || !peer().events(QStringLiteral("paramListSent")).isEmpty(); },
        OBKTest::peerStartMs);
    if (!answered || !_fixture->flushFromPeer()) {
        return false;
    }
    const int retryMs = manager()->intervals().waitingParamMs;
    for (int round = 0; round < 5 && !manager()->parametersReady(); ++round) {
        run(retryMs);
        if (!_fixture->flushToPeer() || !_fixture->flushFromPeer()) {
            return false;
        }
    }
    return manager()->parametersReady();
}

bool ParameterPeer::setUpPeer(const QJsonObject &params)
{
    QJsonObject command = params;
    command.insert("do", "params");
    peer().command(command);
    return !peer().waitForEvent(QStringLiteral("paramsSet")).isEmpty();
}

QJsonArray ParameterPeer::intParams(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'))}, {"value", 100 + i}, {"type", 6}});
    }
    return list;
}
