/*
 * Sends fences to a scripted vehicle and reads them back, checking the items the peer stores, the
 * manager's copy of the vehicle's fence and the shapes in the plan. Each test first calls
 * startVehicle(), which starts the peer, makes it the active vehicle and opens a plan on it.
 * vehicle(), manager() and _fence may be used only after that has succeeded. Transfers do not
 * finish within the call: a test sets a signal spy, starts the transfer and lets runUntil() drive
 * the fixture until the signal arrives or the time is up. The dirty flag, the two loadComplete
 * signals and the error texts tell which side did what.
 */
#include "PlanTransferPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/GeoFenceController.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/PlanMasterController.h"
#include "QmlControls/OBKFenceCircle.h"
#include "QmlControls/OBKFencePolygon.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace PlanTransferPeer;

namespace {

// MAVLink gives this type the value 1, which is also the key "1" under "plans" when a test hands
// the peer a fence.
constexpr int kFencePlanType = MAV_MISSION_TYPE_FENCE;
// The longest wait for one transfer, in milliseconds. lossyRoundTrip() passes a higher limit of
// its own.
constexpr int kFenceWaitMs = 20000;

// A 4-vertex inclusion polygon, a 150 m exclusion circle and a return point read at 10 m.
const QByteArray kUploadFence = R"({
    "version": 2,
    "polygons": [
        {"version": 1, "inclusion": true, "polygon": [[47.0, 8.0], [47.0, 8.01], [46.99, 8.01], [46.99, 8.0]]}
    ],
    "circles": [
        {"version": 1, "inclusion": false, "circle": {"center": [46.995, 8.005], "radius": 150}}
    ],
    "breachReturn": [46.996, 8.004, 10]
})";

// Two polygons of each kind, two circles of each kind, a return point: coordinates off the
// 1e-7 grid, so that a truncation anywhere shows.
const QByteArray kRichFence = R"({
    "version": 2,
    "polygons": [
        {"version": 1, "inclusion": true, "polygon": [[47.39774191, 8.54559381], [47.39874197, 8.54659383], [47.39674193, 8.54759389]]},
        {"version": 1, "inclusion": false, "polygon": [[47.39771111, 8.54551119], [47.39772227, 8.54552223], [47.39773331, 8.54550007], [47.39770009, 8.54549991]]}
    ],
    "circles": [
        {"version": 1, "inclusion": true, "circle": {"center": [47.39811113, 8.54611117], "radius": 120}},
        {"version": 1, "inclusion": false, "circle": {"center": [47.39722229, 8.54522221], "radius": 35}}
    ],
    "breachReturn": [47.39755557, 8.54577773, 42]
})";

QJsonObject wireFenceItem(int command, double param1, double latitude, double longitude, double z = 0, int frame = 0)
{
    return {{"command", command}, {"frame", frame}, {"param1", param1},
            {"x", qRound(latitude * 1e7)}, {"y", qRound(longitude * 1e7)}, {"z", z}};
}

} // namespace

// The fence between the plan and the scripted vehicle's mission server over UDP: what an upload
// puts on the wire, how a download is read back into shapes (and refused), the circular fence of
// the vehicle's parameters, and a round trip over a link that loses and repeats frames.
class GeoFenceTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uploadSendsEditedAltitude();
    void failedUploadThenEdit();
    void unrequestedLoadKeepsEditedFence();
    void download_data();
    void download();
    void downloadWithoutReturnPointClearsIt();
    void paramCircularFence_data();
    void paramCircularFence();
    void lossyRoundTrip();

private:
    bool startVehicle(MAV_AUTOPILOT autopilot, const QJsonObject &missions = {}, const QJsonObject &peerConfig = {});
    Vehicle *vehicle() const { return _fixture->vehicle(); }
    // Holds the fence as the vehicle has it, while _fence holds the one in the plan. The two
    // differ when a read was not asked for by the plan or an upload failed.
    GeoFenceManager *manager() const { return vehicle()->geoFenceManager(); }
    bool loadFence(const QByteArray &text);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<AppMessageRecorder> _messages;
    std::unique_ptr<PlanMasterController> _master;
    GeoFenceController *_fence = nullptr;
};

void GeoFenceTransferTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void GeoFenceTransferTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    // In place before a test starts its vehicle, so messages from connecting count too:
    // lossyRoundTrip() requires that there are none at all.
    _messages = std::make_unique<AppMessageRecorder>();
}

void GeoFenceTransferTest::cleanup()
{
    // The plan goes before its vehicle.
    _master.reset();
    _fixture.reset();
    _messages.reset();
}

// Returns false before a plan exists if the peer does not start. Callers wrap it in QVERIFY so
// that a failed start ends the test before _fence is touched.
bool GeoFenceTransferTest::startVehicle(MAV_AUTOPILOT autopilot, const QJsonObject &missions, const QJsonObject &peerConfig)
{
    if (!start(*_fixture, autopilot, missions, peerConfig)) {
        return false;
    }
    _master = std::make_unique<PlanMasterController>();
    // Plan view on the active vehicle, as the program has it.
    MultiVehicleManager::instance()->setActiveVehicle(vehicle());
    // Gives the change of active vehicle its delay before the plan is started, so that the plan
    // starts on the vehicle and not offline.
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _master->setFlyView(false);
    _master->start();
    _fence = _master->geoFenceController();
    return true;
}

bool GeoFenceTransferTest::loadFence(const QByteArray &text)
{
    QString errorString;
    const bool ok = _fence->load(QJsonDocument::fromJson(text).object(), errorString);
    if (!ok) {
        // Puts the reason into the test output, since the QVERIFY around this call would show just
        // that it returned false.
        qWarning() << errorString;
    }
    return ok;
}

void GeoFenceTransferTest::uploadSendsEditedAltitude()
{
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4));
    QVERIFY(loadFence(kUploadFence));
    // The operator edits the altitude and uploads without saving the plan. Departs from sending
    // the point's stored altitude: the vehicle gets the altitude the operator sees.
    _fence->breachReturnAltitude()->setRawValue(40.0);
    QVERIFY(_fence->dirty());

    // The spy is set before the upload starts so that the signal cannot be missed.
    QSignalSpy sent(manager(), &GeoFenceManager::sendComplete);
    _fence->sendToVehicle();
    // The flag is cleared when the upload starts, not when it ends. syncInProgress() is what shows
    // that the transfer is still running.
    QVERIFY(!_fence->dirty());
    QVERIFY(_fence->syncInProgress());
    QVERIFY(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, kFenceWaitMs));
    // The argument of sendComplete tells whether there was an error, so false means success.
    // failedUploadThenEdit() expects true.
    QCOMPARE(sent.first().first().toBool(), false);
    QVERIFY(!_fence->dirty());

    const QJsonArray stored = PlanTransferPeer::stored(*_fixture, kFencePlanType);
    // Four vertices, one circle and the return point, stored in that order: indexes 0 to 3, 4 and
    // 5.
    QCOMPARE(stored.count(), 6);
    // A polygon has no item of its own. It travels as one item per vertex, each repeating the
    // vertex count in param1, which is how a reader knows where the polygon ends.
    for (int i = 0; i < 4; ++i) {
        const QJsonObject vertex = stored.at(i).toObject();
        QCOMPARE(vertex.value("command").toInt(), 5001);
        QCOMPARE(vertex.value("frame").toInt(), 0);
        QCOMPARE(vertex.value("param1").toDouble(), 4.0);
    }
    // Vertex 0 has latitude 47.0 and vertex 1 longitude 8.01. Times 1e7 that makes 470000000 and
    // 80100000.
    QCOMPARE(stored.at(0).toObject().value("x").toInt(), 470000000);
    QCOMPARE(stored.at(1).toObject().value("y").toInt(), 80100000);
    const QJsonObject circle = stored.at(4).toObject();
    // The command carries the inclusion flag: 5004 for this exclusion circle, where an inclusion
    // circle is 5003. The radius of 150 m goes into param1.
    QCOMPARE(circle.value("command").toInt(), 5004);
    QCOMPARE(circle.value("frame").toInt(), 0);
    QCOMPARE(circle.value("param1").toDouble(), 150.0);
    const QJsonObject returnPoint = stored.at(5).toObject();
    QCOMPARE(returnPoint.value("command").toInt(), 5000);
    // The return point is stored in frame 3, while vertices and circles use frame 0. Its z is the
    // edited 40 m and not the 10 m from the loaded text.
    QCOMPARE(returnPoint.value("frame").toInt(), 3);
    QCOMPARE(returnPoint.value("z").toDouble(), 40.0);

    // The manager knows the fence the vehicle now holds.
    QCOMPARE(manager()->polygons().count(), 1);
    QCOMPARE(manager()->circles().count(), 1);
    QCOMPARE(manager()->breachReturnPoint().altitude(), 40.0);
}

