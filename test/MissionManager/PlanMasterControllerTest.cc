#include "PlanTransferPeer.h"
#include "common/OBKTestMain.h"

#include "MissionManager/PlanMasterController.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// The thin plan master against the scripted vehicle: a plan file's mission, fence and rally
// points reach the vehicle one after the other.
class PlanMasterControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void planFileUploadsFenceAndRallyAfterMission();
};

void PlanMasterControllerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void PlanMasterControllerTest::planFileUploadsFenceAndRallyAfterMission()
{
    PeerVehicleFixture fixture;
    QVERIFY(PlanTransferPeer::start(fixture, MAV_AUTOPILOT_PX4));
    fixture.vehicle()->_setCapabilities(MAV_PROTOCOL_CAPABILITY_MISSION_INT | MAV_PROTOCOL_CAPABILITY_MISSION_FENCE
                                        | MAV_PROTOCOL_CAPABILITY_MISSION_RALLY);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fence-rally.plan"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({
        "fileType": "Plan", "version": 1,
        "mission": {"items": [
            {"type": "SimpleItem", "command": 16, "frame": 3, "autoContinue": true, "doJumpId": 1,
             "params": [0, 0, 0, null, 47.1, 8.1, 20]}
        ]},
        "geoFence": {"version": 2,
            "polygons": [{"version": 1, "inclusion": true, "polygon": [[47.0, 8.0], [47.0, 8.01], [46.99, 8.01]]}],
            "circles": [{"version": 1, "inclusion": false, "circle": {"center": [46.995, 8.005], "radius": 150}}]},
        "rallyPoints": {"version": 2, "points": [[47.2, 8.2, 30], [47.3, 8.3, 40]]}
    })");
    file.close();

    PlanMasterController::sendPlanToVehicle(fixture.vehicle(), path);

    QList<int> order;
    (void) connect(&fixture.peer(), &ScriptedVehicle::eventReceived, this, [&order](const QJsonObject &event) {
        if (event.value("event").toString() == QStringLiteral("missionStored")) {
            order.append(event.value("type").toInt());
        }
    });
    QVERIFY(PlanTransferPeer::runRealTime(fixture, [&] { return order.count() == 3; }, 30000));
    QCOMPARE(order, (QList<int>{0, 1, 2}));
    QCOMPARE(fixture.peer().events(QStringLiteral("missionStored"), {{"type", 1}}).first().value("items").toArray().count(), 4);
    QCOMPARE(fixture.peer().events(QStringLiteral("missionStored"), {{"type", 2}}).first().value("items").toArray().count(), 2);
}

OBK_REGISTER_TEST(PlanMasterControllerTest);
#include "PlanMasterControllerTest.moc"
