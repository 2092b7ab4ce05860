#include "PeerVehicleFixture.h"
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/MavlinkSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/ParameterManager.h"
#include "MissionManager/GeoFenceManager.h"
#include "MissionManager/MissionManager.h"
#include "MissionManager/RallyPointManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

// The connect sequence of a live vehicle against the scripted vehicle over UDP, on the manual
// clock: what AUTOPILOT_VERSION teaches, the retries and assumed capabilities of a silent peer,
// the skip rules, the weighted progress and the completion signal, and the whole sequence over a
// link that loses and duplicates datagrams.
class InitialConnectStateMachineTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void autopilotVersionStored_data();
    void autopilotVersionStored();
    void silentPeerAskedTwiceThenAssumed_data();
    void silentPeerAskedTwiceThenAssumed();
    void skipRules_data();
    void skipRules();
    void progressNeverFallsAndCompletesAfterStop();
    void wholeSequenceOverLossyLink_data();
    void wholeSequenceOverLossyLink();

private:
    // The observers are in place before the vehicle's first event; `armed` is set there too.
    bool startPeer(const QJsonObject &config, MAV_AUTOPILOT autopilot = MAV_AUTOPILOT_PX4, bool highLatency = false,
                   bool armed = false);
    // Lets the clock run in small steps, with the event loop between them.
    void run(qint64 msecs);
    bool waitForComplete();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    // Served over FTP, empty: an ArduPilot vehicle finds no parameter file and uses the list.
    QTemporaryDir _ftpRoot;
    std::unique_ptr<QSignalSpy> _completeSpy;
    std::unique_ptr<QSignalSpy> _missionSpy;
    std::unique_ptr<QSignalSpy> _fenceSpy;
    std::unique_ptr<QSignalSpy> _rallySpy;
    std::unique_ptr<QSignalSpy> _planSpy;
    std::unique_ptr<QSignalSpy> _hashSpy;
    QList<float> _progress;
    // How many progress values the vehicle had shown when its connect sequence completed.
    qsizetype _progressAtComplete = -1;
    bool _completeSeenEnded = false;
    bool _completeAtCreation = true;
    // The vehicles the installed firmware version check was run for.
    QList<Vehicle *> _versionChecked;
};

static QJsonArray bytes(std::initializer_list<int> values)
{
    QJsonArray array;
    for (int value : values) {
        array.append(value);
    }
    return array;
}

void InitialConnectStateMachineTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    Vehicle::setFirmwareVersionCheck([this](Vehicle *vehicle) { _versionChecked.append(vehicle); });
}

void InitialConnectStateMachineTest::cleanup()
{
    _completeSpy.reset();
    _missionSpy.reset();
    _fenceSpy.reset();
    _rallySpy.reset();
    _planSpy.reset();
    _hashSpy.reset();
    _progress.clear();
    _progressAtComplete = -1;
    _completeSeenEnded = false;
    _completeAtCreation = true;
    _fixture.reset();
    Vehicle::setFirmwareVersionCheck({});
    _versionChecked.clear();
    SettingsManager::instance()->mavlinkSettings()->noInitialDownloadWhenFlying()->setRawValue(false);
}