void GeoFenceTransferTest::failedUploadThenEdit()
{
    // The peer refuses the fence item with sequence number 2, the third vertex, so the upload
    // breaks off in the middle of the polygon.
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4, {{"reject", QJsonArray{QJsonObject{{"type", kFencePlanType}, {"seq", 2}, {"result", 1}}}}}));
    QVERIFY(loadFence(kUploadFence));
    // A loaded fence is clean, so it is marked by hand. Otherwise the check after the upload could
    // not tell whether sending cleared the flag.
    _fence->setDirty(true);

    QSignalSpy sent(manager(), &GeoFenceManager::sendComplete);
    _fence->sendToVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, kFenceWaitMs));
    QCOMPARE(sent.first().first().toBool(), true);
    // Clean from the send on, refused or not (the plan's upload flag keeps a refusal): the next
    // edit of a shape dirties the fence again.
    QVERIFY(!_fence->dirty());
    _fence->polygons()->value<OBKFencePolygon *>(0)->adjustVertex(0, QGeoCoordinate(47.0005, 8.0));
    QVERIFY(_fence->dirty());
    // What the vehicle holds is not known after a failed upload.
    QVERIFY(manager()->polygons().isEmpty());
    QVERIFY(!manager()->breachReturnPoint().isValid());
    // The operator is told as well. The signal alone would not show that.
    QVERIFY(_messages->contains(QStringLiteral("GeoFence transfer failed. Error: ")));
}

void GeoFenceTransferTest::unrequestedLoadKeepsEditedFence()
{
    // The peer holds one circle and the plan will hold one polygon, so the counts below tell whose
    // fence is shown.
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"1", QJsonArray{wireFenceItem(5003, 80, 47.1, 8.1)}}}}}));
    _fence->addInclusionPolygon(QGeoCoordinate(47.01, 7.99), QGeoCoordinate(46.99, 8.01));
    QVERIFY(_fence->dirty());

    // A read the plan did not ask for (the Fly view's, the vehicle's connect).
    QSignalSpy managerLoaded(manager(), &GeoFenceManager::loadComplete);
    // Two signals on two levels: the manager reports any finished read, the controller just one
    // that the plan asked for. This spy has to stay empty.
    QSignalSpy shown(_fence, &GeoFenceController::loadComplete);
    // Called on the manager directly, past the controller, so the plan has made no request.
    manager()->loadFromVehicle();
    QVERIFY(_fence->syncInProgress());
    const LogLineRecorder log(QStringLiteral("PlanManager.GeoFenceController"));
    // An upload during the running read is refused with a log line. The fence stays dirty, so the
    // edit is still known as not sent.
    _fence->sendToVehicle();
    QVERIFY(log.contains(QStringLiteral("GeoFenceController::sendToVehicle called while syncInProgress")));
    QVERIFY(_fence->dirty());

    QVERIFY(runUntil(*_fixture, [&] { return !managerLoaded.isEmpty(); }, kFenceWaitMs));
    // The manager has taken over the vehicle's circle while the plan below still shows its own
    // polygon.
    QCOMPARE(manager()->circles().count(), 1);
    QCOMPARE(shown.count(), 0);
    QCOMPARE(_fence->polygons()->count(), 1);
    QCOMPARE(_fence->circles()->count(), 0);
    QVERIFY(_fence->dirty());
}

