#include "ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_param_value.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The initial load over the parameter protocol against the scripted vehicle: the full list,
// gaps read again by index, many at a time, once the list has gone quiet; overdue reads asked
// again as soon as a later answer shows them lost; indices given up only once the vehicle has
// stopped answering; answers that come twice or out of turn; a count that grows while the list
// streams; the list request's retries, and values from a broadcast sender.
class ParameterLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullLoad();
    void gapsReadByIndex_data();
    void gapsReadByIndex();
    void rereadsUntilSilence_data();
    void rereadsUntilSilence();
    void answersCountedOnce_data();
    void answersCountedOnce();
    void countGrowsDuringList_data();
    void countGrowsDuringList();
    void overdueReadAskedAgainAtOnce();
    void readsPacedByAnswers_data();
    void readsPacedByAnswers();
    void silentVehicle_data();
    void silentVehicle();
    void valuesOnlyFromOwnSystem();
    void valuesWaitForTheMetaData();
    void lookups();
    void typeTranslation();
    void unlistedValueBeforeFirstAnswer();
    void defaultComponentNeverAnswers();
    void retryGoesStraightToTheList();

private:
    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<AppMessageRecorder> _messages;
};

void ParameterLoadTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    _messages = std::make_unique<AppMessageRecorder>();
}

void ParameterLoadTest::cleanup()
{
    _peer.reset();
    _messages.reset();
}

void ParameterLoadTest::fullLoad()
{
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(50)}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    QSignalSpy progress(manager, &ParameterManager::loadProgressChanged);
    QSignalSpy added(manager, &ParameterManager::factsAdded);
    // The setup plug-in has checked the parameters by the time they are announced.
    AutoPilotPlugin *plugin = _peer->fixture().vehicle()->autopilotPlugin();
    QVERIFY(!plugin->setupComplete());
    bool checkedWhenReady = false;
    connect(manager, &ParameterManager::parametersReadyChanged, this,
            [plugin, &checkedWhenReady] { checkedWhenReady = plugin->setupComplete(); });

    manager->refreshAllParameters();
    QVERIFY(ready.wait(10000));
    QVERIFY(checkedWhenReady);

    int addedFacts = 0;
    for (const QList<QVariant> &arguments : std::as_const(added)) {
        addedFacts += int(arguments.at(1).value<QList<Fact *>>().size());
    }
    QCOMPARE(addedFacts, 50);
    QCOMPARE(manager->parameterNames(-1).size(), 50);
    QCOMPARE(manager->getParameter(-1, "P17")->rawValue().toInt(), 117);
    QVERIFY(!manager->missingParameters());
    QVERIFY(!manager->parameterLoadFailed());
    QVERIFY(progress.count() > 1);
    QCOMPARE(manager->loadProgress(), 0.0);
    QCOMPARE(progress.last().at(0).toFloat(), 0.0f);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), 1);
    QVERIFY(_peer->framesAtPeer("PARAM_REQUEST_READ").isEmpty());
}

void ParameterLoadTest::gapsReadByIndex_data()
{
    QTest::addColumn<QList<int>>("dropped");

    QTest::newRow("one index") << QList<int>{17};
    QList<int> sixteen;
    QList<int> thirty;
    for (int i = 10; i < 40; ++i) {
        thirty.append(i);
        if (i < 26) {
            sixteen.append(i);
        }
    }
    QTest::newRow("sixteen indices, all at once") << sixteen;
    QTest::newRow("thirty indices, sixteen at a time") << thirty;
}

