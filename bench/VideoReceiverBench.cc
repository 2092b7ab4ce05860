// End-to-end figures of the GStreamer receiver on the CPU path: 1080p30 H.264 over RTP/UDP on the
// loopback, decoded in software, shown through the program's sink into a QVideoSink.
//
// A child process (this program with --send) encodes frames that carry their send time and index
// as black and white blocks in the picture; the receiver process reads them back when the frame
// reaches QVideoSink::setVideoFrame. For each of the two receive modes (low latency, default
// jitter buffer) it prints: frames delivered against frames sent after the first delivered one
// (the receiver decodes from a key frame on, so that is the first key frame it took),
// the time from start() to the first frame, the latency p50/p95/p99/max, and the process CPU per
// frame. A separate run pushes decoded 1080p frames straight into the sink bin and times each
// push (the sink's own cost per frame). A last part times the first frame of an RTSP stream
// (1080p30 H.264 from the test peer's RTSP server, a fresh server per run), from start() to the
// first frame in the QVideoSink. Run pinned (taskset -c N,M) on a quiet machine.
//
//   bench_VideoReceiver [seconds per mode, default 60] [RTSP runs, default 5]
// With OBK_BENCH_TRACE set it also prints the index, arrival and latency of the first 60 frames,
// and every push into the sink that took over 2 ms.

#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/GstObkVideoSinkBin.h"
#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtNetwork/QUdpSocket>
#include <QtQuick/QQuickItem>

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int fps = 30;
constexpr int blockSize = 32;
constexpr int blocksPerRow = 32;
constexpr int stampBits = 64;

// Index in the top 16 bits, monotonic microseconds (g_get_monotonic_time, shared by both processes) below.
quint64 makeStamp(quint64 index, qint64 nowUs)
{
    return (index << 48) | (quint64(nowUs) & ((quint64(1) << 48) - 1));
}

void drawStamp(guint8 *luma, int stride, quint64 stamp)
{
    for (int bit = 0; bit < stampBits; ++bit) {
        const guint8 value = (stamp >> bit) & 1 ? 235 : 16;
        const int x0 = (bit % blocksPerRow) * blockSize;
        const int y0 = (bit / blocksPerRow) * blockSize;
        for (int y = y0; y < y0 + blockSize; ++y) {
            std::memset(luma + y * stride + x0, value, blockSize);
        }
    }
}

quint64 readStamp(const uchar *luma, int stride)
{
    quint64 stamp = 0;
    for (int bit = 0; bit < stampBits; ++bit) {
        const int x = (bit % blocksPerRow) * blockSize + blockSize / 2;
        const int y = (bit / blocksPerRow) * blockSize + blockSize / 2;
        if (luma[y * stride + x] > 128) {
            stamp |= quint64(1) << bit;
        }
    }
    return stamp;
}

GstBuffer *makeFrame(quint64 index)
{
    const gsize lumaSize = gsize(width) * height;
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, lumaSize * 3 / 2, nullptr);
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_WRITE);
    // A moving gradient keeps the encoder honest about motion.
    for (int y = 0; y < height; ++y) {
        std::memset(map.data + gsize(y) * width, int((y + index * 4) % 200) + 28, width);
    }
    std::memset(map.data + lumaSize, 128, lumaSize / 2);
    drawStamp(map.data, width, makeStamp(index, g_get_monotonic_time()));
    gst_buffer_unmap(buffer, &map);
    GST_BUFFER_PTS(buffer) = index * GST_SECOND / fps;
    GST_BUFFER_DURATION(buffer) = GST_SECOND / fps;
    return buffer;
}

int runSender(quint16 port, int seconds)
{
    gst_init(nullptr, nullptr);
    const QByteArray line = QByteArray("appsrc name=src is-live=true format=time caps=video/x-raw,format=I420,width=")
                            + QByteArray::number(width) + ",height=" + QByteArray::number(height) + ",framerate="
                            + QByteArray::number(fps) + "/1 ! openh264enc complexity=low gop-size=" + QByteArray::number(fps)
                            + " bitrate=4000000 ! h264parse ! rtph264pay name=pay config-interval=1 pt=96 ! udpsink host=127.0.0.1 port="
                            + QByteArray::number(port) + " sync=false";
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(line.constData(), &error);
    if (!pipeline) {
        std::fprintf(stderr, "sender: %s\n", error ? error->message : "parse failed");
        return 1;
    }
    GstElement *source = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // The encoder starts slowly: the first frames leave late. The receiver is told to start once
    // a second of pictures has gone out, so that its figures are its own.
    GstElement *payloader = gst_bin_get_by_name(GST_BIN(pipeline), "pay");
    GstPad *payloaderSink = gst_element_get_static_pad(payloader, "sink");
    static int encoded = 0;
    gst_pad_add_probe(payloaderSink, GST_PAD_PROBE_TYPE_BUFFER, [](GstPad *, GstPadProbeInfo *, gpointer) {
        if (++encoded == fps) {
            std::printf("SENDING\n");
            std::fflush(stdout);
        }
        return GST_PAD_PROBE_OK;
    }, nullptr, nullptr);
    gst_object_unref(payloaderSink);
    gst_object_unref(payloader);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const auto begin = std::chrono::steady_clock::now();
    const quint64 total = quint64(seconds) * fps;
    for (quint64 index = 0; index < total; ++index) {
        std::this_thread::sleep_until(begin + std::chrono::microseconds(index * 1000000 / fps));
        gst_app_src_push_buffer(GST_APP_SRC(source), makeFrame(index));
    }
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    GstBus *bus = gst_element_get_bus(pipeline);
    gst_message_unref(gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(source);
    gst_object_unref(pipeline);
    std::printf("%llu\n", static_cast<unsigned long long>(total));
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

GstElement *makeSinkBin(QVideoSink *target)
{
    GstElement *bin = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("obkvideosinkbin", nullptr)));
    GstElement *inner = gst_obk_video_sink_bin_get_qvideosink(GST_OBK_VIDEO_SINK_BIN(bin));
    g_object_set(inner, "qvideosink", target, nullptr);
    gst_object_unref(inner);
    return bin;
}