void GeoFenceTransferTest::download_data()
{
    QTest::addColumn<QJsonArray>("items");
    QTest::addColumn<QString>("error");
    // The shapes expected in the plan afterwards, which also applies to rows with an error: what
    // was complete before the bad item stays.
    QTest::addColumn<int>("polygons");
    QTest::addColumn<int>("circles");
    QTest::addColumn<bool>("returnPoint");

    // Announces a polygon of four vertices. The first row sends two of them and then a circle, so
    // the polygon is cut off. Both may have the same position, since vertices are counted and not
    // compared.
    const QJsonObject vertex4 = wireFenceItem(5001, 4, 47.0, 8.0);
    QTest::newRow("circle inside a polygon")
        << QJsonArray{vertex4, vertex4, wireFenceItem(5003, 50, 47.0, 8.0)}
        << QStringLiteral("GeoFence transfer failed. Error: GeoFence load: Incomplete polygon loaded") << 0 << 0 << false;
    // The one row that ends with a polygon in the plan. download() checks its values there, so the
    // 3 vertices, the inclusion circle and the 30 m altitude belong to the checks below.
    QTest::newRow("exclusion triangle, circle, return point")
        << QJsonArray{wireFenceItem(5002, 3, 47.0, 8.0), wireFenceItem(5002, 3, 47.0, 8.01), wireFenceItem(5002, 3, 46.99, 8.0),
                      wireFenceItem(5003, 80, 47.1, 8.1), wireFenceItem(5000, 0, 47.2, 8.2, 30, 3)}
        << QString() << 1 << 1 << true;
    // The first vertex sets the expected count of 3. The second says 4, and the message gives the
    // actual value before the expected one.
    QTest::newRow("vertex count changes")
        << QJsonArray{wireFenceItem(5001, 3, 47.0, 8.0), wireFenceItem(5001, 4, 47.0, 8.01)}
        << QStringLiteral("GeoFence load: Vertex count change mid-polygon - actual:expected 4:3") << 0 << 0 << false;
    // The first vertex also fixes the kind of polygon: after 5001 an exclusion vertex, 5002,
    // cannot continue it, even with the same count.
    QTest::newRow("polygon type changes")
        << QJsonArray{wireFenceItem(5001, 2, 47.0, 8.0), wireFenceItem(5002, 2, 47.0, 8.01)}
        << QStringLiteral("GeoFence load: Polygon type changed before last load complete - actual:expected 5002:5001") << 0 << 0
        << false;
    // Departs from cutting any count to a whole number: one that is no number or below one is refused.
    QTest::newRow("zero-vertex polygon")
        << QJsonArray{wireFenceItem(5001, 0, 47.0, 8.0), wireFenceItem(5001, 0, 47.0, 8.01)}
        << QStringLiteral("GeoFence load: Invalid polygon vertex count 0") << 0 << 0 << false;
    // JSON has no number for NaN, so it is written as text. NaN compares false with any limit, so
    // a test for counts below one would not catch it by itself. The circle before it stays.
    QTest::newRow("vertex count not a number")
        << QJsonArray{wireFenceItem(5003, 80, 47.1, 8.1), QJsonObject{{"command", 5001}, {"param1", "NaN"}, {"x", 470000000}, {"y", 80000000}}}
        << QStringLiteral("GeoFence load: Invalid polygon vertex count nan") << 0 << 1 << false;
    // Reading stops at command 16. The second circle is valid but comes after it, so one circle is
    // expected and not two.
    QTest::newRow("unsupported command keeps the shapes before it")
        << QJsonArray{wireFenceItem(5004, 20, 47.1, 8.1), wireFenceItem(16, 0, 47.0, 8.0), wireFenceItem(5003, 30, 47.1, 8.1)}
        << QStringLiteral("GeoFence load: Unsupported command 16") << 0 << 1 << false;
    // Two of three vertices and then the end of the list. Unlike a polygon cut off by another
    // item, this gives no error: the polygon is left out and the circle before it stays.
    QTest::newRow("last polygon short of its count dropped quietly")
        << QJsonArray{wireFenceItem(5004, 20, 47.1, 8.1), wireFenceItem(5001, 3, 47.0, 8.0), wireFenceItem(5001, 3, 47.0, 8.01)}
        << QString() << 0 << 1 << false;
}

