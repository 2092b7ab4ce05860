/*
 * Plays short streams through the program's sink elements and checks what reaches a plain
 * QVideoSink: which pictures, in what format, with which times, and what the elements counted.
 * Launch lines are run by a helper that owns the pipeline and blocks until the end of the stream;
 * tests that need exact times or pictures build the pipeline by hand and hand the same helper the
 * pipeline to release. Counters are read from the inner sink once the stream has ended. The frames
 * themselves come as signals through the event loop of the test's thread, so a test has to wait
 * for them or process events before it looks at them.
 */
#include "VideoManager/VideoReceiver/GStreamer/gstobk/GstObkVideoSinkBin.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include "common/LogLineRecorder.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/GstHwPathTelemetry.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDeadlineTimer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gst/app/gstappsrc.h>
#include <gst/check/gsttestclock.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <array>
#include <atomic>

namespace {

// In milliseconds, for Qt's waits as they stand and for GStreamer's after multiplying by
// GST_MSECOND. It is an upper bound, so a passing test does not spend it.
constexpr int frameWaitMs = 60000;

// The property has to be a 64-bit unsigned one: g_object_get writes through the pointer in the
// property's own type, and a narrower or wider one would not match the variable.
guint64 counter(GstElement *sink, const char *name)
{
    guint64 value = 0;
    g_object_get(sink, name, &value, nullptr);
    return value;
}

// Runs a launch line to its end (it must end in EOS) and returns the element named "sink".
struct Run
{
    // Owned here, whether play() makes it or a test assigns it. It stays null when the line could
    // not be parsed.
    GstElement *pipeline = nullptr;
    // One entry per "obk-caps-info" message, in bus order, such as "I420 320x240". Filled by
    // play(), so it stays empty for pipelines a test builds and watches itself.
    QList<QByteArray> capsInfo;
    // GStreamer wants an element in the NULL state before its last reference goes, and going there
    // stops the streaming threads. Tests declare their Run after the QVideoSink, so the pipeline
    // is gone before the target it draws into.
    ~Run()
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
    }
    // True means that the end of the stream came. A line that does not parse, an error message and
    // a silent bus each give false with the reason in error. The pipeline stays alive afterwards,
    // so that a test can still read the counters.
    bool play(const QByteArray &line, QVideoSink *target, QString *error)
    {
        GError *parseError = nullptr;
        pipeline = gst_parse_launch(line.constData(), &parseError);
        if (!pipeline) {
            *error = QString::fromUtf8(parseError ? parseError->message : "parse failed");
            g_clear_error(&parseError);
            return false;
        }
        GstElement *inner = innerSink();
        // Set before the pipeline starts, so that the first picture already has its target.
        g_object_set(inner, "qvideosink", target, nullptr);
        gst_object_unref(inner);
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus *bus = gst_element_get_bus(pipeline);
        bool ended = false;
        while (!ended) {
            // The wait starts anew for each message: it limits the silence between two messages,
            // not the length of the whole run.
            GstMessage *message = gst_bus_timed_pop(bus, GstClockTime(frameWaitMs) * GST_MSECOND);
            if (!message) {
                *error = QStringLiteral("no end of stream");
                break;
            }
            // A pipeline posts this once its sinks have handled the end of the stream, which comes
            // after the last buffer. The counters are therefore final when play() returns true.
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
                ended = true;
            } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError *err = nullptr;
                gst_message_parse_error(message, &err, nullptr);
                *error = QString::fromUtf8(err->message);
                g_clear_error(&err);
                // The break skips the release at the foot of the loop, so the message is released
                // here.
                gst_message_unref(message);
                break;
            } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && gst_message_has_name(message, "obk-caps-info")) {
                // The structure belongs to the message, so what is needed from it is copied into
                // capsInfo before the message is released.
                const GstStructure *s = gst_message_get_structure(message);
                gint width = 0;
                gint height = 0;
                gst_structure_get_int(s, "width", &width);
                gst_structure_get_int(s, "height", &height);
                capsInfo.append(QByteArray(gst_structure_get_string(s, "format")) + " " + QByteArray::number(width) + "x"
                                + QByteArray::number(height));
            }
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        return ended;
    }
    // The element that has the counters and the "qvideosink" property, whether the line names the
    // bin or the bare sink. The caller gets a reference of its own in both cases and must release
    // it.
    GstElement *innerSink() const
    {
        GstElement *named = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        if (GST_IS_OBK_VIDEO_SINK_BIN(named)) {
            GstElement *inner = gst_obk_video_sink_bin_get_qvideosink(GST_OBK_VIDEO_SINK_BIN(named));
            // Drops the reference that the lookup by name gave; the inner sink is held by its own.
            gst_object_unref(named);
            return inner;
        }
        return named;
    }
};