bool InitialConnectStateMachineTest::startPeer(const QJsonObject &config, MAV_AUTOPILOT autopilot, bool highLatency,
                                               bool armed)
{
    _fixture->setRunConnectSequence(true);
    _fixture->setOnVehicleCreated([this, armed](Vehicle *vehicle) {
        vehicle->_setArmed(armed);
        _completeAtCreation = vehicle->initialConnectComplete();
        _completeSpy = std::make_unique<QSignalSpy>(vehicle, &Vehicle::initialConnectCompleteChanged);
        _missionSpy = std::make_unique<QSignalSpy>(vehicle->missionManager(), &MissionManager::newMissionItemsAvailable);
        _fenceSpy = std::make_unique<QSignalSpy>(vehicle->findChild<GeoFenceManager *>(), &GeoFenceManager::loadComplete);
        _rallySpy =
            std::make_unique<QSignalSpy>(vehicle->findChild<RallyPointManager *>(), &RallyPointManager::loadComplete);
        _planSpy = std::make_unique<QSignalSpy>(vehicle, &Vehicle::initialPlanRequestCompleteChanged);
        _hashSpy = std::make_unique<QSignalSpy>(vehicle, &Vehicle::gitHashChanged);
        (void)connect(vehicle, &Vehicle::loadProgressChanged, this, [this](float value) { _progress.append(value); });
        InitialConnectStateMachine *machine = vehicle->initialConnectStateMachine();
        (void)connect(machine, &OBKStateMachine::currentStateNameChanged, this, [this, machine] {
            if (machine->currentStateName().endsWith(QStringLiteral("RequestMission"))) {
                // A smaller value from a later step must not pull the published progress back.
                machine->_onSubProgressUpdate(0.5);
                machine->_onSubProgressUpdate(-3.0);
            }
        });
        (void)connect(vehicle, &Vehicle::initialConnectCompleteChanged, this, [this, vehicle, machine] {
            _completeSeenEnded = !machine->isRunning() && vehicle->initialConnectComplete();
            if (vehicle->initialConnectComplete() && _progressAtComplete < 0) {
                _progressAtComplete = _progress.size();
            }
        });
    });
    // The vehicle serves one parameter (without a parameter file) and answers the hash check,
    // which the cache matches: a flying PX4 vehicle loads its parameters from there.
    QJsonObject peerConfig = config;
    if (!peerConfig.contains("params")) {
        peerConfig.insert("params", QJsonObject{{"hash", true},
                                                {"list", QJsonArray{QJsonObject{{"name", "SYS_A"}, {"value", 1}, {"type", 6}}}}});
        QDir().mkpath(ParameterManager::parameterCacheDir());
        QFile cache(ParameterManager::parameterCacheFile(1, 1));
        if (!cache.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        QDataStream stream(&cache);
        stream << ParameterManager::CachedParams{{"SYS_A", {FactMetaData::valueTypeInt32, QVariant(1)}}};
    }
    if (!peerConfig.contains("ftp")) {
        peerConfig.insert("ftp", QJsonObject{{"root", _ftpRoot.path()}});
    }
    QString error;
    if (!_fixture->start(peerConfig, &error, highLatency, autopilot)) {
        qWarning() << error;
        return false;
    }
    return true;
}

void InitialConnectStateMachineTest::run(qint64 msecs)
{
    for (qint64 done = 0; done < msecs; done += 100) {
        _fixture->clock().advance(100);
        QCoreApplication::processEvents();
        // The vehicle's answers to this step's requests are in before the clock moves on.
        (void)_fixture->flushToPeer();
        (void)_fixture->flushFromPeer();
    }
}

bool InitialConnectStateMachineTest::waitForComplete()
{
    // The whole sequence with every answer, parameter meta data loaded from its file: a few
    // seconds here, but several times that in the address-checked build on a busy machine.
    return _completeSpy->count() > 0 || _completeSpy->wait(60000);
}

void InitialConnectStateMachineTest::autopilotVersionStored_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<QJsonArray>("customVersion");
    QTest::addColumn<QString>("gitHash");
    QTest::addColumn<int>("customMajor");

    QTest::newRow("PX4 hash bytes reversed") << int(MAV_AUTOPILOT_PX4)
                                             << bytes({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef})
                                             << "efcdab8967452301" << 0x45;
    QTest::newRow("ArduPilot hash as text") << int(MAV_AUTOPILOT_ARDUPILOTMEGA)
                                            << bytes({'6', 'f', '3', 'a', 0, 'x', 'y', 'z'}) << "6f3a" << -1;
}

void InitialConnectStateMachineTest::autopilotVersionStored()
{
    QFETCH(int, autopilot);
    QFETCH(QJsonArray, customVersion);
    QFETCH(QString, gitHash);
    QFETCH(int, customMajor);

    const QJsonObject version{{"flight_sw_version", 0x040D0203},
                              {"flight_custom_version", customVersion},
                              {"middleware_custom_version", bytes({'m', 'w', 0, 0, 0, 0, 0, 0})},
                              {"capabilities", "49152"},
                              {"uid", "578437695752307201"}};
    QVERIFY(startPeer({{"autopilotVersion", version}}, MAV_AUTOPILOT(autopilot)));

    QVERIFY(waitForComplete());
    Vehicle *vehicle = _fixture->vehicle();
    QCOMPARE(_hashSpy->count(), 1);
    QCOMPARE(vehicle->gitHash(), gitHash);
    QCOMPARE(vehicle->firmwareMajorVersion(), 4);
    QCOMPARE(vehicle->firmwareMinorVersion(), 13);
    QCOMPARE(vehicle->firmwarePatchVersion(), 2);
    QCOMPARE(vehicle->firmwareVersionType(), 3);
    QCOMPARE(vehicle->firmwareCustomMajorVersion(), customMajor);
    QCOMPARE(vehicle->middlewareCustomVersion(), QStringLiteral("mw"));
    QCOMPARE(vehicle->vehicleUID(), quint64(0x0807060504030201));
    QVERIFY(vehicle->capabilitiesKnown());
    QCOMPARE(vehicle->capabilityBits(), quint64(0xC000));
    // Asked once, answered once (component information asks for its own messages).
    const QList<QJsonObject> requests = _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE);
    QCOMPARE(std::count_if(requests.cbegin(), requests.cend(), [](const QJsonObject &frame) {
                 return frame.value("fields").toObject().value("param1").toInt() == int(MAVLINK_MSG_ID_AUTOPILOT_VERSION);
             }), 1);
    QCOMPARE(_versionChecked, QList<Vehicle *>{vehicle});
    // Parameters ready: twice from the vehicle's own handler, twice from the sequence.
    QVERIFY(_fixture->flushToPeer());
    QCOMPARE(_fixture->peer().events(QStringLiteral("message"), {{"name", "SYSTEM_TIME"}}).size(), 4);
}

