#include "PlanTransferPeer.h"

#include "MissionManager/MissionItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

namespace PlanTransferPeer {

bool start(PeerVehicleFixture &fixture, MAV_AUTOPILOT autopilot, const QJsonObject &missions, const QJsonObject &peerConfig)
{
    QJsonObject config = peerConfig;
    config.insert("autopilot", int(autopilot));
    config.insert("missions", missions);
    QString error;
    if (!fixture.start(config, &error, false, autopilot)) {
        qWarning() << error;
        return false;
    }
    return true;
}

MissionItem *item(int command, int frame, double param1, double latitude, double longitude, double altitude)
{
    return new MissionItem(0, MAV_CMD(command), MAV_FRAME(frame), param1, 0, 0, 0, latitude, longitude, altitude, true,
                           false, nullptr);
}

QJsonArray stored(PeerVehicleFixture &fixture, int type)
{
    return fixture.peer().waitForEvent(QStringLiteral("missionStored"), {{"type", type}}, 20000).value("items").toArray();
}

QList<QJsonObject> received(PeerVehicleFixture &fixture, const QString &name)
{
    QList<QJsonObject> fields;
    for (const QJsonObject &event : fixture.peer().events(QStringLiteral("message"), {{"name", name}})) {
        fields.append(event.value("fields").toObject());
    }
    return fields;
}

bool runRealTime(PeerVehicleFixture &fixture, const std::function<bool()> &done, int boundMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 driven = 0;
    while (!done()) {
        if (elapsed.elapsed() > boundMs) {
            return false;
        }
        QTest::qWait(5);
        const qint64 now = elapsed.elapsed();
        fixture.clock().advance(now - driven);
        driven = now;
    }
    return true;
}

} // namespace PlanTransferPeer