void ParameterLoadTest::gapsReadByIndex()
{
    QFETCH(QList<int>, dropped);

    // The first read of each gap goes unanswered, so that the first pass stays at the peer.
    QJsonArray drop;
    QJsonObject ignoreOnce;
    for (int index : dropped) {
        drop.append(index);
        ignoreOnce.insert(QString::number(index), 1);
    }
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(50)}, {"drop", drop}, {"ignoreReads", ignoreOnce}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);

    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    QVERIFY(!manager->parametersReady());
    QVERIFY(manager->loadProgress() > 0.0);

    // The list itself showed the gaps: they were read while it came, before the clock moved,
    // sixteen at most in flight, in index order.
    const QList<QJsonObject> firstPass = _peer->framesAtPeer("PARAM_REQUEST_READ");
    QCOMPARE(firstPass.size(), qMin(16, int(dropped.size())));
    for (int i = 0; i < firstPass.size(); ++i) {
        QCOMPARE(firstPass.at(i).value("param_index").toInt(), dropped.at(i));
        QCOMPARE(firstPass.at(i).value("param_id").toString(), QString());
    }

    // Unanswered, they go again once the list has been quiet for 20 ms; each answer makes room
    // for the next gap, until all are filled. The clock moves by the shortest wait at a time, so
    // that every read is answered before the next wait can run out.
    for (int step = 0; step < 50; ++step) {
        _peer->run(20);
    }
    QVERIFY(ready.count() == 1 || ready.wait(10000));
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->getParameter(-1, QStringLiteral("P%1").arg(dropped.first()))->rawValue().toInt(),
             100 + dropped.first());
    QCOMPARE(manager->loadProgress(), 0.0);
    for (int index : dropped) {
        QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", index}}).size(), 2);
    }
}

void ParameterLoadTest::rereadsUntilSilence_data()
{
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<QJsonObject>("ignoreReads");
    QTest::addColumn<bool>("silentAfterList");
    QTest::addColumn<int>("readsOf17");
    QTest::addColumn<int>("givenUpAtMs"); // -1: every parameter loaded

    // The list passes over the gaps at 0 ms and reads them at once; the first wait that brings
    // nothing ends at 20 ms, and from there the vehicle has 3000 ms of silence before the load
    // gives up. Eight waits of 20 ms, then they double up to 3000 / 14 ms, so a lone index is read
    // 24 times within the span: at 0, every 20 ms up to 160, then at 180, 220, 300, 460 and every
    // 214 ms up to 2814 ms. (Doubled from the first, a read lost four times in a row cost 400 ms.)
    QTest::newRow("unanswered for the whole span") << QList<int>{17} << QJsonObject{{"17", 24}} << false << 24 << 3020;
    QTest::newRow("answered on the last read of the span") << QList<int>{17} << QJsonObject{{"17", 23}} << false << 24 << -1;
    // Others keep coming, each after a few lost reads (the last after 24): the silence never
    // lasts, and 17 is read until its answer comes, long after a count of tries would have ended.
    QList<int> gaps{17};
    QJsonObject lostReads{{"17", 30}};
    for (int index = 20; index < 32; ++index) {
        gaps.append(index);
        lostReads.insert(QString::number(index), 2 * (index - 19));
    }
    // (35 reads: the 30 lost, the one answered, and copies the waits of the other reads sent
    // meanwhile. An answer to another read sent more than once no longer has 17 sent again at
    // once: that answer may be to a copy sent before 17's.)
    QTest::newRow("lost 30 times in a row while others come") << gaps << lostReads << false << 35 << -1;
    // Three gaps and a vehicle that stops answering once its list is out: all three given up
    // together once the span has passed, and told once.
    QTest::newRow("vehicle silent after its list")
        << QList<int>{5, 17, 33} << QJsonObject{{"5", 1}, {"17", 1}, {"33", 1}} << true << 24 << 3020;
}

