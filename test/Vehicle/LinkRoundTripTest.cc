#include "common/OBKTestMain.h"

#include "Vehicle/LinkRoundTrip.h"

#include <QtTest/QTest>

// The link's round trip as the waits of the vehicle's exchanges see it: early samples taken while
// the program or the link was far busier do not size the waits of a link that answers fast.
class LinkRoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void timeoutFollowsTheSamples_data();
    void timeoutFollowsTheSamples();
};

void LinkRoundTripTest::timeoutFollowsTheSamples_data()
{
    QTest::addColumn<QList<int>>("samples");
    QTest::addColumn<int>("timeoutMs"); // within [4, 1000]

    // First sample: twice it plus four times half of it.
    QTest::newRow("one sample") << QList<int>{10} << 40;
    // Two slow answers, then one of 3 ms: the estimate starts over from it (2 x 3 + 4 x 1.5),
    // where an eighth at a time it stayed near 200 ms.
    QTest::newRow("fast answer after slow first ones") << QList<int>{48, 52, 3} << 12;
    // A quarter of the estimate or more is the same link: smoothed as ever.
    QTest::newRow("within a quarter") << QList<int>{40, 12} << 161;
    // Once eight samples are in, a fast one is only smoothed in: a link whose round trip varies
    // that much keeps the waits its variation needs.
    QTest::newRow("fast answer after eight") << QList<int>{40, 40, 40, 40, 40, 40, 40, 40, 2} << 116;
}

void LinkRoundTripTest::timeoutFollowsTheSamples()
{
    QFETCH(QList<int>, samples);
    QFETCH(int, timeoutMs);

    LinkRoundTrip roundTrip;
    for (const int sample : samples) {
        roundTrip.addSample(sample);
    }
    QCOMPARE(roundTrip.timeoutMsecs(4, 1000, 1000), timeoutMs);
}

OBK_REGISTER_TEST(LinkRoundTripTest);
#include "LinkRoundTripTest.moc"