void runReceiver(const char *label, bool lowLatency, int seconds)
{
    const quint16 port = freeUdpPort();
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--send"), QString::number(port), QString::number(seconds)});
    sender.waitForStarted();

    QQuickItem item;
    QVideoSink target;
    std::vector<double> latenciesMs;
    latenciesMs.reserve(size_t(seconds) * fps);
    qint64 firstIndex = -1;
    qint64 lastIndex = -1;
    QElapsedTimer sinceStart;
    double firstFrameMs = -1;
    QObject::connect(&target, &QVideoSink::videoFrameChanged, &target, [&](const QVideoFrame &shown) {
        const qint64 nowUs = g_get_monotonic_time();
        QVideoFrame frame = shown;
        if (!frame.map(QVideoFrame::ReadOnly)) {
            return;
        }
        const quint64 stamp = readStamp(frame.bits(0), frame.bytesPerLine(0));
        frame.unmap();
        const qint64 sentUs = qint64(stamp & ((quint64(1) << 48) - 1));
        const qint64 index = qint64(stamp >> 48);
        if (firstFrameMs < 0) {
            firstFrameMs = double(sinceStart.nsecsElapsed()) / 1e6;
            firstIndex = index;
        }
        lastIndex = std::max(lastIndex, index);
        latenciesMs.push_back(double((nowUs & ((qint64(1) << 48) - 1)) - sentUs) / 1000.0);
        if (qEnvironmentVariableIsSet("OBK_BENCH_TRACE") && latenciesMs.size() <= 60) {
            std::printf("  frame %lld at %.0f ms: %.1f ms\n", static_cast<long long>(index), double(sinceStart.nsecsElapsed()) / 1e6, latenciesMs.back());
        }
    });

    GstVideoReceiver receiver;
    receiver.setUri(QStringLiteral("udp://127.0.0.1:%1").arg(port));
    receiver.setLowLatency(lowLatency);
    receiver.setWidget(&item);
    GstElement *sink = makeSinkBin(&target);

    // Wait for the sender's first second of frames to be on the wire, so figures are the receiver's.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && sender.state() != QProcess::NotRunning && !sender.canReadLine()) {
        sender.waitForReadyRead(200);
    }
    sender.readLine();
    const double cpuBefore = cpuSeconds();
    sinceStart.start();
    receiver.start(5);
    receiver.startDecoding(sink);
    if (sender.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&sender, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double cpuUsed = cpuSeconds() - cpuBefore;
    // The last frames are still in the jitter buffer and the decoder as the sender ends: they
    // count as delivered once shown, so they are given time to arrive.
    runEventsFor(500);
    const quint64 received = receiver.sourceFrames();
    receiver.stop();
    const quint64 sent = sender.readAllStandardOutput().trimmed().toULongLong();
    runEventsFor(500);
    gst_object_unref(sink);

    const qint64 expected = firstIndex < 0 ? 0 : qint64(sent) - firstIndex;
    std::printf("%-12s delivered %zu of %lld sent after the first shown (last index %lld of %llu; %llu reached the receiver)\n",
                label, latenciesMs.size(), static_cast<long long>(expected), static_cast<long long>(lastIndex),
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(received));
    std::printf("%-12s first frame %.0f ms after start()\n", label, firstFrameMs);
    std::printf("%-12s send -> setVideoFrame  p50 %.1f ms  p95 %.1f ms  p99 %.1f ms  max %.1f ms\n", label,
                percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.95), percentile(latenciesMs, 0.99),
                percentile(latenciesMs, 1.0));
    std::printf("%-12s process CPU %.2f ms per delivered frame\n", label,
                latenciesMs.empty() ? 0.0 : cpuUsed * 1000.0 / double(latenciesMs.size()));
}