void ParameterLoadTest::rereadsUntilSilence()
{
    QFETCH(QList<int>, dropped);
    QFETCH(QJsonObject, ignoreReads);
    QFETCH(bool, silentAfterList);
    QFETCH(int, readsOf17);
    QFETCH(int, givenUpAtMs);

    QJsonArray drop;
    for (const int index : dropped) {
        drop.append(index);
    }
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(50)}, {"drop", drop}, {"ignoreReads", ignoreReads}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    if (silentAfterList) {
        QVERIFY(_peer->setUpPeer({{"silent", true}}));
    }

    if (givenUpAtMs < 0) {
        _peer->run(6400);
        QCOMPARE(ready.count(), 1);
        QVERIFY(!manager->missingParameters());
        QVERIFY(!manager->parameterLoadFailed());
        QCOMPARE(manager->parameterNames(-1).size(), 50);
        QCOMPARE(manager->getParameter(-1, "P17")->rawValue().toInt(), 117);
        QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 17}}).size(), readsOf17);
        QVERIFY(_messages->texts().isEmpty());
        return;
    }

    _peer->run(givenUpAtMs - 1);
    QVERIFY(!manager->parametersReady());
    _peer->run(1);
    QCOMPARE(ready.count(), 1);
    QVERIFY(manager->missingParameters());
    QVERIFY(manager->parameterLoadFailed());
    QCOMPARE(manager->parameterNames(-1).size(), 50 - dropped.size());
    for (const int index : dropped) {
        QVERIFY(!manager->parameterExists(-1, QStringLiteral("P%1").arg(index, 2, 10, QLatin1Char('0'))));
    }
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 17}}).size(), readsOf17);
    // Nothing is read once the load has given up, and the operator is told once.
    _peer->run(6400);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 17}}).size(), readsOf17);
    QCOMPARE(ready.count(), 1);
    const QString app = QCoreApplication::applicationName();
    QCOMPARE(_messages->texts(),
             QStringList(QStringLiteral("%1 was unable to retrieve the full set of parameters from vehicle 1. This will "
                                        "cause %1 to be unable to display its full user interface. If you are using "
                                        "modified firmware, you may need to resolve any vehicle startup errors to resolve "
                                        "the issue. If you are using standard firmware, you may need to upgrade to a newer "
                                        "version to resolve the issue.")
                             .arg(app)));
}

void ParameterLoadTest::answersCountedOnce_data()
{
    QTest::addColumn<QJsonObject>("peerConfig");
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<int>("readsOf5");

    // Every frame of the vehicle arrives twice, answers to reads included.
    QTest::newRow("every answer twice") << QJsonObject{{"duplicate", QJsonObject{{"every", 1}}}}
                                        << QJsonObject{{"drop", QJsonArray{5, 9}}} << 1;
    // The first read of 5 is answered after the read of 9: it is asked again at once, and its
    // late answer comes after the load is done.
    QTest::newRow("an answer overtaken by a later one")
        << QJsonObject{} << QJsonObject{{"drop", QJsonArray{5, 9}}, {"lateReads", QJsonObject{{"5", 300}}}} << 2;
}

void ParameterLoadTest::answersCountedOnce()
{
    QFETCH(QJsonObject, peerConfig);
    QFETCH(QJsonObject, params);
    QFETCH(int, readsOf5);

    params.insert("list", ParameterPeer::intParams(50));
    QVERIFY(_peer->start(params, MAV_AUTOPILOT_GENERIC, peerConfig));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    QSignalSpy progress(manager, &ParameterManager::loadProgressChanged);
    int valuesOf5 = 0;
    connect(_peer->fixture().vehicle(), &Vehicle::mavlinkMessageReceived, this, [&valuesOf5](const mavlink_message_t &message) {
        valuesOf5 += message.msgid == MAVLINK_MSG_ID_PARAM_VALUE && mavlink_msg_param_value_get_param_index(&message) == 5;
    });
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    _peer->run(50);
    QVERIFY(ready.count() == 1 || ready.wait(10000));
    // Both answers to 5 are in: the second changed nothing.
    QTRY_COMPARE_WITH_TIMEOUT(valuesOf5, 2, 10000);
    _peer->run(3000);
    QCOMPARE(ready.count(), 1);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).size(), 50);
    QCOMPARE(manager->getParameter(-1, "P05")->rawValue().toInt(), 105);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 5}}).size(), readsOf5);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 9}}).size(), 1);
    for (const QList<QVariant> &arguments : std::as_const(progress)) {
        QVERIFY(arguments.at(0).toFloat() <= 1.0f);
    }
    QCOMPARE(manager->loadProgress(), 0.0);
}