void GeoFenceTransferTest::download()
{
    QFETCH(QJsonArray, items);
    QFETCH(QString, error);
    QFETCH(int, polygons);
    QFETCH(int, circles);
    QFETCH(bool, returnPoint);
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"1", items}}}}));

    QSignalSpy shown(_fence, &GeoFenceController::loadComplete);
    QSignalSpy errors(manager(), &GeoFenceManager::error);
    _fence->loadFromVehicle();
    // The controller signals loadComplete after a failed read too, so the rows with an error end
    // here as well instead of running into the time limit.
    QVERIFY(runUntil(*_fixture, [&] { return !shown.isEmpty(); }, kFenceWaitMs));

    if (error.isEmpty()) {
        // first() needs a list that is not empty, so the message handles the empty case
        // separately.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? QString() : errors.first().at(1).toString()));
    } else {
        QCOMPARE(errors.count(), 1);
        QVERIFY2(_messages->contains(error), qPrintable(_messages->texts().join('\n')));
    }
    QCOMPARE(_fence->polygons()->count(), polygons);
    QCOMPARE(_fence->circles()->count(), circles);
    QCOMPARE(_fence->breachReturnPoint().isValid(), returnPoint);
    // What was just read counts as unedited, after an error as well.
    QVERIFY(!_fence->dirty());
    // Matches the exclusion triangle row alone. Its commands 5002 and 5003 must come back as an
    // exclusion polygon and an inclusion circle.
    if (polygons == 1) {
        auto *polygon = _fence->polygons()->value<OBKFencePolygon *>(0);
        QVERIFY(!polygon->inclusion());
        QCOMPARE(polygon->count(), 3);
        QVERIFY(_fence->circles()->value<OBKFenceCircle *>(0)->inclusion());
        QCOMPARE(_fence->breachReturnPoint().altitude(), 30.0);
        QCOMPARE(_fence->breachReturnAltitude()->rawValue().toDouble(), 30.0);
    }
}

void GeoFenceTransferTest::downloadWithoutReturnPointClearsIt()
{
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4, {{"plans", QJsonObject{{"1", QJsonArray{wireFenceItem(5000, 0, 47.2, 8.2, 30, 3)}}}}}));
    // One spy covers both downloads, so the waits below compare the count with 1 and then 2.
    // Waiting for a spy that is not empty would end the second wait at once.
    QSignalSpy shown(_fence, &GeoFenceController::loadComplete);
    _fence->loadFromVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return shown.count() == 1; }, kFenceWaitMs));
    QVERIFY(manager()->breachReturnPoint().isValid());

    // The vehicle's fence loses its return point elsewhere; the next download must not keep it
    // (departs from keeping a known return point through a download without one: it would be stale).
    _fixture->peer().command({{"do", "missions"}, {"plans", QJsonObject{{"1", QJsonArray{wireFenceItem(5003, 80, 47.1, 8.1)}}}}});
    // The peer confirms the new list with this event. Reading before that could still fetch the
    // old fence with its return point.
    QVERIFY(_fixture->peer().waitForEvent(QStringLiteral("missionsSet")).size() > 0);
    _fence->loadFromVehicle();
    QVERIFY(runUntil(*_fixture, [&] { return shown.count() == 2; }, kFenceWaitMs));
    // Both copies have to lose the point, the manager's and the plan's. The new circle shows that
    // the second download did arrive.
    QVERIFY(!manager()->breachReturnPoint().isValid());
    QVERIFY(!_fence->breachReturnPoint().isValid());
    QCOMPARE(_fence->circles()->count(), 1);
}