// The RTSP server of the receiver tests' peer, serving 1080p: the port it listens on, or 0.
quint16 startRtspServer(QProcess &server)
{
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QString::fromUtf8(OBK_GST_SENDER), QStringLiteral("rtsp"), QStringLiteral("--size"), QStringLiteral("1920x1080")});
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
        if (server.canReadLine()) {
            const QByteArray line = server.readLine().trimmed();
            if (line.startsWith("READY port=")) {
                return quint16(line.mid(11).toUInt());
            }
        }
        server.waitForReadyRead(200);
    }
    std::fprintf(stderr, "rtsp server did not start: %s\n", server.readAllStandardError().constData());
    return 0;
}

void runRtspFirstFrame(int runs)
{
    std::vector<double> firstMs;
    for (int run = 0; run < runs; ++run) {
        QProcess server;
        const quint16 port = startRtspServer(server);
        if (port == 0) {
            return;
        }
        QQuickItem item;
        QVideoSink target;
        QElapsedTimer sinceStart;
        QEventLoop loop;
        double shownMs = -1;
        QObject::connect(&target, &QVideoSink::videoFrameChanged, &loop, [&] {
            if (shownMs < 0) {
                shownMs = double(sinceStart.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        GstVideoReceiver receiver;
        receiver.setUri(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(port));
        receiver.setLowLatency(true);
        receiver.setWidget(&item);
        GstElement *sink = makeSinkBin(&target);
        sinceStart.start();
        receiver.start(5);
        receiver.startDecoding(sink);
        loop.exec();
        receiver.stop();
        runEventsFor(300);
        gst_object_unref(sink);
        server.kill();
        server.waitForFinished();
        std::printf("%-12s run %d: first frame %.0f ms after start()%s\n", "rtsp", run + 1, shownMs,
                    shownMs < 0 ? " (none within 10 s)" : "");
        if (shownMs >= 0) {
            firstMs.push_back(shownMs);
        }
    }
    std::printf("%-12s first frame over %zu runs: p50 %.0f ms  max %.0f ms\n", "rtsp", firstMs.size(),
                percentile(firstMs, 0.5), percentile(firstMs, 1.0));
}

// The sink's own cost: decoded 1080p I420 frames pushed straight into the bin, each push timed.
void runSinkOnly(int frames)
{
    QVideoSink target;
    int shown = 0;
    QObject::connect(&target, &QVideoSink::videoFrameChanged, &target, [&shown] { ++shown; });
    GstElement *pipeline = gst_pipeline_new("sink-bench");
    GstElement *bin = makeSinkBin(&target);
    gst_bin_add(GST_BIN(pipeline), bin);
    gst_object_unref(bin);
    g_object_set(bin, "sync", FALSE, nullptr);
    GstPad *source = gst_pad_new("src", GST_PAD_SRC);
    GstPad *sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_set_active(source, TRUE);
    gst_pad_link(source, sinkPad);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    gst_pad_push_event(source, gst_event_new_stream_start("bench"));
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT, width, "height",
                                        G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, fps, 1, nullptr);
    gst_pad_push_event(source, gst_event_new_caps(caps));
    gst_caps_unref(caps);
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_pad_push_event(source, gst_event_new_segment(&segment));

    std::vector<double> pushMs;
    for (int index = 0; index < frames; ++index) {
        GstBuffer *buffer = makeFrame(quint64(index));
        QElapsedTimer push;
        push.start();
        gst_pad_push(source, buffer);
        pushMs.push_back(double(push.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_pad_unlink(source, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(source);
    gst_object_unref(pipeline);
    QCoreApplication::processEvents();
    if (qEnvironmentVariableIsSet("OBK_BENCH_TRACE")) {
        for (size_t index = 0; index < pushMs.size(); ++index) {
            if (pushMs[index] > 2.0) {
                std::printf("  sink push %zu: %.2f ms\n", index, pushMs[index]);
            }
        }
    }
    // The first push prerolls the sink and negotiates; it is not the steady cost.
    pushMs.erase(pushMs.begin());
    std::printf("%-12s %d frames 1080p I420 shown %d: per frame p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", "sink only", frames,
                shown, percentile(pushMs, 0.5), percentile(pushMs, 0.99), percentile(pushMs, 1.0));
    // Each of the first frames is copied into memory the process has never touched (every frame
    // is a new one Qt owns, and the allocator has not yet got freed ones to hand back): the page
    // faults of 3 MB cost several milliseconds. Shown apart from the steady cost.
    constexpr size_t warmUp = 4;
    std::printf("%-12s first %zu after negotiation:", "sink only", warmUp);
    for (size_t index = 0; index < warmUp && index < pushMs.size(); ++index) {
        std::printf(" %.2f", pushMs[index]);
    }
    const std::vector<double> steady(pushMs.begin() + std::min(warmUp, pushMs.size()), pushMs.end());
    std::printf(" ms; from then on p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", percentile(steady, 0.5), percentile(steady, 0.99),
                percentile(steady, 1.0));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--send") == 0) {
        return runSender(quint16(std::atoi(argv[2])), std::atoi(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    gst_plugin_obk_register();
    const int seconds = argc >= 2 ? std::max(2, std::atoi(argv[1])) : 60;
    const int rtspRuns = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;

    runSinkOnly(300);
    runReceiver("low latency", true, seconds);
    runReceiver("default", false, seconds);
    runRtspFirstFrame(rtspRuns);
    return 0;
}
