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

OBK_REGISTER_TEST(NTRIPConnectionStatsTest);
#include "NTRIPConnectionStatsTest.moc"
