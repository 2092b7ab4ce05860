/*
 * Runs OBKQVideoSinkController against real obkqvideosink elements and reads the element's
 * properties back to see what the controller did. Binding a QVideoSink puts its pointer on the
 * element, and setActive() switches delivery. Releasing the controller, or destroying the video
 * sink, undoes both until another sink is bound. Frame counts are polled on a clock that the test
 * moves by hand, while the frames come from a short pipeline. Calls from a thread other than the
 * controller's must change nothing and only leave a log line.
 */
#include "VideoManager/VideoReceiver/GStreamer/OBKQVideoSinkController.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QThread>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gst/gst.h>

namespace {

// An upper bound in milliseconds for waits that normally end much sooner; it only runs out when
// something hangs.
constexpr int controllerWaitMs = 60000;

gboolean boolOf(GstElement *element, const char *name)
{
    // Must be a gboolean, which is an int: g_object_get writes through the pointer, and a one-byte
    // bool would be overrun.
    gboolean value = FALSE;
    g_object_get(element, name, &value, nullptr);
    return value;
}

gpointer pointerOf(GstElement *element, const char *name)
{
    gpointer value = nullptr;
    g_object_get(element, name, &value, nullptr);
    return value;
}

// A real sink element, owned by the test.
struct SinkElement
{
    // Works only after initTestCase() has registered the plugin. The floating reference is sunk
    // here, so the destructor's unref releases the test's own reference.
    GstElement *element = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("obkqvideosink", nullptr)));
    ~SinkElement() { gst_object_unref(element); }
};

} // namespace

// The Qt side of the sink element: binding, delivery switch, counts and negotiation.
class OBKQVideoSinkControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bindsAndSwitchesDelivery();
    void negotiationAnnouncedOnChange_data();
    void negotiationAnnouncedOnChange();
    void destroyedVideoSinkDetaches();
    void frameCountPolledEverySecond();
    void otherThreadsRefused();
};

void OBKQVideoSinkControllerTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QVERIFY(gst_plugin_obk_register());
    // Turns on every level of the controller's log category, so the refusals counted in the last
    // test are not filtered out.
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.OBKQVideoSinkController=true"));
}

void OBKQVideoSinkControllerTest::bindsAndSwitchesDelivery()
{
    // Declared before the controller in these tests, so it is destroyed after it and the
    // controller never outlives its element.
    SinkElement sink;
    QVideoSink videoSink;
    OBKQVideoSinkController controller(sink.element, nullptr);
    controller.setVideoSink(&videoSink);
    QCOMPARE(pointerOf(sink.element, "qvideosink"), static_cast<gpointer>(&videoSink));
    QVERIFY(!controller.isReleased());

    controller.setActive(false);
    QVERIFY(!boolOf(sink.element, "active"));
    controller.setActive(true);
    QVERIFY(boolOf(sink.element, "active"));

    // Release does two things at the element: delivery goes off and the video sink pointer is
    // cleared.
    controller.prepareForRelease();
    QVERIFY(controller.isReleased());
    QVERIFY(!boolOf(sink.element, "active"));
    QCOMPARE(pointerOf(sink.element, "qvideosink"), nullptr);
    // A released controller no longer switches the element.
    controller.setActive(true);
    QVERIFY(!boolOf(sink.element, "active"));
}

void OBKQVideoSinkControllerTest::negotiationAnnouncedOnChange_data()
{
    QTest::addColumn<QString>("secondFormat");
    QTest::addColumn<QSize>("secondSize");
    QTest::addColumn<int>("announcements");

    // The first report is always a change, as nothing was negotiated before, so one announcement
    // is the least possible.
    QTest::newRow("same twice") << "NV12" << QSize(1280, 720) << 1;
    QTest::newRow("format changes") << "I420" << QSize(1280, 720) << 2;
    // Width and height change in separate rows, so a comparison that looked at only one of them
    // would fail.
    QTest::newRow("width changes") << "NV12" << QSize(1920, 720) << 2;
    QTest::newRow("height changes") << "NV12" << QSize(1280, 1080) << 2;
}

void OBKQVideoSinkControllerTest::negotiationAnnouncedOnChange()
{
    QFETCH(QString, secondFormat);
    QFETCH(QSize, secondSize);
    QFETCH(int, announcements);

    SinkElement sink;
    QVideoSink videoSink;
    OBKQVideoSinkController controller(sink.element, nullptr);
    controller.setVideoSink(&videoSink);
    QSignalSpy negotiation(&controller, &OBKQVideoSinkController::negotiationChanged);
    controller.updateNegotiation(QStringLiteral("NV12"), QSize(1280, 720));
    controller.updateNegotiation(secondFormat, secondSize);
    QCOMPARE(negotiation.size(), announcements);
    // The getters give the latest values, whether or not the second report was announced.
    QCOMPARE(controller.negotiatedFormat(), secondFormat);
    QCOMPARE(controller.negotiatedResolution(), secondSize);
}

