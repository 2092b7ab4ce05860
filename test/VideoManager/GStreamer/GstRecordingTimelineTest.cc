#include "VideoManager/VideoReceiver/GStreamer/GstRecordingTimeline.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

namespace {

// A frame as the recording's door sees it, in ms: its stream times (-1: none) and its arrival.
struct Frame
{
    qint64 pts;
    qint64 dts;
    qint64 arrival;
};

constexpr qint64 ms = 1000000;

} // namespace

Q_DECLARE_METATYPE(QList<Frame>)

// The times a recording gives its frames: from zero, never missing, never backwards, and the
// stream's own wherever they hold together, real pauses of the sender included.
class GstRecordingTimelineTest : public QObject
{
    Q_OBJECT

private slots:
    void stamps_data();
    void stamps();
    void resetStartsAFile();
};

void GstRecordingTimelineTest::stamps_data()
{
    QTest::addColumn<QList<Frame>>("frames");
    QTest::addColumn<QList<qint64>>("pts");
    QTest::addColumn<QList<qint64>>("dts");
    QTest::addColumn<int>("repairs");

    QTest::newRow("steady stream starts at zero") << QList<Frame>{{5000, -1, 0}, {5033, -1, 33}, {5067, -1, 67}}
                                                  << QList<qint64>{0, 33, 67} << QList<qint64>{0, 33, 67} << 0;
    QTest::newRow("frame without a time is one interval on")
        << QList<Frame>{{5000, -1, 0}, {5040, -1, 40}, {-1, -1, 80}, {5120, -1, 120}} << QList<qint64>{0, 40, 80, 120}
        << QList<qint64>{0, 40, 80, 120} << 1;
    QTest::newRow("clock jumps back")
        << QList<Frame>{{5000, -1, 0}, {5033, -1, 33}, {5066, -1, 66}, {4000, -1, 99}, {4033, -1, 132}}
        << QList<qint64>{0, 33, 66, 99, 132} << QList<qint64>{0, 33, 66, 99, 132} << 1;
    QTest::newRow("clock jumps ahead of the arrivals")
        << QList<Frame>{{5000, -1, 0}, {5033, -1, 33}, {15000, -1, 66}, {15033, -1, 99}}
        << QList<qint64>{0, 33, 66, 99} << QList<qint64>{0, 33, 66, 99} << 1;
    QTest::newRow("a sender's pause stays in the file")
        << QList<Frame>{{5000, -1, 0}, {5033, -1, 33}, {8033, -1, 3033}, {8066, -1, 3066}}
        << QList<qint64>{0, 33, 3033, 3066} << QList<qint64>{0, 33, 3033, 3066} << 0;
    QTest::newRow("frames held up and handed on at once keep their times")
        << QList<Frame>{{5000, -1, 0}, {5033, -1, 800}, {5066, -1, 800}, {5100, -1, 801}}
        << QList<qint64>{0, 33, 66, 100} << QList<qint64>{0, 33, 66, 100} << 0;
    QTest::newRow("repeated time is one interval on")
        << QList<Frame>{{5000, -1, 0}, {5040, -1, 40}, {5040, -1, 80}, {5120, -1, 120}}
        << QList<qint64>{0, 40, 80, 120} << QList<qint64>{0, 40, 80, 120} << 1;
    QTest::newRow("reordered frames keep presentation after decoding")
        << QList<Frame>{{5066, 5000, 0}, {5133, 5033, 33}, {5100, 5066, 66}} << QList<qint64>{66, 133, 100}
        << QList<qint64>{0, 33, 66} << 0;
    QTest::newRow("first frame without a time")
        << QList<Frame>{{-1, -1, 0}, {5033, -1, 33}, {5066, -1, 66}} << QList<qint64>{0, 33, 66}
        << QList<qint64>{0, 33, 66} << 1;
}

void GstRecordingTimelineTest::stamps()
{
    QFETCH(QList<Frame>, frames);
    QFETCH(QList<qint64>, pts);
    QFETCH(QList<qint64>, dts);
    QFETCH(int, repairs);

    GstRecordingTimeline timeline;
    QList<qint64> gotPts;
    QList<qint64> gotDts;
    for (const Frame &frame : std::as_const(frames)) {
        const auto in = [](qint64 time) { return time < 0 ? GstRecordingTimeline::none : time * ms; };
        const GstRecordingTimeline::Times times = timeline.stamp(in(frame.pts), in(frame.dts), frame.arrival * ms);
        gotPts.append(times.pts / ms);
        gotDts.append(times.dts / ms);
    }
    QCOMPARE(gotPts, pts);
    QCOMPARE(gotDts, dts);
    QCOMPARE(timeline.repairs(), repairs);
}

void GstRecordingTimelineTest::resetStartsAFile()
{
    GstRecordingTimeline timeline;
    (void)timeline.stamp(5000 * ms, GstRecordingTimeline::none, 0);
    (void)timeline.stamp(5033 * ms, GstRecordingTimeline::none, 33 * ms);
    QVERIFY(timeline.started());
    timeline.reset();
    QVERIFY(!timeline.started());
    QCOMPARE(timeline.stamp(9000 * ms, GstRecordingTimeline::none, 4000 * ms).pts, 0);
    QCOMPARE(timeline.stamp(9040 * ms, GstRecordingTimeline::none, 4040 * ms).pts, 40 * ms);
}

OBK_REGISTER_TEST(GstRecordingTimelineTest);
#include "GstRecordingTimelineTest.moc"
