/*
 * Checks how image times and trigger times, taken from clocks with no common zero, are paired.
 * Each data row gives both lists, a tolerance and the expected indices; match() turns the trigger
 * times into GeoTagData and compares the result field by field. The rows rest on one alignment:
 * the last image and the last trigger count as the same moment, and the other times are compared
 * by their distance from it.
 */
#include "AnalyzeView/GeoTag/GeoTagMatcher.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

// Pairing images and triggers on their two unrelated clocks.
class GeoTagMatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void match_data();
    void match();
};

namespace {

// Trigger timestamps; a negative one is unusable (no capture), 9999 one without a valid position.
QList<GeoTagData> triggers(const QList<qint64> &times)
{
    QList<GeoTagData> list;
    for (const qint64 t : times) {
        GeoTagData tag;
        // The absolute value keeps an unusable trigger at its place in time: -111 still lies at
        // 111, so it can serve as the anchor in the "unusable anchor" row.
        tag.timestamp = std::abs(t);
        tag.captureResult = t < 0 ? 0 : 1;
        tag.coordinate = t == 9999 ? QGeoCoordinate() : QGeoCoordinate(1, 2, 3);
        list.append(tag);
    }
    return list;
}

} // namespace

void GeoTagMatcherTest::match_data()
{
    QTest::addColumn<QList<qint64>>("images");
    QTest::addColumn<QList<qint64>>("triggerTimes");
    QTest::addColumn<qint64>("tolerance");
    QTest::addColumn<QList<int>>("imageIndices");
    QTest::addColumn<QList<int>>("triggerIndices");
    QTest::addColumn<QList<int>>("unmatched");
    QTest::addColumn<int>("invalid");
    using L = QList<qint64>;
    using I = QList<int>;
    // Measured back from the last entry, the images lie at 10, 5 and 0 and the triggers at 11, 6
    // and 0; the differences 1, 1 and 0 fit a tolerance of 2.
    QTest::newRow("worked example") << L{1000, 1005, 1010} << L{200, 205, 211} << qint64(2) << I{0, 1, 2} << I{0, 1, 2}
                                    << I{} << 0;
    QTest::newRow("tolerance 0 takes exact only") << L{1000, 1005, 1010} << L{200, 205, 211} << qint64(0) << I{2} << I{2}
                                                  << I{0, 1} << 0;
    // Relative times 6 and 4 around a trigger at 5: the later image (4) wins.
    QTest::newRow("equal distance, later image") << L{1004, 1006, 1010} << L{105, 110} << qint64(1) << I{1, 2} << I{0, 1}
                                                 << I{0} << 0;
    QTest::newRow("same second, higher index") << L{1000, 1000, 1005} << L{100, 105} << qint64(0) << I{1, 2} << I{0, 1}
                                               << I{0} << 0;
    QTest::newRow("unusable triggers counted") << L{1000, 1010} << L{-100, 9999, 110} << qint64(2) << I{1} << I{2} << I{0}
                                               << 2;
    // The last trigger anchors even when it is unusable itself.
    QTest::newRow("unusable anchor") << L{1000, 1010} << L{101, -111} << qint64(0) << I{0} << I{0} << I{1} << 1;
    // Trigger 0 takes image 0. Trigger 1 then takes image 2 at a distance of 5, so nothing is left
    // for trigger 2, although it would fit exactly.
    QTest::newRow("image without time") << L{1000, 0, 1010} << L{100, 105, 110} << qint64(60) << I{0, 2} << I{0, 1} << I{1}
                                       << 0;
    QTest::newRow("last image without time") << L{1000, 1005, 0} << L{100, 105} << qint64(2) << I{} << I{} << I{0, 1, 2}
                                             << 0;
    // The earliest trigger within the tolerance gets the only image, although it is 10 away and
    // the last one is exact. Triggers left over appear in no result list.
    QTest::newRow("surplus triggers") << L{1010} << L{100, 105, 110} << qint64(60) << I{0} << I{0} << I{} << 0;
    QTest::newRow("no images") << L{} << L{100} << qint64(2) << I{} << I{} << I{} << 0;
}

void GeoTagMatcherTest::match()
{
    QFETCH(QList<qint64>, images);
    QFETCH(QList<qint64>, triggerTimes);
    QFETCH(qint64, tolerance);
    const GeoTagMatcher::MatchResult result = GeoTagMatcher::matchImagesToTriggers(images, triggers(triggerTimes), tolerance);
    QTEST(result.imageIndices, "imageIndices");
    QTEST(result.triggerIndices, "triggerIndices");
    QTEST(result.unmatchedImages, "unmatched");
    QTEST(result.invalidTriggerCount, "invalid");
}

OBK_REGISTER_TEST(GeoTagMatcherTest);
#include "GeoTagMatcherTest.moc"