void OBKQVideoSinkControllerTest::destroyedVideoSinkDetaches()
{
    SinkElement sink;
    // Allocated on the heap so that it can be destroyed while the controller is still alive.
    auto *videoSink = new QVideoSink;
    OBKQVideoSinkController controller(sink.element, nullptr);
    controller.setVideoSink(videoSink);
    controller.setActive(true);
    // No event loop runs after this, so the controller must have let go by the time delete
    // returns; otherwise the element would keep a dangling pointer.
    delete videoSink;
    QVERIFY(controller.isReleased());
    QVERIFY(!boolOf(sink.element, "active"));
    QCOMPARE(pointerOf(sink.element, "qvideosink"), nullptr);
    QCOMPARE(controller.frameCount(), 0ULL);

    // Negotiation reports are ignored once released; a live sink binds it again.
    QSignalSpy negotiation(&controller, &OBKQVideoSinkController::negotiationChanged);
    controller.updateNegotiation(QStringLiteral("NV12"), QSize(640, 480));
    QCOMPARE(negotiation.size(), 0);
    // Goes out of scope before the controller, so the test's end takes the same path as the delete
    // above.
    QVideoSink second;
    controller.setVideoSink(&second);
    QVERIFY(!controller.isReleased());
    QCOMPARE(pointerOf(sink.element, "qvideosink"), static_cast<gpointer>(&second));
}

void OBKQVideoSinkControllerTest::frameCountPolledEverySecond()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    // Installed before the controller is made and removed after it is gone, so the polling follows
    // the manual clock throughout.
    OBKClockScope scope(&clock);
    GError *error = nullptr;
    // Exactly 12 buffers, then end of stream. With sync=false the sink does not wait for
    // timestamps, so the run takes no longer than the work itself.
    GstElement *pipeline = gst_parse_launch("videotestsrc num-buffers=12 ! video/x-raw,format=I420,width=64,height=48 ! obkqvideosink name=sink sync=false",
                                            &error);
    QVERIFY2(pipeline, error ? error->message : "parse failed");
    GstElement *element = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    QVideoSink videoSink;
    OBKQVideoSinkController controller(element, nullptr);
    controller.setVideoSink(&videoSink);
    controller.setActive(true);
    QSignalSpy counts(&controller, &OBKQVideoSinkController::frameCountsChanged);

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Errors are awaited as well, or a failing pipeline would sit out the full minute. The result
    // is null on a timeout, which the next check catches first.
    GstMessage *end = gst_bus_timed_pop_filtered(bus, GstClockTime(controllerWaitMs) * GST_MSECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    QVERIFY(end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS);
    gst_message_unref(end);
    gst_object_unref(bus);

    // The count is up to date when asked for directly, but the signal waits for the next poll, so
    // nothing has been announced yet.
    QCOMPARE(controller.frameCount(), 12ULL);
    QCOMPARE(counts.size(), 0);
    // Moves the clock by one polling interval: the 12 new frames give a single announcement, not
    // one for each frame.
    clock.advance(1000);
    QCOMPARE(counts.size(), 1);
    // Nothing new between two polls: nothing announced.
    clock.advance(1000);
    QCOMPARE(counts.size(), 1);

    // An element must be back in the NULL state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(element);
    gst_object_unref(pipeline);
}

void OBKQVideoSinkControllerTest::otherThreadsRefused()
{
    SinkElement sink;
    QVideoSink videoSink;
    OBKQVideoSinkController controller(sink.element, nullptr);
    controller.setVideoSink(&videoSink);
    controller.setActive(true);

    LogLineRecorder log;
    // The lambda captures the test's locals by reference, so the thread has to be waited for
    // before they go out of scope.
    QThread *other = QThread::create([&] {
        controller.setActive(false);
        controller.setVideoSink(nullptr);
        controller.prepareForRelease();
    });
    other->start();
    QVERIFY(other->wait(controllerWaitMs));
    delete other;
    // One line for each of the three refused calls.
    QCOMPARE(log.count(QStringLiteral("called from wrong thread")), 3);
    // Each check answers one refused call: delivery is still on, the video sink is still bound and
    // the controller is not released.
    QVERIFY(boolOf(sink.element, "active"));
    QCOMPARE(pointerOf(sink.element, "qvideosink"), static_cast<gpointer>(&videoSink));
    QVERIFY(!controller.isReleased());
}

OBK_REGISTER_TEST(OBKQVideoSinkControllerTest);
#include "OBKQVideoSinkControllerTest.moc"