// One caps negotiation and the frames pushed after it.
struct Negotiated
{
    QSize size;
    QRect crop; // null: no crop meta
    int frames;
};

} // namespace

// Lets a list of these travel through a test data column. It specialises a template of Qt's, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Negotiated)

// The program's own sink elements on real GStreamer pipelines into a bare QVideoSink.
class ObkVideoSinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliversEveryFrame();
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row it added.
    void colourSpaceFromSize_data();
    void colourSpaceFromSize();
    void refusesUnsupportedFormat();
    void inactiveDropsAndCounts();
    void earlierTimestampDropped();
    void latePicturesShownUntilOneIsInTime();
    void framesCarryTheirPicture_data();
    void framesCarryTheirPicture();
    void cpuChainUnlessForced();
    void binChainFromItsProperties_data();
    void binChainFromItsProperties();
};

// Qt Test runs this before the other slots and skips them if it fails. The registration has to
// come first, because the tests make the sinks by factory name.
void ObkVideoSinkTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QVERIFY(gst_plugin_obk_register());
}

void ObkVideoSinkTest::deliversEveryFrame()
{
    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    // The telemetry is one object for the whole process and other tests add to it, so the test
    // compares the growth, not the total.
    const quint64 cpuFramesBefore = GstHwPathTelemetry::instance().path(HwMemoryType::None).frames.load();
    Run run;
    QString error;
    QVERIFY2(run.play("videotestsrc num-buffers=300 ! video/x-raw,width=320,height=240 ! obkvideosinkbin name=sink", &target, &error),
             qPrintable(error));
    GstElement *inner = run.innerSink();
    QCOMPARE(counter(inner, "frames-delivered"), guint64(300));
    QCOMPARE(counter(inner, "frames-dropped"), guint64(0));
    gst_object_unref(inner);
    QCOMPARE(GstHwPathTelemetry::instance().path(HwMemoryType::None).frames.load() - cpuFramesBefore, quint64(300));
    // The counters were complete at the end of the stream, but the signals still have to pass
    // through this thread's event loop.
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 300, frameWaitMs);
    const QVideoFrame last = frames.last().first().value<QVideoFrame>();
    QCOMPARE(last.size(), QSize(320, 240));
    QCOMPARE(run.capsInfo.size(), 1);
    // The caps leave the pixel format open, so only the size is compared. The leading space keeps
    // a width such as 1320 from matching.
    QVERIFY2(run.capsInfo.first().endsWith(" 320x240"), run.capsInfo.first().constData());
}

void ObkVideoSinkTest::colourSpaceFromSize_data()
{
    QTest::addColumn<QByteArray>("caps");
    QTest::addColumn<int>("colorSpace");
    // GStreamer fills in the video range for YUV caps that leave it open.
    QTest::addColumn<int>("range");

    // A colorimetry string gives range, matrix, transfer function and primaries, and 0 leaves a
    // field open. With no matrix named, the expected colour space has to follow from the picture's
    // size: BT601 at 720x576, BT709 at 1280x720.
    QTest::newRow("PAL, no matrix given") << QByteArray("video/x-raw,format=I420,width=720,height=576,colorimetry=(string)0:0:0:0")
                                          << int(QVideoFrameFormat::ColorSpace_BT601) << int(QVideoFrameFormat::ColorRange_Video);
    QTest::newRow("720p, no matrix given") << QByteArray("video/x-raw,format=I420,width=1280,height=720,colorimetry=(string)0:0:0:0")
                                           << int(QVideoFrameFormat::ColorSpace_BT709) << int(QVideoFrameFormat::ColorRange_Video);
    // Range and matrix are both named here. This is the row that expects full range, so a sink
    // that took video range for granted would fail on it.
    QTest::newRow("full range") << QByteArray("video/x-raw,format=I420,width=640,height=480,colorimetry=(string)1:4:0:0")
                                << int(QVideoFrameFormat::ColorSpace_BT601) << int(QVideoFrameFormat::ColorRange_Full);
}

