#include "VideoManager/VideoReceiver/GStreamer/GstSourceFactory.h"

#include "FakeGstElements.h"
#include "GstSenderPeer.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtTest/QTest>

#include <atomic>

#include <gst/gst.h>

using GStreamer::SourceFactory::Config;

namespace {

GstElement *childByFactory(GstElement *bin, const char *factory)
{
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    GstElement *found = nullptr;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *f = gst_element_get_factory(element);
        if (f && qstrcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), factory) == 0) {
            found = element;
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

QByteArray stringProperty(gpointer object, const char *name)
{
    gchar *value = nullptr;
    g_object_get(object, name, &value, nullptr);
    const QByteArray result(value ? value : "");
    g_free(value);
    return result;
}

struct Counter
{
    std::atomic<int> buffers{0};
    std::atomic<bool> sawCaps{false};
    QByteArray capsPrefix;
};

GstPadProbeReturn countBuffer(GstPad *pad, GstPadProbeInfo *, gpointer data)
{
    auto *counter = static_cast<Counter *>(data);
    if (GstCaps *caps = gst_pad_get_current_caps(pad)) {
        gchar *text = gst_caps_to_string(caps);
        if (QByteArray(text).startsWith(counter->capsPrefix)) {
            counter->sawCaps = true;
        }
        g_free(text);
        gst_caps_unref(caps);
    }
    ++counter->buffers;
    return GST_PAD_PROBE_OK;
}

void linkToSink(GstElement *, GstPad *pad, gpointer data)
{
    auto *sink = static_cast<GstElement *>(data);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    if (!gst_pad_is_linked(sinkPad)) {
        gst_pad_link(pad, sinkPad);
    }
    gst_object_unref(sinkPad);
}

} // namespace

// The source bin of every URI kind: what it refuses, how it is set up, and that real
// senders on this machine reach its output.
class GstSourceFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void rtspSetUp_data();
    void rtspSetUp();
    void whepSetUp_data();
    void whepSetUp();
    void udpJitterBuffer_data();
    void udpJitterBuffer();
    void streamsArrive_data();
    void streamsArrive();
};

void GstSourceFactoryTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
}

void GstSourceFactoryTest::refusals_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << "Failed because URI is not specified";
    QTest::newRow("file") << "file://x" << "Unsupported URI scheme: \"file\"";
    QTest::newRow("http") << "http://h/x" << "Unsupported URI scheme: \"http\"";
    QTest::newRow("udp without port") << "udp://0.0.0.0" << "Invalid UDP port -1";
    QTest::newRow("udp port 0") << "udp265://0.0.0.0:0" << "Invalid UDP port 0";
    QTest::newRow("tcp without port") << "tcp://127.0.0.1" << "Invalid TCP port -1";
    QTest::newRow("tcp without host") << "tcp://:5600" << "Missing host in TCP URI";
    QTest::newRow("rtsp without host") << "rtsp:///live" << "Invalid RTSP URI:";
    QTest::newRow("token over plain whep") << "whep://secrettoken@h/whep" << "Refusing to send a WHEP token over plain HTTP";
}

void GstSourceFactoryTest::refusals()
{
    QFETCH(QString, uri);
    QFETCH(QString, message);

    LogLineRecorder log;
    QCOMPARE(GStreamer::SourceFactory::create(uri, Config{}), nullptr);
    QVERIFY2(log.contains(message), qPrintable(log.lines().join('\n')));
    QVERIFY(!log.lines().join('\n').contains(QLatin1String("secrettoken")));
}

void GstSourceFactoryTest::whepSetUp_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("endpoint");
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("no WHEP element") << "wheps://viewer:tok3n@cam.example/whep" << QByteArray() << QByteArray();
    QTest::newRow("token from the password") << "wheps://viewer:tok3n@cam.example/whep" << QByteArray("https://cam.example/whep")
                                             << QByteArray("tok3n");
    QTest::newRow("token from the user name") << "wheps://tok3n@cam.example:8443/live/whep"
                                              << QByteArray("https://cam.example:8443/live/whep") << QByteArray("tok3n");
    QTest::newRow("plain whep without token") << "whep://cam.example/whep" << QByteArray("http://cam.example/whep") << QByteArray();
}

