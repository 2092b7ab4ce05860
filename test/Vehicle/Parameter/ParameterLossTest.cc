#include "ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include "mavlink_msg_named_value_int.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

namespace {

// The link the test plays: a round trip, and the vehicle's bytes (a frame's own header and
// checksum besides its payload) at about 800 kbit/s.
constexpr qint64 kRoundTripMs = 10;
constexpr qint64 kBytesPerMs = 100;
constexpr qint64 kFrameOverheadBytes = 12;

} // namespace

// A whole parameter set over a link that loses a fifth of the datagrams both ways and
// duplicates some, with the list (a PX4 vehicle's after its hash check, its count growing once
// while the list streams) and with the parameter file, after the connect sequence's own
// requests over the same link: every parameter arrives, and not much later than over a clean
// link. The load is timed on the program's clock, over a link the test plays: the clock moves on
// only while nothing is in flight, and each exchange the test waits out (what was sent has been
// answered and the answers handled) and each byte from the vehicle costs link time. So a
// time-out the program waits, requests sent again in rounds and frames sent again all count,
// nearly the same on every run whatever else the machine does (answers that come back within
// one exchange share its round trip).
class ParameterLossTest : public QObject
{
    Q_OBJECT

public:
    enum Kind { List, PX4List, File };

private slots:
    void initTestCase();
    void wholeSetOverLossyLink_data();
    void wholeSetOverLossyLink();

private:
    // Loads the set from a fresh vehicle; the time it took on the played link in ms, or -1 on
    // failure.
    qint64 load(Kind kind, double loss, int seed);

    QList<ParameterPeer::Param> _params;
    QByteArray _packed;
};

void ParameterLossTest::initTestCase()
{
    _params = ParameterPeer::ardupilotParams(1400);
    QCOMPARE(_params.size(), 1400);
    _packed = ParameterPeer::packedParamFile(_params);
    // The first ArduPilot vehicle of the process reads the autopilot's parameter metadata on a
    // worker, in real time, which the played link would count as waits: a load done here pays it.
    QVERIFY(load(File, 0, 0) >= 0);
    QVERIFY(load(PX4List, 0, 0) >= 0);
}