void InitialConnectStateMachineTest::silentPeerAskedTwiceThenAssumed_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<quint64>("capabilities");

    QTest::newRow("PX4") << int(MAV_AUTOPILOT_PX4) << quint64(0xE00C);
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << quint64(0xE00C);
    QTest::newRow("other autopilot") << int(MAV_AUTOPILOT_GENERIC) << quint64(0x2000);
}

void InitialConnectStateMachineTest::silentPeerAskedTwiceThenAssumed()
{
    QFETCH(int, autopilot);
    QFETCH(quint64, capabilities);
    QVERIFY(startPeer({}, MAV_AUTOPILOT(autopilot)));

    // Long enough for both requests with all their resends and the state's time-out.
    run(20000);
    QVERIFY(waitForComplete());

    QCOMPARE(_fixture->vehicle()->capabilityBits(), capabilities);
    QVERIFY(_fixture->vehicle()->capabilitiesKnown());
    QVERIFY(_fixture->flushToPeer());
    int firstTries = 0;
    for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE)) {
        const QJsonObject fields = frame.value("fields").toObject();
        if (fields.value("param1").toInt() != int(MAVLINK_MSG_ID_AUTOPILOT_VERSION)) {
            continue; // component information's own requests
        }
        firstTries += fields.value("confirmation").toInt() == 0 ? 1 : 0;
    }
    QCOMPARE(firstTries, 2);
    // Nothing learnt of the firmware: nothing to check.
    QVERIFY(_versionChecked.isEmpty());
}

void InitialConnectStateMachineTest::skipRules_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("highLatency");
    QTest::addColumn<bool>("flying");
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<bool>("parametersSkipped");
    QTest::addColumn<bool>("missionLoaded");
    QTest::addColumn<bool>("fenceLoaded");
    QTest::addColumn<bool>("rallyLoaded");
    QTest::addColumn<QString>("lastReason");

    QTest::newRow("everything loads") << int(MAV_AUTOPILOT_PX4) << false << false << "57356" << false << true << true
                                      << true << QString();
    QTest::newRow("no fence or rally support") << int(MAV_AUTOPILOT_PX4) << false << false << "12" << false << true
                                               << false << false << "(not supported by vehicle)";
    QTest::newRow("high latency link") << int(MAV_AUTOPILOT_PX4) << true << false << "57356" << false << false
                                       << false << false << "(high latency or log replay link)";
    QTest::newRow("ArduPilot flying") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false << true << "57356" << true << false
                                      << false << false << "(vehicle is flying)";
    // PX4 checks its parameter cache instead of skipping it.
    QTest::newRow("PX4 flying") << int(MAV_AUTOPILOT_PX4) << false << true << "57356" << false << false << false
                                << false << "(vehicle is flying)";
}

