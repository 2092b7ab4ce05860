/*
 * Checks the text of the GGA position sentence, the degree-and-minute fields inside it, and which
 * coordinates may be reported at all. Two of the tests are driven by tables: a _data method fills
 * named columns and its partner fetches one row per run.
 */
#include "common/OBKTestMain.h"

#include "GPS/NTRIP/NTRIPGgaProvider.h"
#include "GPS/NTRIP/NTRIPNmea.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QTest>

class NTRIPNmeaTest : public QObject
{
    Q_OBJECT

private slots:
    void makeGga_data();
    void makeGga();
    void degreesMinutes_data();
    void degreesMinutes();
    void usableCoordinates();
};

void NTRIPNmeaTest::makeGga_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QGeoCoordinate>("coordinate");
    QTest::addColumn<QByteArray>("sentence");

    // 47.5 degrees gives 47 degrees and 30 minutes, written 4730.0000. Longitude has three degree
    // digits, so 8.25 becomes 00815.0000.
    QTest::newRow("north east") << QTime(12, 34, 56) << QGeoCoordinate(47.5, 8.25, 500)
                                << QByteArray("$GPGGA,123456,4730.0000,N,00815.0000,E,1,12,1.0,500.0,M,0.0,M,,*7E\r\n");
    // The sign goes into the hemisphere letter: 0.8568 * 60 = 51.4080 minutes, S.
    QTest::newRow("south west") << QTime(9, 5, 3) << QGeoCoordinate(-33.8568, -151.2153, 0)
                                << QByteArray("$GPGGA,090503,3351.4080,S,15112.9180,W,1,12,1.0,0.0,M,0.0,M,,*7E\r\n");
}

void NTRIPNmeaTest::makeGga()
{
    QFETCH(QTime, time);
    QFETCH(QGeoCoordinate, coordinate);
    QFETCH(QByteArray, sentence);
    // makeGga() takes no time argument; the sentence's time comes from the clock in scope.
    OBKManualClock clock(0, QDateTime(QDate(2026, 3, 1), time, Qt::UTC));
    OBKClockScope scope(&clock);
    QCOMPARE(NTRIPNmea::makeGga(coordinate, coordinate.altitude()), sentence);
}

void NTRIPNmeaTest::degreesMinutes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("latitude");
    QTest::addColumn<QByteArray>("text");

    // 0.99999999 degrees is 59.9999994 minutes, which rounds to 60.0000 and must carry into the
    // degrees.
    QTest::newRow("carried degree") << 47.99999999 << true << QByteArray("4800.0000");
    QTest::newRow("tiny longitude") << 0.000001 << false << QByteArray("00000.0001");
    QTest::newRow("minutes below ten") << 8.1 << false << QByteArray("00806.0000");
}

void NTRIPNmeaTest::degreesMinutes()
{
    QFETCH(double, value);
    QFETCH(bool, latitude);
    QFETCH(QByteArray, text);
    QCOMPARE(NTRIPNmea::formatDegreesMinutes(value, latitude), text);
}

void NTRIPNmeaTest::usableCoordinates()
{
    // Zero for both means no position; zero latitude alone is a valid place on the equator.
    QVERIFY(!NTRIPGgaProvider::coordinateUsable(0, 0));
    QVERIFY(NTRIPGgaProvider::coordinateUsable(0, 8));
    QVERIFY(!NTRIPGgaProvider::coordinateUsable(91, 8));
    QVERIFY(!NTRIPGgaProvider::coordinateUsable(qQNaN(), 8));
}

OBK_REGISTER_TEST(NTRIPNmeaTest);
#include "NTRIPNmeaTest.moc"
