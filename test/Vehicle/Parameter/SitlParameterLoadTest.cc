#include "Vehicle/SitlConnectFixture.h"
#include "common/OBKTestMain.h"

#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QTest>

namespace {

constexpr quint32 kParamRequestList = 21;
constexpr quint32 kParamRequestRead = 20;
constexpr int kOpenFileRO = 4;
// A clean load takes three seconds from the vehicle's start; a loaded machine, many times that.
constexpr int kLoadBoundMs = 120000;
// ArduPilot writes its parameter file anew through its first seconds, and a file read then may be
// refused twice by the parser and the list read used: the link is made once the vehicle is up.
constexpr int kHeartbeatsFirst = 5;

} // namespace

// The initial load from the real ArduPilot copter in software-in-the-loop, over a clean link and
// over one that loses a fifth of the datagrams and duplicates one in twenty, both ways: the
// parameter file comes over MAVLink FTP whole, and the list is never asked for. (Its transfer
// gave up in five of sixteen lossy connects, and the list that followed took 40 to 65 s.)
class SitlParameterLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void parameterFileOverLossyLink_data();
    void parameterFileOverLossyLink();
};

void SitlParameterLoadTest::parameterFileOverLossyLink_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<int>("seed");

    QTest::newRow("clean") << 0.0 << 1;
    for (const int seed : {11, 23, 37}) {
        QTest::addRow("lossy, seed %d", seed) << 0.2 << seed;
    }
}

void SitlParameterLoadTest::parameterFileOverLossyLink()
{
    QFETCH(double, loss);
    QFETCH(int, seed);

    SitlConnectFixture connect;
    QString error;
    QVERIFY2(connect.start(SitlVehicle::Kind::Copter, {loss, loss > 0 ? 0.05 : 0.0}, quint32(seed), &error, kHeartbeatsFirst), qPrintable(error));
    const bool loaded = connect.waitForParameters(kLoadBoundMs);
    const QByteArray output = connect.sitl().output().right(3000);
    QVERIFY2(loaded, output.constData());
    qInfo() << "loaded" << connect.elapsedMs() << "ms after the vehicle's start;" << connect.ftpRequests(kOpenFileRO)
            << "opens," << connect.sentToVehicle(kParamRequestRead) << "single reads";

    ParameterManager *manager = connect.vehicle()->parameterManager();
    QVERIFY(!manager->missingParameters());
    // The copter's set: 1,368 parameters.
    QVERIFY2(manager->parameterNames(1).size() > 1300, qPrintable(QString::number(manager->parameterNames(1).size())));
    QVERIFY(connect.ftpRequests(kOpenFileRO) >= 1);
    QCOMPARE(connect.sentToVehicle(kParamRequestList), 0);
}

OBK_REGISTER_TEST(SitlParameterLoadTest);
#include "SitlParameterLoadTest.moc"