void ParameterLoadTest::countGrowsDuringList_data()
{
    QTest::addColumn<int>("insertedAt");
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<int>("maxReads");

    // The list has sent 120 of 200 values when a parameter comes into use. Added before that
    // point, it is not in the list and the values after it carry indices one higher: the values
    // already in are still those of their parameters, so only the indices up to the new one are
    // read again, a window at a time, until every name of the new count is in (all 120 were
    // read one by one before).
    QTest::newRow("added before the list's position") << 5 << QList<int>{} << 40;
    // Added ahead of the list, the list brings it: nothing passed needs reading again.
    QTest::newRow("added after the list's position") << 150 << QList<int>{} << 40;
    // A value the list left out just before the change has moved up by one: its new place is read
    // first, not after every index below it.
    QTest::newRow("gap before the change") << 5 << QList<int>{110} << 40;
}

void ParameterLoadTest::countGrowsDuringList()
{
    QFETCH(int, insertedAt);
    QFETCH(QList<int>, dropped);
    QFETCH(int, maxReads);

    QJsonArray drop;
    for (const int index : std::as_const(dropped)) {
        drop.append(index);
    }
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(200)},
                          {"drop", drop},
                          {"countChange", QJsonObject{{"afterSent", 120},
                                                      {"index", insertedAt},
                                                      {"param", QJsonObject{{"name", "NEW"}, {"value", 7}, {"type", 6}}}}}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    for (int step = 0; step < 40 && ready.isEmpty(); ++step) {
        _peer->run(50);
    }
    QCOMPARE(ready.count(), 1);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).size(), 201);
    QCOMPARE(manager->getParameter(-1, "NEW")->rawValue().toInt(), 7);
    QCOMPARE(manager->getParameter(-1, "P49")->rawValue().toInt(), 149);
    QCOMPARE(manager->getParameter(-1, "P199")->rawValue().toInt(), 299);
    for (const int index : std::as_const(dropped)) {
        const QString name = QStringLiteral("P%1").arg(index, 2, 10, QLatin1Char('0'));
        QCOMPARE(manager->getParameter(-1, name)->rawValue().toInt(), 100 + index);
    }
    const qsizetype reads = _peer->framesAtPeer("PARAM_REQUEST_READ").size();
    QVERIFY2(reads <= maxReads, qPrintable(QStringLiteral("%1 reads").arg(reads)));
    QVERIFY(_messages->texts().isEmpty());
}

void ParameterLoadTest::overdueReadAskedAgainAtOnce()
{
    // Two gaps; the first read gets no answer, the second does: the first is sent again at
    // once, before any wait has run out.
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(50)},
                          {"drop", QJsonArray{5, 9}},
                          {"ignoreReads", QJsonObject{{"5", 1}}}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    _peer->run(50);
    QVERIFY(ready.count() == 1 || ready.wait(10000));
    QVERIFY(!manager->missingParameters());
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 5}}).size(), 2);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_index", 9}}).size(), 1);
}

// A vehicle that answers single reads from a short queue at its own pace and drops whatever finds
// the queue full, as ArduPilot does (about thirty, five every 100 ms): reads wait for the answers
// queued ahead of them, and a list with much missing is asked for again whole. Reads asked again
// once the link's round trip had passed flooded that queue: 31,613 reads for 3,521 answers.
void ParameterLoadTest::readsPacedByAnswers_data()
{
    QTest::addColumn<int>("dropped");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<int>("lists");

    QTest::newRow("a fifth missing, the list again") << 60 << true << 2;
    QTest::newRow("a few missing, read one by one") << 4 << true << 1;
    // Reads answered at once: the list is not asked for again.
    QTest::newRow("a fifth missing, reads answered at once") << 60 << false << 1;
}

