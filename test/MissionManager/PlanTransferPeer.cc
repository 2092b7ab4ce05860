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

namespace {

// Every frame from the program that reached the peer, lost on the way in or not; the test's
// markers aside.
qsizetype framesAtPeer(PeerVehicleFixture &fixture)
{
    const ScriptedVehicle &peer = fixture.peer();
    return peer.events(QStringLiteral("message")).size()
        - peer.events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).size()
        + peer.events(QStringLiteral("lostIn")).size();
}

// Turns the event loop until the program and the peer have nothing more for each other: whatever
// the program sent has been handled by the peer, the peer's answers by the program, and a round
// of that sent the peer nothing new. False when it did not come to rest.
bool settle(PeerVehicleFixture &fixture)
{
    if (!fixture.flushToPeer()) {
        return false;
    }
    qsizetype sent = framesAtPeer(fixture);
    for (int round = 0; round < 20; ++round) {
        if (!fixture.flushFromPeer()) {
            return false;
        }
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
        }
        if (!fixture.flushToPeer()) {
            return false;
        }
        const qsizetype now = framesAtPeer(fixture);
        if (now == sent) {
            return true;
        }
        sent = now;
    }
    return false;
}

// Whether the peer is taking an upload: it asks again for items on its own, in real time.
bool peerUploading(PeerVehicleFixture &fixture)
{
    fixture.peer().command({{"do", "missionBusy"}});
    const QJsonObject answer = fixture.peer().waitForEvent(QStringLiteral("missionBusy"));
    return answer.isEmpty() || answer.value("uploading").toBool();
}

} // namespace

bool runUntil(PeerVehicleFixture &fixture, const std::function<bool()> &done, int boundMs)
{
    OBKManualClock &clock = fixture.clock();
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 driven = 0;
    while (!done()) {
        if (elapsed.elapsed() > boundMs) {
            return false;
        }
        if (settle(fixture) && !done() && !peerUploading(fixture)) {
            // Nothing on the link and nothing the peer will send on its own: only the program's
            // timers can move things on, and the next of them may as well fall due now.
            const qint64 next = clock.nextDeadline();
            if (next >= 0) {
                clock.advance(qMax<qint64>(0, next - clock.msecs()));
                driven = elapsed.elapsed();
                continue;
            }
        }
        QTest::qWait(5);
        const qint64 now = elapsed.elapsed();
        clock.advance(now - driven);
        driven = now;
    }
    return true;
}

} // namespace PlanTransferPeer
