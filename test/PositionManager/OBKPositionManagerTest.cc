#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "PositionManager/OBKPositionManager.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPositioning/QGeoPositionInfoSource>
#include <QtSerialPort/QSerialPort>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {
constexpr int kWaitMs = 10000;
}

// The ground station's position from an NMEA receiver on a pseudo-terminal: the fix, its kind
// (2D from RMC alone, 3D with GGA's altitude), its time stamp, and the positioning error that
// every fix clears.
class OBKPositionManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fixFromNmea_data();
    void fixFromNmea();
    void fixClearsError();

private:
    void send(const QByteArray &sentences);

    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _socat;
    std::unique_ptr<QSerialPort> _port;
    std::unique_ptr<QFile> _receiver;
};

void OBKPositionManagerTest::init()
{
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    const QString gcsEnd = _dir->filePath(QStringLiteral("gcs"));
    const QString receiverEnd = _dir->filePath(QStringLiteral("receiver"));
    QString error;
    QVERIFY2(OBKTest::startPtyPair(_socat, gcsEnd, receiverEnd, &error), qPrintable(error));
    _port = std::make_unique<QSerialPort>(gcsEnd);
    QVERIFY(_port->open(QIODevice::ReadOnly));
    _receiver = std::make_unique<QFile>(receiverEnd);
    QVERIFY(_receiver->open(QIODevice::WriteOnly | QIODevice::Unbuffered));
}

void OBKPositionManagerTest::cleanup()
{
    OBKPositionManager::instance()->setNmeaSourceDevice(nullptr);
    _receiver.reset();
    _port.reset();
    _socat.kill();
    (void) _socat.waitForFinished(kWaitMs);
    _dir.reset();
}

void OBKPositionManagerTest::send(const QByteArray &sentences)
{
    QCOMPARE(_receiver->write(sentences), sentences.size());
}

void OBKPositionManagerTest::fixFromNmea_data()
{
    QTest::addColumn<QByteArray>("sentences");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("altitude");

    const QByteArray rmc = OBKTest::nmeaSentence("GPRMC,101112.00,A,4807.038,N,01131.000,E,0.0,84.4,060524,,,A");
    const QByteArray gga = OBKTest::nmeaSentence("GPGGA,101112.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    QTest::newRow("RMC alone is 2D") << rmc << int(QGeoCoordinate::Coordinate2D) << qQNaN();
    QTest::newRow("GGA gives altitude") << gga + rmc << int(QGeoCoordinate::Coordinate3D) << 545.4;
}

void OBKPositionManagerTest::fixFromNmea()
{
    QFETCH(QByteArray, sentences);
    QFETCH(int, type);
    QFETCH(double, altitude);
    OBKPositionManager *positions = OBKPositionManager::instance();
    positions->setNmeaSourceDevice(_port.get());
    QSignalSpy fixes(positions, &OBKPositionManager::positionInfoUpdated);
    QSignalSpy moved(positions, &OBKPositionManager::gcsPositionChanged);

    send(sentences);
    QTRY_VERIFY_WITH_TIMEOUT(!moved.isEmpty(), kWaitMs);
    QVERIFY(!fixes.isEmpty());
    const QGeoPositionInfo fix = positions->geoPositionInfo();
    QVERIFY(fix.isValid());
    QCOMPARE(fixes.last().at(0).value<QGeoPositionInfo>(), fix);
    QCOMPARE(fix.timestamp().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(10, 11, 12), Qt::UTC));
    const QGeoCoordinate position = positions->gcsPosition();
    QCOMPARE(moved.last().at(0).value<QGeoCoordinate>(), position);
    QCOMPARE(int(position.type()), type);
    QCOMPARE(qRound(position.latitude() * 1e4), 481173);
    QCOMPARE(qRound(position.longitude() * 1e4), 115167);
    if (qIsNaN(altitude)) {
        QVERIFY(qIsNaN(position.altitude()));
    } else {
        QCOMPARE(position.altitude(), altitude);
    }
    QCOMPARE(positions->gcsPositioningError(), QGeoPositionInfoSource::NoError);
    // RMC's course comes without an accuracy: not the station's heading.
    QVERIFY(qIsNaN(positions->gcsHeading()));
}

void OBKPositionManagerTest::fixClearsError()
{
    OBKPositionManager *positions = OBKPositionManager::instance();
    // A receiver that cannot be opened is an error of the source.
    QSerialPort missing(_dir->filePath(QStringLiteral("no-such-port")));
    positions->setNmeaSourceDevice(&missing);
    QTRY_VERIFY_WITH_TIMEOUT(positions->gcsPositioningError() != QGeoPositionInfoSource::NoError, kWaitMs);

    QSignalSpy fixes(positions, &OBKPositionManager::positionInfoUpdated);
    positions->setNmeaSourceDevice(_port.get());
    send(OBKTest::nmeaSentence("GPRMC,101113.00,A,4807.038,N,01131.000,E,0.0,0.0,060524,,,A"));
    QVERIFY(fixes.wait(kWaitMs) || !fixes.isEmpty());
    QCOMPARE(positions->gcsPositioningError(), QGeoPositionInfoSource::NoError);
}

OBK_REGISTER_TEST(OBKPositionManagerTest);
#include "OBKPositionManagerTest.moc"