void ObkVideoSinkTest::colourSpaceFromSize()
{
    QFETCH(QByteArray, caps);
    QFETCH(int, colorSpace);
    QFETCH(int, range);

    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    Run run;
    QString error;
    // The bare sink, not the bin: a converter in between could change the very caps under test.
    QVERIFY2(run.play("videotestsrc num-buffers=2 ! " + caps + " ! obkqvideosink name=sink", &target, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 2, frameWaitMs);
    const QVideoFrameFormat format = frames.last().first().value<QVideoFrame>().surfaceFormat();
    QCOMPARE(int(format.colorSpace()), colorSpace);
    QCOMPARE(int(format.colorRange()), range);
}

// play() is also false for a line that does not parse or an element that is missing. The log line
// shows that it was the sink's own caps check that refused the format.
void ObkVideoSinkTest::refusesUnsupportedFormat()
{
    QVideoSink target;
    LogLineRecorder log;
    Run run;
    QString error;
    QVERIFY(!run.play("videotestsrc num-buffers=2 ! video/x-raw,format=I420_12LE,width=64,height=64 ! obkqvideosink name=sink", &target,
                      &error));
    QVERIFY2(log.contains(QStringLiteral("set_caps: unsupported video format I420_12LE")), qPrintable(log.lines().join('\n')));
}

// An inactive sink still takes its buffers, so the stream runs to its end: 20 in, 20 dropped, none
// delivered.
void ObkVideoSinkTest::inactiveDropsAndCounts()
{
    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    Run run;
    QString error;
    QVERIFY2(run.play("videotestsrc num-buffers=20 ! video/x-raw,format=I420,width=64,height=64 ! obkqvideosink name=sink active=false",
                      &target, &error),
             qPrintable(error));
    GstElement *sink = run.innerSink();
    QCOMPARE(counter(sink, "frames-input"), guint64(20));
    QCOMPARE(counter(sink, "frames-dropped"), guint64(20));
    QCOMPARE(counter(sink, "frames-delivered"), guint64(0));
    gst_object_unref(sink);
    // Without this the check for no frames would prove nothing, since a delivery still queued
    // would not have been counted yet.
    QCoreApplication::processEvents();
    QCOMPARE(frames.size(), 0);
}

void ObkVideoSinkTest::earlierTimestampDropped()
{
    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    Run run;
    run.pipeline = gst_pipeline_new(nullptr);
    GstElement *source = gst_element_factory_make("appsrc", nullptr);
    GstElement *sink = gst_element_factory_make("obkqvideosink", "sink");
    GstCaps *caps = gst_caps_from_string("video/x-raw,format=GRAY8,width=16,height=16,framerate=30/1");
    // The time format makes the source's segment one of time, which the buffers' time stamps need
    // to have a meaning.
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    // The bin takes over both elements. The two pointers are borrowed from here on and hold as
    // long as the pipeline does.
    gst_bin_add_many(GST_BIN(run.pipeline), source, sink, nullptr);
    QVERIFY(gst_element_link(source, sink));
    g_object_set(sink, "qvideosink", &target, nullptr);
    // The buffers are made and pushed on the source's own streaming thread, as a live source's
    // are: pushed from here, their time stamps would reach the sink through GLib's queue lock,
    // which the thread checker cannot see.
    struct Feed
    {
        // 100 ms, 200 ms, then back to 150 ms (dropped), 200 ms again (passes), and one without a time.
        std::array<qint64, 5> times{100, 200, 150, 200, -1};
        // Touched on the source's streaming thread alone, so it needs no lock. The flag below it
        // is read by the test's thread as well and is therefore atomic.
        size_t next = 0;
        std::atomic_bool refused{false};
    } feed;
    GstAppSrcCallbacks callbacks{};
    // Called whenever the source wants data, and each call pushes one buffer; the sixth finds the
    // list used up and ends the stream. C callbacks cannot capture, so the feed comes in through
    // the user data pointer.
    callbacks.need_data = [](GstAppSrc *src, guint, gpointer data) {
        auto *const feed = static_cast<Feed *>(data);
        if (feed->next == feed->times.size()) {
            gst_app_src_end_of_stream(src);
            return;
        }
        const qint64 ms = feed->times[feed->next++];
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 16 * 16, nullptr);
        gst_buffer_memset(buffer, 0, 0x80, 16 * 16);
        GST_BUFFER_PTS(buffer) = ms < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(ms) * GST_MSECOND;
        // The push takes the buffer over even when it is refused, so there is nothing to release
        // here.
        if (gst_app_src_push_buffer(src, buffer) != GST_FLOW_OK) {
            feed->refused = true;
        }
    };
    gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, &feed, nullptr);
    gst_element_set_state(run.pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(run.pipeline);
    // Messages of other types are thrown away, so a pipeline error shows up as a null result once
    // the wait is over.
    GstMessage *end = gst_bus_timed_pop_filtered(bus, GstClockTime(frameWaitMs) * GST_MSECOND, GST_MESSAGE_EOS);
    QVERIFY(end);
    gst_message_unref(end);
    gst_object_unref(bus);
    QVERIFY(!feed.refused);
    // 150 ms comes after 200 ms and is dropped. The second 200 ms is equal, not earlier, and
    // passes, as does the buffer without a time: one dropped, four delivered.
    QCOMPARE(counter(sink, "frames-dropped"), guint64(1));
    QCOMPARE(counter(sink, "frames-delivered"), guint64(4));
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), 4, frameWaitMs);
    // Qt counts start times in microseconds, so 200 ms reads 200000. Index 2 is the repeated 200
    // ms, the 150 ms before it having been dropped; a picture without a time reads -1.
    QCOMPARE(frames.at(2).first().value<QVideoFrame>().startTime(), qint64(200000));
    QCOMPARE(frames.at(3).first().value<QVideoFrame>().startTime(), qint64(-1));
}