void ParameterLoadTest::readsPacedByAnswers()
{
    QFETCH(int, dropped);
    QFETCH(bool, queued);
    QFETCH(int, lists);

    constexpr int kCount = 300;
    QJsonArray drop;
    for (int i = 0; i < dropped; ++i) {
        drop.append(7 + i * (kCount - 10) / dropped);
    }
    QJsonObject params{{"list", ParameterPeer::intParams(kCount)}, {"drop", drop}};
    if (queued) {
        params.insert("readQueue", QJsonObject{{"size", 30}, {"batch", 5}, {"ms", 100}, {"clock", "commands"}});
    }
    QVERIFY(_peer->start(params));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());

    // The vehicle's queue runs on the program's clock: both move on together, 10 ms at a time.
    constexpr qint64 kStepMs = 10;
    qint64 elapsed = 0;
    for (; elapsed < 20000 && ready.isEmpty(); elapsed += kStepMs) {
        _peer->fixture().clock().advance(kStepMs);
        _peer->peer().command({{"do", "params"}, {"elapse", kStepMs}});
        _peer->run(0);
    }
    QCOMPARE(ready.count(), 1);
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).size(), kCount);

    const qsizetype reads = _peer->framesAtPeer("PARAM_REQUEST_READ").size();
    const qsizetype readsDropped = _peer->peer().events(QStringLiteral("paramReadDropped")).size();
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), qsizetype(lists));
    // No flood: the vehicle's queue never overflows, and each missing value is read about once.
    QVERIFY2(readsDropped == 0, qPrintable(QStringLiteral("%1 reads dropped of %2").arg(readsDropped).arg(reads)));
    QVERIFY2(reads <= dropped + 2 * ParameterReadPace::kMaxWindow, qPrintable(QString::number(reads)));
    // At five reads each 100 ms, sixty missing take 1.2 s; the list again takes one wait.
    QVERIFY2(elapsed <= (queued ? 600 : 200), qPrintable(QString::number(elapsed)));
}

void ParameterLoadTest::silentVehicle_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("commandRoundTripMs"); // 0: no command before the load
    QTest::addColumn<QList<int>>("hashChecksAt");
    QTest::addColumn<QList<int>>("listRequestsAt");
    QTest::addColumn<int>("failedAt");
    QTest::addColumn<bool>("told");

    // Before the round trip is known, the hash check is asked for again after 25 ms four times,
    // then after waits that double up to 100 ms, within its 1 s: a lost request costs 25 ms, not 100.
    QTest::newRow("PX4: hash first") << int(MAV_AUTOPILOT_PX4) << 0
                                     << QList<int>{0, 25, 50, 75, 100, 150, 250, 350, 450, 550, 650, 750, 850, 950}
                                     << QList<int>{1000, 6000, 11000, 16000, 21000} << 26000 << true;
    // One command answered in 150 ms (2 x 150 + 4 x 75 = 600 ms): one answer is no measure, so
    // the hash check is asked for again as on an unknown link (a slow answer in a busy moment
    // made each try wait 180 ms on a link that answers in 2). The list requests wait the 600 ms:
    // four of them, then each twice as long as the one before, up to the fixed 5 s, until the
    // vehicle has had at least the 25 s of the fixed waits.
    QTest::newRow("PX4, round trip from one answer")
        << int(MAV_AUTOPILOT_PX4) << 150 << QList<int>{0, 25, 50, 75, 100, 150, 250, 350, 450, 550, 650, 750, 850, 950}
        << QList<int>{1000, 1600, 2200, 2800, 3400, 4600, 7000, 11800, 16800, 21800} << 26800 << true;
    QTest::newRow("generic") << int(MAV_AUTOPILOT_GENERIC) << 0 << QList<int>{} << QList<int>{0, 5000, 10000, 15000, 20000}
                             << 25000 << false;
    // A command answered in 150 ms: the same waits from the first list request on.
    QTest::newRow("generic, round trip known")
        << int(MAV_AUTOPILOT_GENERIC) << 150 << QList<int>{}
        << QList<int>{0, 600, 1200, 1800, 2400, 3600, 6000, 10800, 15800, 20800} << 25800 << false;
}