void GstSourceFactoryTest::whepSetUp()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, endpoint);
    QFETCH(QByteArray, token);

    LogLineRecorder log;
    if (endpoint.isEmpty()) {
        // Debian's GStreamer has no WHEP source: the builder says so and builds nothing.
        QVERIFY(!gst_element_factory_find("whepclientsrc"));
        QCOMPARE(GStreamer::SourceFactory::create(uri, Config{}), nullptr);
        QVERIFY(log.contains(QStringLiteral("gst_element_factory_make('whepclientsrc') failed")));
        QVERIFY(!log.lines().join('\n').contains(QLatin1String("tok3n")));
        return;
    }
    QVERIFY(FakeGstElements::registerWhepStandIn());
    GstElement *bin = GStreamer::SourceFactory::create(uri, Config{1, 200, true, QStringLiteral("stun://stun.example:3478")});
    QVERIFY(bin);
    gst_object_ref_sink(bin);
    GstElement *source = childByFactory(bin, "whepclientsrc");
    QVERIFY(source);
    GObject *signaller = nullptr;
    g_object_get(source, "signaller", &signaller, nullptr);
    QVERIFY(signaller);
    QCOMPARE(stringProperty(signaller, "whep-endpoint"), endpoint);
    QCOMPARE(stringProperty(signaller, "auth-token"), token);
    QCOMPARE(stringProperty(source, "stun-server"), QByteArray("stun://stun.example:3478"));
    g_object_unref(signaller);
    gst_object_unref(bin);
    QVERIFY(!log.lines().join('\n').contains(QLatin1String("tok3n")));
}

void GstSourceFactoryTest::rtspSetUp_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("protocols");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");

    QTest::newRow("rtsp") << "rtsp://127.0.0.1:8554/live" << 5 << QByteArray() << QByteArray();
    QTest::newRow("rtsps") << "rtsps://cam.local/live" << 5 << QByteArray() << QByteArray();
    QTest::newRow("rtspt") << "RTSPT://cam.local/live" << 4 << QByteArray() << QByteArray();
    QTest::newRow("credentials") << "rtsp://pilot:s%40cret%20pw@cam.local:8554/live" << 5 << QByteArray("pilot")
                                 << QByteArray("s@cret pw");
}

void GstSourceFactoryTest::rtspSetUp()
{
    QFETCH(QString, uri);
    QFETCH(int, protocols);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);

    LogLineRecorder log;
    GstElement *bin = GStreamer::SourceFactory::create(uri, Config{2, 150, true, {}});
    QVERIFY(bin);
    gst_object_ref_sink(bin);
    GstElement *source = gst_bin_get_by_name(GST_BIN(bin), "source");
    QVERIFY(source);
    guint protocolsValue = 0;
    guint latency = 0;
    gboolean dropOnLatency = TRUE;
    g_object_get(source, "protocols", &protocolsValue, "latency", &latency, "drop-on-latency", &dropOnLatency, nullptr);
    QCOMPARE(int(protocolsValue), protocols);
    QCOMPARE(latency, 150u);
    QVERIFY(!dropOnLatency);
    QCOMPARE(stringProperty(source, "user-id"), user);
    QCOMPARE(stringProperty(source, "user-pw"), password);
    const QByteArray location = stringProperty(source, "location");
    QVERIFY2(!location.contains('@'), location.constData());
    QVERIFY(gst_bin_get_by_name(GST_BIN(bin), "parser") != nullptr);
    gst_object_unref(source);
    gst_object_unref(bin);
    QVERIFY(password.isEmpty() || !log.lines().join('\n').contains(QString::fromUtf8(password)));
}

void GstSourceFactoryTest::udpJitterBuffer_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("retransmission");
    QTest::addColumn<bool>("jitterBuffer");

    QTest::newRow("low latency: straight to the parser") << "udp://0.0.0.0:5600" << 0u << false << false;
    QTest::newRow("normal with retransmission") << "udp://0.0.0.0:5600" << 1u << true << true;
    QTest::newRow("keep late packets") << "udp://0.0.0.0:5600" << 2u << false << true;
    QTest::newRow("h265 low latency") << "udp265://0.0.0.0:5600" << 0u << false << false;
    QTest::newRow("h265 normal") << "udp265://0.0.0.0:5600" << 1u << true << true;
}

