#include "common/OBKTestMain.h"

#include "GPS/NTRIP/NTRIPConnectionStats.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class NTRIPConnectionStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void countsRateAndStaleness();
    void resetAndStop();
};

void NTRIPConnectionStatsTest::countsRateAndStaleness()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    NTRIPConnectionStats stats;
    stats.start();
    QCOMPARE(stats.correctionAgeSec(), -1.0);
    QSignalSpy messages(&stats, &NTRIPConnectionStats::messagesReceivedChanged);
    QSignalSpy stale(&stats, &NTRIPConnectionStats::dataStaleChanged);

    // Nothing yet: never stale, however long.
    clock.advance(10000);
    QVERIFY(!stats.dataStale());

    messages.clear();
    stats.recordMessage(500, 1077);
    stats.recordMessage(100, 1005);
    stats.recordMessage(500, 1077);
    // Counts go out with the tick, once.
    QCOMPARE(messages.count(), 0);
    clock.advance(1000);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(stats.messagesReceived(), 3u);
    QCOMPARE(stats.messageCountsById(), (QVariantList{QVariantList{1005, 1}, QVariantList{1077, 2}}));
    QCOMPARE(stats.bytesReceived(), qulonglong(1100));

    // Quiet for five seconds: stale on the tick; the next message clears it at once.
    clock.advance(3999);
    QVERIFY(!stats.dataStale());
    clock.advance(1001);
    QVERIFY(stats.dataStale());
    stats.recordMessage(100, 1005);
    QVERIFY(!stats.dataStale());
    QCOMPARE(stale.count(), 2);

    stats.reset();
    QCOMPARE(stats.messagesReceived(), 0u);
    QVERIFY(stats.messageCountsById().isEmpty());
    QCOMPARE(stats.correctionAgeSec(), -1.0);
}

void NTRIPConnectionStatsTest::resetAndStop()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    NTRIPConnectionStats stats;
    stats.start();

    // Without a rate, stopping leaves the byte count as it was.
    stats.recordMessage(100, 1005);
    QCOMPARE(stats.dataRateBytesPerSec(), 0.0);
    stats.stop();
    QCOMPARE(stats.bytesReceived(), qulonglong(100));

    // 100 bytes every 100 ms: a rate of about 1000 B/s once the first window has passed.
    stats.start();
    for (int i = 0; i < 11; ++i) {
        clock.advance(100);
        stats.recordMessage(100, 1077);
    }
    QVERIFY2(stats.dataRateBytesPerSec() > 900 && stats.dataRateBytesPerSec() < 1300,
             qPrintable(QString::number(stats.dataRateBytesPerSec())));
    QSignalSpy rate(&stats, &NTRIPConnectionStats::dataRateChanged);
    QSignalSpy bytes(&stats, &NTRIPConnectionStats::bytesReceivedChanged);
    stats.stop();
    QCOMPARE(stats.dataRateBytesPerSec(), 0.0);
    QCOMPARE(stats.bytesReceived(), qulonglong(0));
    QCOMPARE(rate.count(), 1);
    QCOMPARE(bytes.count(), 1);
    QCOMPARE(stats.messagesReceived(), 12u);

    // A reset announces every value, even unchanged ones; the stale flag only when it was set.
    QSignalSpy messages(&stats, &NTRIPConnectionStats::messagesReceivedChanged);
    QSignalSpy age(&stats, &NTRIPConnectionStats::correctionAgeChanged);
    QSignalSpy counts(&stats, &NTRIPConnectionStats::messageCountsByIdChanged);
    QSignalSpy stale(&stats, &NTRIPConnectionStats::dataStaleChanged);
    stats.reset();
    stats.reset();
    for (const QSignalSpy *spy : {&messages, &age, &counts}) {
        QCOMPARE(spy->count(), 2);
    }
    QCOMPARE(rate.count(), 3);
    QCOMPARE(bytes.count(), 3);
    QCOMPARE(stale.count(), 0);
}

OBK_REGISTER_TEST(NTRIPConnectionStatsTest);
#include "NTRIPConnectionStatsTest.moc"