void ParameterLoadTest::silentVehicle()
{
    QFETCH(int, autopilot);
    QFETCH(int, commandRoundTripMs);
    QFETCH(QList<int>, hashChecksAt);
    QFETCH(QList<int>, listRequestsAt);
    QFETCH(int, failedAt);
    QFETCH(bool, told);

    QString error;
    // PX4 1.14.0: a version the plug-in takes without a warning.
    const QJsonObject version{{"capabilities", "57356"}, {"flight_sw_version", (1 << 24) | (14 << 16) | 0xFF}};
    QVERIFY2(_peer->fixture().start({{"params", QJsonObject{{"silent", true}}}, {"autopilotVersion", version}},
                                    &error, false, MAV_AUTOPILOT(autopilot)),
             qPrintable(error));
    if (commandRoundTripMs > 0) {
        // As the connect sequence does first: a request answered by a command ack, here with the
        // clock moved on while the answer is on its way.
        Vehicle *vehicle = _peer->fixture().vehicle();
        QSignalSpy result(vehicle, &Vehicle::mavCommandResult);
        vehicle->mavCommandQueue()->sendCommand(1, MAV_CMD_REQUEST_MESSAGE, false, 148);
        _peer->fixture().clock().advance(commandRoundTripMs);
        QVERIFY(_peer->fixture().flushFromPeer());
        QCOMPARE(result.count(), 1);
    }
    ParameterManager *manager = _peer->manager();
    manager->refreshAllParameters();

    const auto hashChecks = [this] { return _peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "_HASH_CHECK"}}).size(); };
    int now = 0;
    for (int i = 0; i < hashChecksAt.size(); ++i) {
        if (hashChecksAt.at(i) > now) {
            _peer->run(hashChecksAt.at(i) - 1 - now);
            QCOMPARE(hashChecks(), i);
            _peer->run(1);
            now = hashChecksAt.at(i);
        }
        QCOMPARE(hashChecks(), i + 1);
    }
    for (int i = 0; i < listRequestsAt.size(); ++i) {
        if (listRequestsAt.at(i) > now) {
            _peer->run(listRequestsAt.at(i) - 100 - now);
            QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), i);
            _peer->run(100);
            now = listRequestsAt.at(i);
        }
        QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), i + 1);
    }
    _peer->run(failedAt - 100 - now);
    QVERIFY(!manager->parameterLoadFailed());
    _peer->run(100);
    QVERIFY(manager->parameterLoadFailed());
    QVERIFY(!manager->parametersReady());
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), listRequestsAt.size());
    QCOMPARE(hashChecks(), hashChecksAt.size());
    QCOMPARE(_messages->contains(QStringLiteral("Vehicle 1 did not respond to request for parameters. This will cause "
                                                "%1 to be unable to display its full user interface.")
                                     .arg(QCoreApplication::applicationName())),
             told);
    QVERIFY2(_messages->texts().size() == (told ? 1 : 0), qPrintable(_messages->texts().join(QLatin1Char('\n'))));
}

void ParameterLoadTest::valuesOnlyFromOwnSystem()
{
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(3)}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(10000));

    const auto sendValue = [this](int sysid, const QString &name, double value) {
        _peer->peer().command({{"do", "send"}, {"name", "PARAM_VALUE"}, {"sysid", sysid},
                               {"fields", QJsonObject{{"param_id", name}, {"param_value", value}, {"param_type", 9},
                                                      {"param_count", 3}, {"param_index", 65535}}}});
        return _peer->fixture().flushFromPeer();
    };
    QVERIFY(sendValue(0, "NEW_FROM_ZERO", 2.5));
    QVERIFY(!manager->parameterExists(-1, "NEW_FROM_ZERO"));
    QVERIFY(sendValue(1, "NEW_FROM_ONE", 2.5));
    QVERIFY(manager->parameterExists(-1, "NEW_FROM_ONE"));
    QCOMPARE(manager->getParameter(-1, "NEW_FROM_ONE")->rawValue().toFloat(), 2.5f);
}

