#include "ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// A whole parameter set over a link that loses a fifth of the datagrams both ways and
// duplicates some, with the list and with the parameter file, after the connect sequence's own
// requests over the same link: every parameter arrives, and not much later than over a clean
// link. The manual clock moves on only while nothing is in flight,
// so a time-out costs a few turns of the event loop; the comparison is of real time.
class ParameterLossTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeSetOverLossyLink_data();
    void wholeSetOverLossyLink();

private:
    // Loads the set from a fresh vehicle; the elapsed real time in ms, or -1 on failure.
    qint64 load(bool file, double loss, int seed);

    QList<ParameterPeer::Param> _params;
    QByteArray _packed;
};

void ParameterLossTest::initTestCase()
{
    _params = ParameterPeer::ardupilotParams(1400);
    QCOMPARE(_params.size(), 1400);
    _packed = ParameterPeer::packedParamFile(_params);
}

qint64 ParameterLossTest::load(bool file, double loss, int seed)
{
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
    QElapsedTimer elapsed;
    peer.fixture().setRunConnectSequence(true);
    peer.fixture().setOnVehicleCreated([&elapsed](Vehicle *vehicle) {
        InitialConnectStateMachine *machine = vehicle->initialConnectStateMachine();
        QObject::connect(machine, &OBKStateMachine::currentStateNameChanged, machine, [machine, &elapsed] {
            if (!elapsed.isValid() && machine->currentStateName().endsWith(QStringLiteral("RequestParameters"))) {
                elapsed.start();
            }
        });
    });
    // A vehicle on a real link sends its list a few values at a time.
    const QJsonObject params{{"list", ParameterPeer::asList(_params)},
                             {"pace", QJsonObject{{"batch", 50}, {"ms", 5}}}};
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
    if (!peer.fixture().start(config, &error, false, file ? MAV_AUTOPILOT_ARDUPILOTMEGA : MAV_AUTOPILOT_GENERIC)) {
        qWarning() << error;
        return -1;
    }

    ParameterManager *manager = peer.manager();
    for (int tick = 0; !manager->parametersReady(); ++tick) {
        if (tick == 20000 || !peer.fixture().flushFromPeer()) {
            qWarning() << "not loaded, ticks:" << tick;
            return -1;
        }
        if (!manager->parametersReady()) {
            peer.fixture().clock().advance(10);
        }
    }
    if (!elapsed.isValid()) {
        qWarning() << "the connect sequence never asked for the parameters";
        return -1;
    }
    const qint64 ms = elapsed.elapsed();

    if (manager->missingParameters() || manager->parameterNames(1).size() != _params.size()) {
        qWarning() << "missing:" << _params.size() - manager->parameterNames(1).size();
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
    QTest::addColumn<bool>("file");
    QTest::addColumn<int>("seed");

    for (const int seed : {3, 1234, 77777}) {
        QTest::addRow("list, seed %d", seed) << false << seed;
        QTest::addRow("file, seed %d", seed) << true << seed;
    }
}

void ParameterLossTest::wholeSetOverLossyLink()
{
    QFETCH(bool, file);
    QFETCH(int, seed);

    // The slower of two clean loads is the yardstick.
    qint64 cleanMs = 0;
    for (int run = 0; run < 2; ++run) {
        const qint64 ms = load(file, 0, 0);
        QVERIFY(ms >= 0);
        cleanMs = qMax(cleanMs, ms);
    }
    const qint64 lossyMs = load(file, 0.2, seed);
    QVERIFY(lossyMs >= 0);
    qInfo() << "clean" << cleanMs << "ms, lossy" << lossyMs << "ms," << double(lossyMs) / double(cleanMs) << "times";
    // Three times the clean load is the aim, kept on most runs: the list's gaps are read while it
    // streams, but the last ones and the re-reads lost again still go sixteen at a time after it,
    // each a turn of the scripted vehicle, which on a busy machine costs tens of milliseconds
    // (3.1-3.2 times seen with four copies of this test at once, seed 1234). The file comes over
    // the same lossy transfers as the FTP test's and its clean load is short (4.1 times seen once):
    // it keeps six times. Either still fails a fixed wait: a lost list request waiting 5 s, or a
    // lost first file request 1 s.
    const qint64 bound = file ? 6 : 4;
    QVERIFY2(lossyMs < bound * cleanMs, qPrintable(QStringLiteral("clean %1 ms, lossy %2 ms").arg(cleanMs).arg(lossyMs)));
}

OBK_REGISTER_TEST(ParameterLossTest);
#include "ParameterLossTest.moc"