void GstSourceFactoryTest::udpJitterBuffer()
{
    QFETCH(QString, uri);
    QFETCH(uint, mode);
    QFETCH(bool, retransmission);
    QFETCH(bool, jitterBuffer);

    GstElement *bin = GStreamer::SourceFactory::create(uri, Config{mode, 60, retransmission, {}});
    QVERIFY(bin);
    gst_object_ref_sink(bin);
    GstElement *source = gst_bin_get_by_name(GST_BIN(bin), "source");
    gint port = 0;
    GstCaps *caps = nullptr;
    g_object_get(source, "port", &port, "caps", &caps, nullptr);
    QCOMPARE(port, 5600);
    QVERIFY(caps);
    gchar *capsText = gst_caps_to_string(caps);
    QVERIFY(QByteArray(capsText).contains(uri.startsWith("udp265") ? "H265" : "H264"));
    g_free(capsText);
    gst_caps_unref(caps);
    gst_object_unref(source);

    GstElement *buffer = childByFactory(bin, "rtpjitterbuffer");
    QCOMPARE(buffer != nullptr, jitterBuffer);
    if (buffer) {
        guint latency = 0;
        gboolean drop = FALSE;
        gboolean rtx = FALSE;
        gint rtxDelay = 0;
        g_object_get(buffer, "latency", &latency, "drop-on-latency", &drop, "do-retransmission", &rtx, "rtx-delay", &rtxDelay,
                     nullptr);
        QCOMPARE(latency, 60u);
        QCOMPARE(bool(drop), mode == 1);
        QCOMPARE(bool(rtx), retransmission);
        if (retransmission) {
            QCOMPARE(rtxDelay, 25);
        }
    }
    // H.265 is offered at once on a fixed pad; the others once the parser knows the stream.
    QCOMPARE(GST_ELEMENT(bin)->numsrcpads, uri.startsWith("udp265") ? 1 : 0);
    gst_object_unref(bin);
}

void GstSourceFactoryTest::streamsArrive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("uriPattern");
    QTest::addColumn<QByteArray>("caps");

    QTest::newRow("rtp h264") << "rtp-h264" << "udp://127.0.0.1:%1" << QByteArray("video/x-h264");
    QTest::newRow("rtp h265") << "rtp-h265" << "udp265://127.0.0.1:%1" << QByteArray("video/x-h265");
    QTest::newRow("mpegts udp") << "mpegts-udp" << "mpegts://127.0.0.1:%1" << QByteArray("video/x-h264");
    QTest::newRow("mpegts tcp") << "mpegts-tcp" << "tcp://127.0.0.1:%1" << QByteArray("video/x-h264");
    QTest::newRow("rtsp basic auth") << "rtsp" << "rtsp://pilot:op%40en@127.0.0.1:%1/live" << QByteArray("video/x-h264");
}

void GstSourceFactoryTest::streamsArrive()
{
    QFETCH(QString, kind);
    QFETCH(QString, uriPattern);
    QFETCH(QByteArray, caps);

    GstSenderPeer sender;
    QString error;
    const bool auth = kind == QLatin1String("rtsp");
    QVERIFY2(sender.start(kind, &error, auth ? QStringLiteral("pilot") : QString(), auth ? QStringLiteral("op@en") : QString()),
             qPrintable(error));
    const quint16 port = sender.port();

    GstElement *pipeline = gst_pipeline_new("test");
    GstElement *bin = GStreamer::SourceFactory::create(uriPattern.arg(port), Config{1, 50, true, {}});
    QVERIFY(bin);
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), bin, sink, nullptr);
    Counter counter;
    counter.capsPrefix = caps;
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, countBuffer, &counter, nullptr);
    gst_object_unref(sinkPad);
    if (GST_ELEMENT(bin)->numsrcpads > 0) {
        QVERIFY(gst_element_link(bin, sink));
    } else {
        g_signal_connect(bin, "pad-added", G_CALLBACK(linkToSink), sink);
    }
    QVERIFY(gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
    QTRY_VERIFY_WITH_TIMEOUT(counter.buffers.load() >= 10, 30000);
    QVERIFY(counter.sawCaps.load());
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

OBK_REGISTER_TEST(GstSourceFactoryTest);
#include "GstSourceFactoryTest.moc"