void InitialConnectStateMachineTest::skipRules()
{
    QFETCH(int, autopilot);
    QFETCH(bool, highLatency);
    QFETCH(bool, flying);
    QFETCH(QString, capabilities);
    QFETCH(bool, parametersSkipped);
    QFETCH(bool, missionLoaded);
    QFETCH(bool, fenceLoaded);
    QFETCH(bool, rallyLoaded);
    QFETCH(QString, lastReason);

    SettingsManager::instance()->mavlinkSettings()->noInitialDownloadWhenFlying()->setRawValue(flying);
    const QJsonObject config{{"autopilotVersion", QJsonObject{{"capabilities", capabilities}}}};
    QVERIFY(startPeer(config, MAV_AUTOPILOT(autopilot), highLatency, flying));
    Vehicle *vehicle = _fixture->vehicle();
    if (!highLatency) {
        // Everything the peer answered has been taken before the sequence goes on.
        QVERIFY(!_fixture->peer().waitForEvent(QStringLiteral("acked"), {{"command", MAV_CMD_REQUEST_MESSAGE}}).isEmpty());
        QVERIFY(_fixture->flushFromPeer());
    }
    QVERIFY(waitForComplete());

    QCOMPARE(vehicle->parameterManager()->parameterDownloadSkipped(), parametersSkipped);
    QCOMPARE(vehicle->parameterManager()->parametersReady(), !parametersSkipped);
    QCOMPARE(_missionSpy->count(), missionLoaded ? 1 : 0);
    QCOMPARE(_fenceSpy->count(), fenceLoaded ? 1 : 0);
    QCOMPARE(_rallySpy->count(), rallyLoaded ? 1 : 0);
    QCOMPARE(vehicle->initialConnectStateMachine()->skipReason(), lastReason);
    // However the rally points ended, the plan request is over.
    QVERIFY(vehicle->initialPlanRequestComplete());
    QCOMPARE(_planSpy->count(), 1);
    if (highLatency) {
        // The mode list is still asked for over a high-latency link; the version is not.
        for (const QJsonObject &frame : _fixture->commandsAtPeer(MAV_CMD_REQUEST_MESSAGE)) {
            QCOMPARE(frame.value("fields").toObject().value("param1").toInt(), int(MAVLINK_MSG_ID_AVAILABLE_MODES));
        }
        QVERIFY(!vehicle->capabilitiesKnown());
    }
}

void InitialConnectStateMachineTest::progressNeverFallsAndCompletesAfterStop()
{
    QVERIFY(startPeer({{"autopilotVersion", QJsonObject{{"capabilities", "57356"}}}}));
    QVERIFY(waitForComplete());

    // Not complete from the vehicle's construction on, though the machine enters its first
    // state only from the event loop.
    QVERIFY(!_completeAtCreation);
    QCOMPARE(_completeSpy->count(), 1);
    QVERIFY(_completeSeenEnded);
    QVERIFY(_fixture->vehicle()->initialConnectComplete());
    // After the sequence the vehicle shows other transfers' progress, which starts anew: only what
    // the sequence showed must never fall.
    QVERIFY(_progressAtComplete > 0);
    const QList<float> progress = _progress.first(_progressAtComplete);
    // Entering the parameters step, after component information: 7 of 17.
    QVERIFY2(std::any_of(progress.cbegin(), progress.cend(), [](float value) { return qFuzzyCompare(value, 7.0f / 17.0f); }),
             qPrintable(QStringLiteral("%1").arg(progress.count())));
    QVERIFY(!progress.isEmpty());
    for (qsizetype i = 1; i < progress.count(); ++i) {
        QVERIFY2(progress[i] > progress[i - 1], qPrintable(QStringLiteral("step %1 fell").arg(i)));
    }
    QVERIFY(progress.last() >= 16.0f / 17.0f - 1e-6f);
}

void InitialConnectStateMachineTest::wholeSequenceOverLossyLink_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("seed");

    for (const int seed : {11, 2024, 31337}) {
        QTest::addRow("PX4, seed %d", seed) << int(MAV_AUTOPILOT_PX4) << seed;
        QTest::addRow("ArduPilot, seed %d", seed) << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << seed;
    }
}