// Values that arrive while the autopilot's metadata is still being read wait for it: no lookup
// waits for the read on this thread (nor runs it here when the workers are all busy), and the
// load is not done before their facts exist, with the metadata's flags.
void ParameterLoadTest::valuesWaitForTheMetaData()
{
    // No cache: the hash check goes on to the list at once.
    QVERIFY(QDir(ParameterManager::parameterCacheDir()).removeRecursively());
    QJsonArray list = ParameterPeer::intParams(20);
    list.append(QJsonObject{{"name", "ASPD_SCALE_1"}, {"value", 1.0}, {"type", 9}});
    QVERIFY(_peer->start({{"list", list}, {"hash", true}}, MAV_AUTOPILOT_PX4));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);

    BusyWorkerPool workers;
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    QCoreApplication::processEvents();
    QCOMPARE(manager->parameterNames(-1).size(), 0);
    QVERIFY(!manager->parametersReady());
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), 1);

    workers.release();
    QVERIFY(QTest::qWaitFor([manager] { return !manager->parameterNames(-1).isEmpty(); }, 20000));
    // Values lost on a busy machine are read again as the clock moves on.
    for (int round = 0; round < 5 && !manager->parametersReady(); ++round) {
        _peer->run(manager->intervals().waitingParamMs);
    }
    QVERIFY(manager->parametersReady());
    QCOMPARE(ready.count(), 1);
    QVERIFY(!manager->parameterLoadFailed());
    QCOMPARE(manager->parameterNames(-1).size(), 21);
    QCOMPARE(manager->getParameter(-1, "P07")->rawValue().toInt(), 107);
    // Volatile in the PX4 metadata: the fact has the file's metadata, not a default.
    QVERIFY(manager->getParameter(-1, "ASPD_SCALE_1")->metaData()->volatileValue());
}

// Lookups by the default component (-1) and by id; a missing parameter gives the one
// placeholder (value 0) and is reported each time under the resolved id.
void ParameterLoadTest::lookups()
{
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(3)}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(10000));

    QCOMPARE(manager->getParameter(-1, "P01"), manager->getParameter(1, "P01"));
    QCOMPARE(manager->getParameter(-1, "P01")->rawValue().toInt(), 101);
    QCOMPARE(manager->parameterNames(-1), (QStringList{"P00", "P01", "P02"}));
    QCOMPARE(manager->componentIdList(), QList<int>{1});
    QVERIFY(manager->parameterExists(-1, "P02"));
    QVERIFY(!manager->parameterExists(50, "P02"));
    QVERIFY(manager->parameterNames(50).isEmpty());

    QList<std::pair<int, QString>> reported;
    const ParameterManager::MissingParameterReporter previous = ParameterManager::setMissingParameterReporter(
        [&reported](int componentId, const QString &name) { reported.append({componentId, name}); });
    Fact *first = manager->getParameter(-1, "ABSENT");
    Fact *second = manager->getParameter(-1, "ABSENT");
    (void) ParameterManager::setMissingParameterReporter(previous);
    QCOMPARE(first, second);
    QCOMPARE(first->rawValue().toInt(), 0);
    QVERIFY(first->name().isEmpty());
    QCOMPARE(reported, (QList<std::pair<int, QString>>{{1, "ABSENT"}, {1, "ABSENT"}}));
}

void ParameterLoadTest::typeTranslation()
{
    const QList<std::pair<FactMetaData::ValueType_t, MAV_PARAM_TYPE>> pairs{
        {FactMetaData::valueTypeUint8, MAV_PARAM_TYPE_UINT8},   {FactMetaData::valueTypeInt8, MAV_PARAM_TYPE_INT8},
        {FactMetaData::valueTypeUint16, MAV_PARAM_TYPE_UINT16}, {FactMetaData::valueTypeInt16, MAV_PARAM_TYPE_INT16},
        {FactMetaData::valueTypeUint32, MAV_PARAM_TYPE_UINT32}, {FactMetaData::valueTypeInt32, MAV_PARAM_TYPE_INT32},
        {FactMetaData::valueTypeUint64, MAV_PARAM_TYPE_UINT64}, {FactMetaData::valueTypeInt64, MAV_PARAM_TYPE_INT64},
        {FactMetaData::valueTypeFloat, MAV_PARAM_TYPE_REAL32},  {FactMetaData::valueTypeDouble, MAV_PARAM_TYPE_REAL64},
    };
    for (const auto &[factType, mavType] : pairs) {
        QCOMPARE(ParameterManager::factTypeToMavType(factType), mavType);
        QCOMPARE(ParameterManager::mavTypeToFactType(mavType), factType);
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unsupported fact type"));
    QCOMPARE(ParameterManager::factTypeToMavType(FactMetaData::valueTypeString), MAV_PARAM_TYPE_INT32);
    QTest::ignoreMessage(QtWarningMsg, "Unsupported mav param type 11");
    QCOMPARE(ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE(11)), FactMetaData::valueTypeInt32);
}

