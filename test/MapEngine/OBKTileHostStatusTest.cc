#include "common/OBKTestMain.h"

#include "MapEngine/OBKTileHostStatus.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QUrl>
#include <QtTest/QTest>

// Which failures of a tile host reach the log: the first, then one a minute while it keeps failing,
// with the number that went untold; a tile from the host ends the episode.
class OBKTileHostStatusTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { OBKTileHostStatus::instance().reset(); }
    void oncePerMinute_data();
    void oncePerMinute();
    void hostsAreApart();
    void successEndsTheEpisode();
    void hostsAreBounded();
};

void OBKTileHostStatusTest::oncePerMinute_data()
{
    // Failures at these clock times (ms after the first), and whether each is told, with its untold count.
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<int>>("told"); // -1: not told, else the untold count given with it

    QTest::newRow("a burst: the first only") << QList<qint64>{0, 0, 5, 10000} << QList<int>{0, -1, -1, -1};
    QTest::newRow("just under a minute") << QList<qint64>{0, 1, 59999} << QList<int>{0, -1, -1};
    QTest::newRow("a minute to the millisecond") << QList<qint64>{0, 1, 2, 60000} << QList<int>{0, -1, -1, 2};
    QTest::newRow("a minute counts from the last told")
        << QList<qint64>{0, 60000, 119999, 120000, 120001} << QList<int>{0, 0, -1, 1, -1};
    QTest::newRow("ten seconds of a map panning") << QList<qint64>{0, 500, 1000, 2000, 4000, 8000, 10000}
                                                  << QList<int>{0, -1, -1, -1, -1, -1, -1};
}

void OBKTileHostStatusTest::oncePerMinute()
{
    QFETCH(QList<qint64>, times);
    QFETCH(QList<int>, told);

    OBKManualClock clock(5000000);
    OBKClockScope scope(&clock);
    const QUrl url(QStringLiteral("http://127.0.0.1:9/tiles/3/4/5.png"));
    const qint64 start = clock.msecs();
    for (qsizetype i = 0; i < times.size(); ++i) {
        clock.advance(start + times.at(i) - clock.msecs());
        int untold = -7;
        const bool logged = OBKTileHostStatus::instance().noteFailure(url, untold);
        QVERIFY2(logged == (told.at(i) >= 0), qPrintable(QStringLiteral("failure %1").arg(i)));
        if (logged) {
            QCOMPARE(untold, told.at(i));
        }
    }
}

void OBKTileHostStatusTest::hostsAreApart()
{
    OBKManualClock clock(5000000);
    OBKClockScope scope(&clock);
    OBKTileHostStatus &status = OBKTileHostStatus::instance();
    int untold = 0;
    QVERIFY(status.noteFailure(QUrl(QStringLiteral("http://127.0.0.1:9/1/1/1.png")), untold));
    // Another tile of the same server, its key or token in the query: the same host.
    QVERIFY(!status.noteFailure(QUrl(QStringLiteral("http://127.0.0.1:9/2/2/2.png?key=secret")), untold));
    // Another port, another scheme, another server number: each its own host.
    QVERIFY(status.noteFailure(QUrl(QStringLiteral("http://127.0.0.1:10/1/1/1.png")), untold));
    QVERIFY(status.noteFailure(QUrl(QStringLiteral("https://127.0.0.1:9/1/1/1.png")), untold));
    QVERIFY(status.noteFailure(QUrl(QStringLiteral("https://mt1.tiles.example/1/1/1.png")), untold));
    QVERIFY(status.noteFailure(QUrl(QStringLiteral("https://mt2.tiles.example/1/1/1.png")), untold));
    QCOMPARE(OBKTileHostStatus::hostKey(QUrl(QStringLiteral("https://user:pw@mt2.tiles.example:8443/a/b?key=s"))),
             QStringLiteral("https://mt2.tiles.example:8443"));
}

void OBKTileHostStatusTest::successEndsTheEpisode()
{
    OBKManualClock clock(5000000);
    OBKClockScope scope(&clock);
    OBKTileHostStatus &status = OBKTileHostStatus::instance();
    const QUrl url(QStringLiteral("http://127.0.0.1:9/1/1/1.png"));
    int untold = 0;
    QVERIFY(!status.noteSuccess(url)); // nothing on record: not "back"
    QVERIFY(status.noteFailure(url, untold));
    clock.advance(1000);
    QVERIFY(!status.noteFailure(url, untold));
    QVERIFY(status.noteSuccess(url));
    QVERIFY(!status.noteSuccess(url));
    // Down again a second later: told at once, with nothing untold carried over.
    clock.advance(1000);
    untold = -1;
    QVERIFY(status.noteFailure(url, untold));
    QCOMPARE(untold, 0);
}

void OBKTileHostStatusTest::hostsAreBounded()
{
    OBKManualClock clock(5000000);
    OBKClockScope scope(&clock);
    OBKTileHostStatus &status = OBKTileHostStatus::instance();
    const auto hostUrl = [](int i) { return QUrl(QStringLiteral("http://host%1.example/t.png").arg(i)); };
    int untold = 0;
    for (int i = 0; i < 64; ++i) {
        clock.advance(1);
        QVERIFY(status.noteFailure(hostUrl(i), untold));
    }
    // All 64 remembered: none told again.
    for (int i = 0; i < 64; ++i) {
        QVERIFY(!status.noteFailure(hostUrl(i), untold));
    }
    // The 65th pushes out the one told longest ago (host 0), which is then told again.
    clock.advance(1);
    QVERIFY(status.noteFailure(hostUrl(64), untold));
    QVERIFY(!status.noteFailure(hostUrl(1), untold));
    QVERIFY(status.noteFailure(hostUrl(0), untold));
}

OBK_REGISTER_TEST(OBKTileHostStatusTest);
#include "OBKTileHostStatusTest.moc"