void GeoFenceTransferTest::paramCircularFence_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QJsonArray>("params");
    QTest::addColumn<double>("radius");

    const auto param = [](const char *name, double value, int type) {
        return QJsonObject{{"name", name}, {"value", value}, {"type", type}};
    };
    // Radius and enable value shared by the ArduPilot rows, so that FENCE_TYPE or a changed
    // FENCE_ENABLE decides the result.
    const QJsonObject radius = param("FENCE_RADIUS", 300, 9);
    const QJsonObject enabled = param("FENCE_ENABLE", 1, 2);
    // FENCE_TYPE is a set of bits. 5 is 4 + 1 and lacks the bit of value 2 that stands for the
    // circle, so the radius of 300 is not reported. The next row has 7, which is 4 + 2 + 1, and
    // reports it.
    QTest::newRow("ArduPilot, altitude and polygon fences")
        << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << QJsonArray{radius, enabled, param("FENCE_TYPE", 5, 2)} << 0.0;
    QTest::newRow("ArduPilot, with the circle") << int(MAV_AUTOPILOT_ARDUPILOTMEGA)
                                                << QJsonArray{radius, enabled, param("FENCE_TYPE", 7, 2)} << 300.0;
    // The circle bit and the radius are there, so the switched-off fence alone brings the result
    // to 0.
    QTest::newRow("ArduPilot, circle disabled") << int(MAV_AUTOPILOT_ARDUPILOTMEGA)
                                                << QJsonArray{radius, param("FENCE_ENABLE", 0, 2), param("FENCE_TYPE", 7, 2)}
                                                << 0.0;
    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << QJsonArray{param("GF_MAX_HOR_DIST", 250, 9)} << 250.0;
    // Some other parameter keeps the list from being empty, so the parameters still become ready
    // and the missing one reads as 0.
    QTest::newRow("PX4 without the parameter") << int(MAV_AUTOPILOT_PX4) << QJsonArray{param("GF_ACTION", 1, 6)} << 0.0;
}

void GeoFenceTransferTest::paramCircularFence()
{
    QFETCH(int, autopilot);
    QFETCH(QJsonArray, params);
    QFETCH(double, radius);
    // Values travel byte-wise: the parameter manager reads every autopilot's values that way.
    QVERIFY(startVehicle(MAV_AUTOPILOT(autopilot), {}, {{"params", QJsonObject{{"list", params}}}}));
    // Nothing has been read from the vehicle yet, so there is no circle, whatever the row expects
    // in the end.
    QCOMPARE(_fence->paramCircularFence(), 0.0);

    QSignalSpy changed(_fence, &GeoFenceController::paramCircularFenceChanged);
    // Set before the refresh, so that the signal is caught however soon the parameters arrive.
    QSignalSpy ready(vehicle()->parameterManager(), &ParameterManager::parametersReadyChanged);
    vehicle()->parameterManager()->refreshAllParameters();
    QVERIFY(runUntil(*_fixture, [&] { return !ready.isEmpty(); }, kFenceWaitMs));
    // The signal is expected in each row, also where the value stays 0: it tells that the
    // parameters were looked at, not that the result differs.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(_fence->paramCircularFence(), radius);
}