void ObkVideoSinkTest::latePicturesShownUntilOneIsInTime()
{
    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    Run run;
    run.pipeline = gst_pipeline_new(nullptr);
    // This clock stands still until it is set, so how late a picture is does not depend on the
    // machine's speed.
    GstClock *clock = gst_test_clock_new();
    gst_pipeline_use_clock(GST_PIPELINE(run.pipeline), clock);
    GstElement *source = gst_element_factory_make("appsrc", nullptr);
    GstElement *sink = gst_element_factory_make("obkqvideosink", "sink");
    GstCaps *caps = gst_caps_from_string("video/x-raw,format=GRAY8,width=16,height=16,framerate=25/1");
    g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    // Running time 0 is clock time 0 however early the first picture comes, and a picture is due at
    // its own time stamp.
    gst_element_set_start_time(run.pipeline, GST_CLOCK_TIME_NONE);
    gst_element_set_base_time(run.pipeline, 0);
    g_object_set(sink, "sync", TRUE, "processing-deadline", guint64(0), "qvideosink", &target, nullptr);
    gst_bin_add_many(GST_BIN(run.pipeline), source, sink, nullptr);
    QVERIFY(gst_element_link(source, sink));
    // Each picture is pushed with the clock where the step puts it, on the source's own thread, so
    // the sink meets it at that time (the clock only moves forward).
    struct Step
    {
        // How late a picture is follows from the difference of the two: 500 - 0 = 500 ms, 500 - 40
        // = 460 ms, 600 - 600 = 0, 1000 - 640 = 360 ms and 1000 - 1000 = 0. A new step may not set
        // the clock back.
        qint64 clockMs;
        qint64 ptsMs;
    };
    struct Feed
    {
        GstTestClock *clock = nullptr;
        // Two pictures half a second late, as from a decoder just built: shown. One in time: shown,
        // and from then on the sink's lateness limit holds again: one late by 360 ms is dropped.
        std::array<Step, 5> steps{{{500, 0}, {500, 40}, {600, 600}, {1000, 640}, {1000, 1000}}};
        size_t next = 0;
    } feed;
    feed.clock = GST_TEST_CLOCK(clock);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = [](GstAppSrc *src, guint, gpointer data) {
        auto *const feed = static_cast<Feed *>(data);
        if (feed->next == feed->steps.size()) {
            // The end is rendered at the last picture's end: the clock is moved past it.
            gst_test_clock_set_time(feed->clock, 2 * GST_SECOND);
            gst_app_src_end_of_stream(src);
            return;
        }
        const Step step = feed->steps[feed->next++];
        gst_test_clock_set_time(feed->clock, GstClockTime(step.clockMs) * GST_MSECOND);
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, 16 * 16, nullptr);
        gst_buffer_memset(buffer, 0, 0x80, 16 * 16);
        GST_BUFFER_PTS(buffer) = GstClockTime(step.ptsMs) * GST_MSECOND;
        // One picture at 25 fps. The last one therefore ends at 1040 ms, which the two seconds set
        // at the end of the stream lie beyond.
        GST_BUFFER_DURATION(buffer) = 40 * GST_MSECOND;
        (void) gst_app_src_push_buffer(src, buffer);
    };
    gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, &feed, nullptr);
    gst_element_set_state(run.pipeline, GST_STATE_PLAYING);
    // A wait on the test clock ends only once released here, with the time the step has set.
    GstBus *bus = gst_element_get_bus(run.pipeline);
    GstMessage *end = nullptr;
    const QDeadlineTimer bound(frameWaitMs);
    // The bus is asked without waiting, because this thread must keep releasing clock waits:
    // blocked on the bus, it would leave the sink waiting on the clock and the end would not come.
    // The deadline covers the whole loop.
    while (!(end = gst_bus_pop_filtered(bus, GST_MESSAGE_EOS)) && !bound.hasExpired()) {
        // Waits up to 20 ms for something to be pending on the clock and then looks at the bus
        // again, so the loop neither spins nor misses the end for long.
        if (gst_test_clock_timed_wait_for_multiple_pending_ids(feed.clock, 1, 20, nullptr)) {
            // Null when the clock has not yet reached the time waited for; that wait stays pending
            // and is tried again on a later round. A released one comes with a reference to drop.
            if (GstClockID released = gst_test_clock_process_next_clock_id(feed.clock)) {
                gst_clock_id_unref(released);
            }
        }
    }
    gst_object_unref(bus);
    gst_object_unref(clock);
    QVERIFY(end);
    gst_message_unref(end);
    // Every picture was handed over before the end: their deliveries are already queued here.
    QCoreApplication::processEvents();
    QList<qint64> shown;
    for (const QList<QVariant> &arguments : frames) {
        // From microseconds to the milliseconds that the steps are written in.
        shown << arguments.first().value<QVideoFrame>().startTime() / 1000;
    }
    // The picture of 640 ms is missing. It was less late than the first two, which were shown, so
    // what decides is that the one of 600 ms had been in time before it.
    QCOMPARE(shown, (QList<qint64>{0, 40, 600, 1000}));
}