// A fifth of the datagrams lost both ways and a twentieth sent twice, from the first frame on:
// every step of the sequence ends by itself, with what the vehicle holds, long before any step
// would have waited out its own time-out (the shortest is 5 s). The clock moves on only while
// nothing is in flight, so the time it shows is what the program waited.
void InitialConnectStateMachineTest::wholeSequenceOverLossyLink()
{
    QFETCH(int, autopilot);
    QFETCH(int, seed);

    QJsonArray params;
    for (int i = 0; i < 100; ++i) {
        params.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))}, {"value", i}, {"type", 6}});
    }
    const auto item = [](int command, double param1, int lat, int lon) {
        return QJsonObject{{"command", command}, {"frame", 6}, {"param1", param1}, {"x", lat}, {"y", lon}, {"z", 20}};
    };
    QJsonArray mission;
    for (int i = 0; i < 10; ++i) {
        mission.append(item(16, 0, 473977000 + 1000 * i, 85456000));
    }
    QJsonArray fence;
    for (int i = 0; i < 4; ++i) {
        fence.append(item(5001, 4, 473970000 + 2000 * (i / 2), 85450000 + 2000 * (((i + 1) / 2) % 2)));
    }
    QJsonArray rally;
    for (int i = 0; i < 3; ++i) {
        rally.append(item(5100, 0, 473980000 + 500 * i, 85460000));
    }
    const auto rule = [](double probability, int ruleSeed) { return QJsonObject{{"probability", probability}, {"seed", ruleSeed}}; };
    // No cache: the parameters come over the link (the list; an ArduPilot vehicle finds no
    // parameter file first).
    QVERIFY(QDir(ParameterManager::parameterCacheDir()).removeRecursively());
    const QJsonObject config{
        {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}},
        {"params", QJsonObject{{"list", params}, {"hash", true}}},
        {"missions", QJsonObject{{"plans", QJsonObject{{"0", mission}, {"1", fence}, {"2", rally}}}}},
        {"loss", rule(0.2, seed)},
        {"lossIn", rule(0.2, seed + 1)},
        {"duplicate", rule(0.05, seed + 2)},
        {"duplicateIn", rule(0.05, seed + 3)}};
    QVERIFY(startPeer(config, MAV_AUTOPILOT(autopilot)));
    Vehicle *vehicle = _fixture->vehicle();
    QSignalSpy missionErrors(vehicle->missionManager(), &PlanManager::error);
    QSignalSpy fenceErrors(vehicle->findChild<GeoFenceManager *>(), &PlanManager::error);
    QSignalSpy rallyErrors(vehicle->findChild<RallyPointManager *>(), &PlanManager::error);
    // Where the time went, for the record; and which step, if any, waited out its own time-out.
    QStringList steps;
    QStringList timedOut;
    InitialConnectStateMachine *machine = vehicle->initialConnectStateMachine();
    connect(machine, &OBKStateMachine::currentStateNameChanged, this, [this, machine, &steps] {
        steps.append(QStringLiteral("%1 at %2 ms").arg(machine->currentStateName()).arg(_fixture->clock().msecs()));
    });
    for (WaitStateBase *state : machine->findChildren<WaitStateBase *>()) {
        connect(state, &WaitStateBase::timeout, this, [state, &timedOut] { timedOut.append(state->objectName()); });
    }

    // Nothing is in flight once a round sent nothing new to the vehicle (the flush markers
    // aside): what was sent before it has been answered and the answers handled.
    const auto sentToPeer = [this] {
        return _fixture->peer().events(QStringLiteral("message")).size()
            - _fixture->peer().events(QStringLiteral("message"), {{"name", "NAMED_VALUE_INT"}}).size();
    };
    const qint64 startMsecs = _fixture->clock().msecs();
    for (int tick = 0; _completeSpy->isEmpty(); ++tick) {
        QVERIFY2(tick < 2000, "the sequence did not end within 20 s of the program's clock");
        for (qsizetype before = -1; before != sentToPeer();) {
            before = sentToPeer();
            QCoreApplication::processEvents();
            QVERIFY(_fixture->flushToPeer());
            QVERIFY(_fixture->flushFromPeer());
        }
        if (_completeSpy->isEmpty()) {
            _fixture->clock().advance(10);
        }
    }
    const qint64 waitedMs = _fixture->clock().msecs() - startMsecs;
    qInfo().noquote() << "connect sequence over the lossy link:" << waitedMs << "ms of the program's clock;"
                      << steps.join(QStringLiteral(", "));

    ParameterManager *manager = vehicle->parameterManager();
    QVERIFY(manager->parametersReady());
    QVERIFY(!manager->missingParameters());
    QCOMPARE(manager->parameterNames(-1).size(), 100);
    QCOMPARE(manager->getParameter(-1, "P042")->rawValue().toInt(), 42);
    QCOMPARE(_missionSpy->count(), 1);
    QCOMPARE(vehicle->missionManager()->missionItems().size(), 10);
    QCOMPARE(_fenceSpy->count(), 1);
    QCOMPARE(vehicle->findChild<GeoFenceManager *>()->polygons().size(), 1);
    QCOMPARE(_rallySpy->count(), 1);
    QCOMPARE(vehicle->findChild<RallyPointManager *>()->points().size(), 3);
    QVERIFY(missionErrors.isEmpty() && fenceErrors.isEmpty() && rallyErrors.isEmpty());
    QVERIFY2(timedOut.isEmpty(), qPrintable(timedOut.join(QStringLiteral(", "))));
    QVERIFY(vehicle->capabilitiesKnown());
    QCOMPARE(vehicle->capabilityBits(), quint64(57356));
    QVERIFY2(waitedMs < 5000, qPrintable(QStringLiteral("%1 ms").arg(waitedMs)));
}

OBK_REGISTER_TEST(InitialConnectStateMachineTest);
#include "InitialConnectStateMachineTest.moc"