void GeoFenceTransferTest::lossyRoundTrip()
{
    // Frames are dropped in both directions and some arrive twice. The seeds are fixed, so the
    // random draws do not change from run to run.
    const QJsonObject loss{{"probability", 0.2}, {"seed", 11}};
    const QJsonObject duplicate{{"probability", 0.1}, {"seed", 12}};
    const QJsonObject lossIn{{"probability", 0.2}, {"seed", 13}};
    // Re-requests of a lost item every 50 ms (for 10 s): they run in real time.
    QVERIFY(startVehicle(MAV_AUTOPILOT_PX4, {{"requestMs", 50}, {"requestTries", 200}},
                         {{"loss", loss}, {"duplicate", duplicate}, {"lossIn", lossIn}, {"duplicateIn", duplicate}}));
    QVERIFY(loadFence(kRichFence));
    QJsonObject uploaded;
    // Saved before the upload and used as the reference. Both sides of the comparison are then
    // written by the same save() and differ only by what the transfer did.
    _fence->save(uploaded);

    QSignalSpy sent(manager(), &GeoFenceManager::sendComplete);
    _fence->sendToVehicle();
    // Lost items cost extra rounds of requests, so the limit is 120 s, six times the usual wait.
    QVERIFY2(runUntil(*_fixture, [&] { return !sent.isEmpty(); }, 120000), "upload did not end");
    QCOMPARE(sent.first().first().toBool(), false);
    // Three and four vertices, two circles and the return point make 10 items. Repeated frames
    // must not add any.
    QCOMPARE(PlanTransferPeer::stored(*_fixture, kFencePlanType).count(), 3 + 4 + 2 + 1);

    // Forget the fence here, then read it back from the vehicle.
    _fence->removeAll();
    // Created after the plan was emptied, so the signal it waits for belongs to the download
    // below.
    QSignalSpy shown(_fence, &GeoFenceController::loadComplete);
    _fence->loadFromVehicle();
    QVERIFY2(runUntil(*_fixture, [&] { return !shown.isEmpty(); }, 120000), "download did not end");
    // Lost and repeated frames have to be made good without a message to the operator.
    QVERIFY2(_messages->texts().isEmpty(), qPrintable(_messages->texts().join('\n')));

    QJsonObject downloaded;
    _fence->save(downloaded);
    QCOMPARE(downloaded.value("polygons").toArray().count(), 2);
    QCOMPARE(downloaded.value("circles").toArray().count(), 2);
    // Every number equal to 1e-7 (coordinates travel as degrees x 10^7).
    const std::function<void(const QJsonValue &, const QJsonValue &)> same = [&same](const QJsonValue &a, const QJsonValue &b) {
        // The types are compared first, so that the branches below may look at the type of one
        // side and convert both.
        QCOMPARE(a.type(), b.type());
        if (a.isArray()) {
            QCOMPARE(a.toArray().count(), b.toArray().count());
            for (int i = 0; i < a.toArray().count(); ++i) {
                same(a.toArray().at(i), b.toArray().at(i));
            }
        } else if (a.isObject()) {
            // keys() returns the names in sorted order, so the order in which they were written
            // does not matter, but a missing or extra key fails.
            QCOMPARE(a.toObject().keys(), b.toObject().keys());
            for (const QString &key : a.toObject().keys()) {
                same(a.toObject().value(key), b.toObject().value(key));
            }
        } else if (a.isDouble()) {
            // A coordinate loses what lies beyond 1e-7 degree on the wire: 8.54559381 travels as
            // 85455938 and returns as 8.5455938, off by 1e-8. Radii and altitudes are held to the
            // same limit.
            QVERIFY2(qAbs(a.toDouble() - b.toDouble()) <= 1e-7, qPrintable(QStringLiteral("%1 vs %2").arg(a.toDouble(), 0, 'g', 12).arg(b.toDouble(), 0, 'g', 12)));
        } else {
            // Reached by values that are neither number, list nor object, such as the inclusion
            // flag, which must match exactly.
            QCOMPARE(a, b);
        }
    };
    same(downloaded, uploaded);
}

OBK_REGISTER_TEST(GeoFenceTransferTest);
#include "GeoFenceTransferTest.moc"
