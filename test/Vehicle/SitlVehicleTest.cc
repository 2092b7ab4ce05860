#include "common/OBKTestMain.h"
#include "common/SitlVehicle.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <csignal>

namespace {

// The vehicle's first HEARTBEAT comes one to three seconds after its start; a loaded machine
// takes far longer.
constexpr int kFirstFrameMs = 60000;

// The first datagram that reaches `socket` holding a MAVLink 2 frame (the vehicle writes its
// start-up text to the same port first); empty when none comes in time.
QByteArray firstFrame(QUdpSocket &socket)
{
    QSignalSpy ready(&socket, &QUdpSocket::readyRead);
    for (;;) {
        if (!socket.hasPendingDatagrams() && !ready.wait(kFirstFrameMs)) {
            return {};
        }
        while (socket.hasPendingDatagrams()) {
            QByteArray datagram(int(socket.pendingDatagramSize()), Qt::Uninitialized);
            (void) socket.readDatagram(datagram.data(), datagram.size());
            if (datagram.size() > 6 && quint8(datagram.at(0)) == 0xFD) {
                return datagram;
            }
        }
    }
}

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

// The real ArduPilot and PX4 vehicles the slow tests and the benchmarks start: it sends to the port it is
// given, two started at once never share an instance, and each ends with its fixture.
class SitlVehicleTest : public QObject
{
    Q_OBJECT

private slots:
    void twoVehiclesSendToTheirOwnPorts();
    void px4VehicleSendsAndEnds();
    void missingBinariesFailClearly_data();
    void missingBinariesFailClearly();
};

void SitlVehicleTest::twoVehiclesSendToTheirOwnPorts()
{
    QUdpSocket first;
    QUdpSocket second;
    QVERIFY(first.bind(QHostAddress::LocalHost, 0));
    QVERIFY(second.bind(QHostAddress::LocalHost, 0));
    qint64 pids[2] = {};
    {
        SitlVehicle copter;
        SitlVehicle rover;
        QString error;
        QVERIFY2(copter.start(SitlVehicle::Kind::Copter, first.localPort(), &error), qPrintable(error));
        QVERIFY2(rover.start(SitlVehicle::Kind::Rover, second.localPort(), &error, {QStringLiteral("--sysid"), QStringLiteral("7")}),
                 qPrintable(error));
        QVERIFY(copter.instance() != rover.instance());
        pids[0] = copter.processId();
        pids[1] = rover.processId();

        // The sender's system id is byte 5 of a MAVLink 2 frame.
        const QByteArray fromCopter = firstFrame(first);
        QVERIFY2(!fromCopter.isEmpty(), copter.output().right(2000).constData());
        QCOMPARE(int(quint8(fromCopter.at(5))), 1);
        const QByteArray fromRover = firstFrame(second);
        QVERIFY2(!fromRover.isEmpty(), rover.output().right(2000).constData());
        QCOMPARE(int(quint8(fromRover.at(5))), 7);
        QVERIFY(copter.isRunning() && rover.isRunning());
    }
    // The script and the vehicle it started are gone with the fixture.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids[0]) && !processAlive(pids[1]), 10000);
    QVERIFY(::kill(-pid_t(pids[0]), 0) != 0);
    QVERIFY(::kill(-pid_t(pids[1]), 0) != 0);
}

// PX4 starts in a session of its own: the fixture still names its system id, sees it running and
// ends it.
void SitlVehicleTest::px4VehicleSendsAndEnds()
{
    QUdpSocket station;
    QVERIFY(station.bind(QHostAddress::LocalHost, 0));
    qint64 pid = 0;
    {
        SitlVehicle vtol;
        QString error;
        QVERIFY2(vtol.start(SitlVehicle::Kind::Px4Vtol, station.localPort(), &error), qPrintable(error));
        QCOMPARE(vtol.systemId(), vtol.instance() + 1);
        pid = vtol.processId();
        const QByteArray frame = firstFrame(station);
        QVERIFY2(!frame.isEmpty(), vtol.output().right(2000).constData());
        QCOMPARE(int(quint8(frame.at(5))), vtol.systemId());
        QVERIFY(vtol.isRunning());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
}

void SitlVehicleTest::missingBinariesFailClearly_data()
{
    QTest::addColumn<SitlVehicle::Kind>("kind");
    QTest::newRow("ArduPilot") << SitlVehicle::Kind::Plane;
    QTest::newRow("PX4") << SitlVehicle::Kind::Px4Quad;
}

void SitlVehicleTest::missingBinariesFailClearly()
{
    QFETCH(SitlVehicle::Kind, kind);
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    qputenv("OBK_SITL_DIR", empty.path().toLocal8Bit());
    SitlVehicle vehicle;
    QString error;
    const bool started = vehicle.start(kind, 1, &error);
    qunsetenv("OBK_SITL_DIR");
    QVERIFY(!started);
    QVERIFY2(error.contains(QStringLiteral("missing")) && error.contains(empty.path()), qPrintable(error));
    QVERIFY(!vehicle.isRunning());
}

OBK_REGISTER_TEST(SitlVehicleTest);
#include "SitlVehicleTest.moc"