qint64 ParameterLossTest::load(Kind kind, double loss, int seed)
{
    const bool file = kind == File;
    QTemporaryDir root;
    if (!QDir(root.path()).mkpath(QStringLiteral("@PARAM"))) {
        return -1;
    }
    QFile pck(QDir(root.path()).filePath(QStringLiteral("@PARAM/param.pck?withdefaults=1")));
    if (!pck.open(QIODevice::WriteOnly) || pck.write(_packed) != _packed.size()) {
        return -1;
    }
    pck.close();

    ParameterPeer peer;
    // The whole connect sequence runs, as in the program: its requests before the parameters
    // (AUTOPILOT_VERSION, the mode list, component information) teach the vehicle the link's round
    // trip. Only the parameter step is timed.
    bool timing = false;
    qint64 receivedBytes = 0;
    peer.fixture().setRunConnectSequence(true);
    peer.fixture().setOnVehicleCreated([&timing, &receivedBytes](Vehicle *vehicle) {
        InitialConnectStateMachine *machine = vehicle->initialConnectStateMachine();
        QObject::connect(machine, &OBKStateMachine::currentStateNameChanged, machine, [machine, &timing] {
            timing = timing || machine->currentStateName().endsWith(QStringLiteral("RequestParameters"));
        });
        QObject::connect(vehicle, &Vehicle::mavlinkMessageReceived, vehicle,
                         [&timing, &receivedBytes](const mavlink_message_t &message) {
                             if (timing && message.msgid != MAVLINK_MSG_ID_NAMED_VALUE_INT) {
                                 receivedBytes += kFrameOverheadBytes + message.len;
                             }
                         });
    });
    // A vehicle on a real link sends its list a few values at a time.
    QJsonObject params{{"list", ParameterPeer::asList(_params)}, {"pace", QJsonObject{{"batch", 50}, {"ms", 5}}}};
    if (kind == PX4List) {
        // No cache: the hash check leads to the list. A parameter comes into use when two fifths
        // of the list are out, before the list's position: the count grows and the values after
        // it move up by one.
        if (!QDir(ParameterManager::parameterCacheDir()).removeRecursively()) {
            return -1;
        }
        params.insert("hash", true);
        params.insert("countChange", QJsonObject{{"afterSent", int(_params.size() * 2 / 5)},
                                                 {"index", int(_params.size() / 10)},
                                                 {"param", QJsonObject{{"name", "ZZ_NEW"}, {"value", 7}, {"type", 6}}}});
    }
    QJsonObject config{{"ftp", QJsonObject{{"root", root.path()}}},
                       {"params", params},
                       {"autopilotVersion", QJsonObject{{"capabilities", "57356"}}}};
    if (loss > 0) {
        // Lossy from the first frame: the connect sequence learns the link as it is.
        const auto rule = [](double probability, int ruleSeed) {
            return QJsonObject{{"probability", probability}, {"seed", ruleSeed}};
        };
        config.insert("loss", rule(loss, seed));
        config.insert("lossIn", rule(loss, seed + 1));
        config.insert("duplicate", rule(0.05, seed + 2));
        config.insert("duplicateIn", rule(0.05, seed + 3));
    }
    QString error;
    const MAV_AUTOPILOT autopilot = kind == File ? MAV_AUTOPILOT_ARDUPILOTMEGA : kind == PX4List ? MAV_AUTOPILOT_PX4 : MAV_AUTOPILOT_GENERIC;
    if (!peer.fixture().start(config, &error, false, autopilot)) {
        qWarning() << error;
        return -1;
    }

    // Nothing is in flight once a round sent nothing new to the vehicle: what was sent before it
    // has been answered and the answers handled, a list asked for included.
    ParameterManager *manager = peer.manager();
    int exchanges = 0;
    const auto drain = [&peer, &exchanges, &timing] {
        for (;;) {
            const qsizetype before = peer.peer().events(QStringLiteral("message")).size();
            const qsizetype lists =
                peer.peer().events(QStringLiteral("message"), {{"name", "PARAM_REQUEST_LIST"}}).size();
            while (peer.peer().events(QStringLiteral("paramListSent")).size() < lists) {
                if (peer.peer().waitForEvent(QStringLiteral("paramListSent")).isEmpty()) {
                    return false;
                }
            }
            if (!peer.fixture().flushFromPeer() || !peer.fixture().flushToPeer()) {
                return false;
            }
            // The flush's own marker is one message: anything more, the vehicle sent.
            if (peer.peer().events(QStringLiteral("message")).size() - before <= 1) {
                return true;
            }
            exchanges += timing ? 1 : 0;
        }
    };
    qint64 startMsecs = -1;
    for (int tick = 0; !manager->parametersReady(); ++tick) {
        if (tick == 20000 || !drain()) {
            qWarning() << "not loaded, ticks:" << tick;
            return -1;
        }
        if (timing && startMsecs < 0) {
            startMsecs = peer.fixture().clock().msecs();
        }
        if (!manager->parametersReady()) {
            peer.fixture().clock().advance(10);
        }
    }
    if (!timing) {
        qWarning() << "the connect sequence never asked for the parameters";
        return -1;
    }
    const qint64 waitedMs = peer.fixture().clock().msecs() - startMsecs;
    const qint64 ms = waitedMs + exchanges * kRoundTripMs + receivedBytes / kBytesPerMs;
    qInfo() << (file ? "file," : kind == PX4List ? "PX4 list," : "list,") << "loss" << loss << ":" << ms << "ms:" << waitedMs << "ms waited,"
            << exchanges << "exchanges," << receivedBytes << "bytes received";

    const qsizetype expected = _params.size() + (kind == PX4List ? 1 : 0);
    if (manager->missingParameters() || manager->parameterNames(1).size() != expected) {
        qWarning() << "missing:" << expected - manager->parameterNames(1).size();
        return -1;
    }
    if (kind == PX4List && manager->getParameter(1, QStringLiteral("ZZ_NEW"))->rawValue().toInt() != 7) {
        qWarning() << "the parameter that came into use during the list is wrong";
        return -1;
    }
    for (const ParameterPeer::Param &param : _params) {
        const Fact *fact = manager->getParameter(1, param.name);
        const bool same = param.mavType == 9 ? fact->rawValue().toFloat() == param.value.toFloat()
                                             : fact->rawValue().toInt() == param.value.toInt();
        if (!same) {
            qWarning() << param.name << fact->rawValue() << "expected" << param.value;
            return -1;
        }
    }
    return ms;
}

void ParameterLossTest::wholeSetOverLossyLink_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("seed");

    for (const int seed : {3, 1234, 77777}) {
        QTest::addRow("list, seed %d", seed) << int(List) << seed;
        QTest::addRow("PX4 list, seed %d", seed) << int(PX4List) << seed;
        QTest::addRow("file, seed %d", seed) << int(File) << seed;
    }
}

void ParameterLossTest::wholeSetOverLossyLink()
{
    QFETCH(int, kind);
    QFETCH(int, seed);

    // Over the played link a load takes the same time on every run: one clean load is the
    // yardstick.
    const qint64 cleanMs = load(Kind(kind), 0, 0);
    QVERIFY(cleanMs > 0);
    const qint64 lossyMs = load(Kind(kind), 0.2, seed);
    QVERIFY(lossyMs >= 0);
    qInfo() << "clean" << cleanMs << "ms, lossy" << lossyMs << "ms," << double(lossyMs) / double(cleanMs) << "times";
    // A fixed wait fails it: a lost list request waiting 5 s, or a lost first file request 1 s;
    // so do re-reads sent a few at a time, each costing a round trip.
    QVERIFY2(lossyMs < 3 * cleanMs, qPrintable(QStringLiteral("clean %1 ms, lossy %2 ms").arg(cleanMs).arg(lossyMs)));
}

OBK_REGISTER_TEST(ParameterLossTest);
#include "ParameterLossTest.moc"