void ObkVideoSinkTest::framesCarryTheirPicture_data()
{
    QTest::addColumn<QList<Negotiated>>("steps");

    QTest::newRow("one size") << QList<Negotiated>{{QSize(16, 16), {}, 4}};
    // Going back to the first size after another one catches a sink that hands out a picture or a
    // format kept from the earlier stretch.
    QTest::newRow("size changes") << QList<Negotiated>{{QSize(16, 16), {}, 1}, {QSize(32, 8), {}, 3}, {QSize(16, 16), {}, 3}};
    // The crop does not change the frame's size: the frame stays 16x16 and its viewport becomes
    // the 8x6 area at (2, 4).
    QTest::newRow("cropped") << QList<Negotiated>{{QSize(16, 16), QRect(2, 4, 8, 6), 3}};
}

// Every frame holds the picture pushed for it, in the format of its own negotiation and crop:
// the first frames of a negotiation as much as the later ones.
void ObkVideoSinkTest::framesCarryTheirPicture()
{
    QFETCH(QList<Negotiated>, steps);

    QVideoSink target;
    QSignalSpy frames(&target, &QVideoSink::videoFrameChanged);
    Run run;
    run.pipeline = gst_pipeline_new(nullptr);
    GstElement *sink = gst_element_factory_make("obkqvideosink", nullptr);
    gst_bin_add(GST_BIN(run.pipeline), sink);
    g_object_set(sink, "qvideosink", &target, nullptr);
    // Success, not an asynchronous change, means that the sink does not hold up the start until a
    // first picture arrives.
    QCOMPARE(gst_element_set_state(run.pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_SUCCESS);
    GstPad *source = gst_pad_new("src", GST_PAD_SRC);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    // This pad belongs to no element, so no state change activates it, and an inactive pad refuses
    // what is pushed.
    gst_pad_set_active(source, TRUE);
    QCOMPARE(gst_pad_link(source, sinkPad), GST_PAD_LINK_OK);
    gst_pad_push_event(source, gst_event_new_stream_start("pictures"));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    // GStreamer expects stream start, caps and segment in this order before the first buffer. The
    // segment stays in force when later caps change, so it is sent once, after the first caps.
    bool segmentSent = false;

    struct Expected
    {
        QSize size;
        QRect viewport;
        uchar value;
    };
    QList<Expected> expected;
    // Each picture is filled with a grey of its own, so a mixed-up frame shows by its value. The
    // longest row has seven pictures, 0x10 to 0x70; the sixteenth would wrap round to 0.
    uchar value = 0x10;
    for (const Negotiated &step : steps) {
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "GRAY8", "width", G_TYPE_INT, step.size.width(),
                                            "height", G_TYPE_INT, step.size.height(), "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
        QVERIFY(gst_pad_push_event(source, gst_event_new_caps(caps)));
        gst_caps_unref(caps);
        if (!segmentSent) {
            QVERIFY(gst_pad_push_event(source, gst_event_new_segment(&segment)));
            segmentSent = true;
        }
        for (int index = 0; index < step.frames; ++index, value += 0x10) {
            // Right as long as the width is a multiple of 4, as 16 and 32 are: GStreamer pads
            // GRAY8 rows to 4 bytes, and another width would need a larger buffer.
            const gsize bytes = gsize(step.size.width() * step.size.height());
            GstBuffer *buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
            gst_buffer_memset(buffer, 0, value, bytes);
            QRect viewport(QPoint(0, 0), step.size);
            if (!step.crop.isNull()) {
                // The crop has to be attached before the push, which gives the buffer away.
                GstVideoCropMeta *crop = gst_buffer_add_video_crop_meta(buffer);
                crop->x = guint(step.crop.x());
                crop->y = guint(step.crop.y());
                crop->width = guint(step.crop.width());
                crop->height = guint(step.crop.height());
                viewport = step.crop;
            }
            QCOMPARE(gst_pad_push(source, buffer), GST_FLOW_OK);
            expected.append({step.size, viewport, value});
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(frames.size(), expected.size(), frameWaitMs);
    for (qsizetype index = 0; index < expected.size(); ++index) {
        // A copy, because mapping changes the frame and the spy's arguments are constant.
        QVideoFrame frame = frames.at(index).first().value<QVideoFrame>();
        QCOMPARE(frame.size(), expected[index].size);
        QCOMPARE(frame.surfaceFormat().viewport(), expected[index].viewport);
        QVERIFY(frame.map(QVideoFrame::ReadOnly));
        const QByteArray wanted(frame.width(), char(expected[index].value));
        for (int row = 0; row < frame.height(); ++row) {
            // A mapped row can be longer than the picture is wide, so each row is found by the
            // frame's own stride and compared over the width alone. Rows outside the crop are
            // compared too, since the whole buffer was filled.
            const QByteArray line(reinterpret_cast<const char *>(frame.bits(0)) + row * frame.bytesPerLine(0), frame.width());
            QVERIFY2(line == wanted, qPrintable(QStringLiteral("frame %1 row %2: %3").arg(index).arg(row).arg(QLatin1String(line.toHex()))));
        }
        frame.unmap();
    }
    // The source pad was not put into the pipeline, so Run does not release it.
    gst_pad_unlink(source, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(source);
}

void ObkVideoSinkTest::cpuChainUnlessForced()
{
    for (bool forced : {false, true}) {
        // The switch holds for the whole process and has to be set before the bin is made, whose
        // chain is then inspected.
        gst_obk_video_sink_bin_force_gpu_chain(forced);
        GstElement *bin = gst_element_factory_make_full("obkvideosinkbin", "gpu-zerocopy", TRUE, nullptr);
        QVERIFY(bin);
        auto *self = GST_OBK_VIDEO_SINK_BIN(bin);
        QVERIFY(self->qvideosink);
        // Asking for zero copy is not enough to lose the conversion element; forcing the GPU chain
        // is. In neither case do the filter's caps name GLMemory.
        QCOMPARE(self->conversion != nullptr, !forced);
        GstCaps *caps = nullptr;
        g_object_get(self->formatFilter, "caps", &caps, nullptr);
        gchar *text = gst_caps_to_string(caps);
        QVERIFY2(!QByteArray(text).contains("GLMemory"), text);
        g_free(text);
        gst_caps_unref(caps);
        QCOMPARE(gst_element_set_state(bin, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
        gst_element_set_state(bin, GST_STATE_NULL);
        // The factory's reference is floating, as no parent took the bin. It is claimed first and
        // then dropped, which frees the bin.
        gst_object_unref(gst_object_ref_sink(bin));
    }
    // Put back for the tests that follow, which expect a conversion element in the chain.
    gst_obk_video_sink_bin_force_gpu_chain(FALSE);
}

void ObkVideoSinkTest::binChainFromItsProperties_data()
{
    QTest::addColumn<QByteArray>("conversionElement");
    QTest::addColumn<bool>("disablePar");
    QTest::addColumn<QByteArray>("conversionFactory");
    QTest::addColumn<int>("children");
    // The last column counts the bin's direct children: four with the pixel aspect ratio filter,
    // three without it.
    QTest::newRow("defaults") << QByteArray() << false << QByteArray("videoconvert") << 4;
    QTest::newRow("missing conversion element falls back") << QByteArray("obknosuchconvert") << false
                                                           << QByteArray("videoconvert") << 4;
    QTest::newRow("named conversion element") << QByteArray("videoscale") << false << QByteArray("videoscale") << 4;
    QTest::newRow("no PAR filter") << QByteArray() << true << QByteArray("videoconvert") << 3;
}

void ObkVideoSinkTest::binChainFromItsProperties()
{
    QFETCH(QByteArray, conversionElement);
    QFETCH(bool, disablePar);
    QFETCH(QByteArray, conversionFactory);
    QFETCH(int, children);
    // The conversion element is not mentioned at all when the row leaves it empty, so the default
    // is tested with the property unset and not set to an empty name.
    GstElement *bin = conversionElement.isEmpty()
                          ? gst_element_factory_make_full("obkvideosinkbin", "disable-par", gboolean(disablePar), nullptr)
                          : gst_element_factory_make_full("obkvideosinkbin", "conversion-element",
                                                          conversionElement.constData(), "disable-par",
                                                          gboolean(disablePar), nullptr);
    QVERIFY(bin);
    auto *self = GST_OBK_VIDEO_SINK_BIN(bin);
    QVERIFY(self->conversion);
    // The factory is borrowed from the element and is not released. Its name tells which element
    // was really built, also after the fallback.
    QCOMPARE(QByteArray(GST_OBJECT_NAME(gst_element_get_factory(self->conversion))), conversionFactory);
    QCOMPARE(self->parFilter == nullptr, disablePar);
    QCOMPARE(int(GST_BIN_NUMCHILDREN(GST_BIN(bin))), children);

    // "sync" reaches the inner sink, also once the bin runs.
    QCOMPARE(gst_element_set_state(bin, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    // Both values are tried, so at least one of them differs from what the inner sink had before.
    for (const gboolean sync : {gboolean(FALSE), gboolean(TRUE)}) {
        g_object_set(bin, "sync", sync, nullptr);
        // Starts as the opposite of what is expected, so a read that leaves it untouched fails the
        // comparison.
        gboolean inner = !sync;
        g_object_get(self->qvideosink, "sync", &inner, nullptr);
        QCOMPARE(inner, sync);
    }
    gst_element_set_state(bin, GST_STATE_NULL);
    gst_object_unref(gst_object_ref_sink(bin));
}

OBK_REGISTER_TEST(ObkVideoSinkTest);
#include "ObkVideoSinkTest.moc"