// A value outside any list (index 65535) that comes before the first answer to the list request
// is dropped; once the list has answered, such a value makes its fact.
void ParameterLoadTest::unlistedValueBeforeFirstAnswer()
{
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(3)}, {"silent", true}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    const auto sendUnlisted = [this](const QString &name) {
        _peer->peer().command({{"do", "send"}, {"name", "PARAM_VALUE"},
                               {"fields", QJsonObject{{"param_id", name}, {"param_value", 1.5}, {"param_type", 9},
                                                      {"param_count", 3}, {"param_index", 65535}}}});
        return _peer->fixture().flushFromPeer();
    };
    manager->refreshAllParameters();
    QVERIFY(sendUnlisted("EARLY"));
    QVERIFY(!manager->parameterExists(-1, "EARLY"));

    QVERIFY(_peer->setUpPeer({{"silent", false}}));
    _peer->run(manager->intervals().listRequestMs);
    QVERIFY(ready.count() == 1 || ready.wait(10000));
    QVERIFY(sendUnlisted("LATE"));
    QCOMPARE(manager->getParameter(-1, "LATE")->rawValue().toFloat(), 1.5f);
    QVERIFY(!manager->parameterExists(-1, "EARLY"));
}

// Values only from another component: one more waiting period for the vehicle's own, then the
// load is stalled, not done.
void ParameterLoadTest::defaultComponentNeverAnswers()
{
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(5)}, {"compid", 154}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy failed(manager, &ParameterManager::parameterLoadFailedChanged);
    manager->refreshAllParameters();
    QVERIFY(_peer->listArrived());
    QTRY_COMPARE(manager->parameterNames(154).size(), 5);
    const int waiting = manager->intervals().waitingParamMs;
    _peer->run(waiting);
    QVERIFY(!manager->parameterLoadFailed());
    _peer->run(waiting);
    QVERIFY(manager->parameterLoadFailed());
    QCOMPARE(failed.count(), 1);
    QVERIFY(!manager->parametersReady());
    QVERIFY(_messages->texts().isEmpty());
}

// After a PX4 load, a retry asks for the full list at once, without the hash check first.
void ParameterLoadTest::retryGoesStraightToTheList()
{
    QVERIFY(QDir(ParameterManager::parameterCacheDir()).removeRecursively());
    QVERIFY(_peer->start({{"list", ParameterPeer::intParams(5)}, {"hash", true}}, MAV_AUTOPILOT_PX4));
    ParameterManager *manager = _peer->manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    for (int round = 0; round < 10 && ready.isEmpty(); ++round) {
        _peer->run(1000);
    }
    QVERIFY(ready.count() == 1 || ready.wait(20000));
    const auto hashChecks = [this] { return _peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "_HASH_CHECK"}}).size(); };
    const qsizetype hashChecksBefore = hashChecks();
    const qsizetype listsBefore = _peer->framesAtPeer("PARAM_REQUEST_LIST").size();

    manager->retryInitialParameterLoad();
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_LIST").size(), listsBefore + 1);
    QCOMPARE(hashChecks(), hashChecksBefore);
}

OBK_REGISTER_TEST(ParameterLoadTest);
#include "ParameterLoadTest.moc"
