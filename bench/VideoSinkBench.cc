// The video sink element's own cost per frame on the CPU path: decoded frames pushed from a
// streaming thread straight into obkqvideosink, which copies each one into a QVideoFrame and
// queues it to a bare QVideoSink on the main thread. Every push is timed on its own, with the
// minor page faults the pushing thread took during it, so the first frames of a negotiation show
// apart from the steady cost.
//
// Each run is a fresh child process (the allocator's state is per process), negotiating 1080p,
// then 720p, then 1080p again. Input buffers come from a buffer pool, as a decoder's do, so their
// memory is not part of the figures.
//
//   bench_VideoSink [frames per negotiation, default 300] [runs per format, default 5]

#include "VideoManager/VideoReceiver/GStreamer/gstobk/gstobkplugin.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

#include <gst/gst.h>
#include <gst/video/gstvideopool.h>
#include <gst/video/video.h>

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

long threadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Shown
{
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;

    void waitFor(int wanted)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return count >= wanted; });
    }
};

struct Negotiation
{
    int width;
    int height;
};

// Pushes frames of each negotiation and prints one line per negotiation. Runs on its own thread,
// as a pipeline's streaming thread would.
void pushAll(GstElement *sink, const char *format, int frames, Shown *shown)
{
    GstPad *source = gst_pad_new("src", GST_PAD_SRC);
    GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_set_active(source, TRUE);
    gst_pad_link(source, sinkPad);
    gst_pad_push_event(source, gst_event_new_stream_start("bench"));

    int delivered = 0;
    GstClockTime pts = 0;
    for (const Negotiation step : {Negotiation{1920, 1080}, Negotiation{1280, 720}, Negotiation{1920, 1080}}) {
        GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT, step.width,
                                            "height", G_TYPE_INT, step.height, "framerate", GST_TYPE_FRACTION, 30, 1, nullptr);
        GstVideoInfo info;
        gst_video_info_from_caps(&info, caps);
        GstBufferPool *pool = gst_video_buffer_pool_new();
        GstStructure *config = gst_buffer_pool_get_config(pool);
        gst_buffer_pool_config_set_params(config, caps, guint(GST_VIDEO_INFO_SIZE(&info)), 4, 4);
        gst_buffer_pool_set_config(pool, config);
        gst_buffer_pool_set_active(pool, TRUE);
        // Touch every pooled buffer once, so their first faults are not in the figures.
        std::vector<GstBuffer *> warm;
        for (int index = 0; index < 4; ++index) {
            GstBuffer *buffer = nullptr;
            gst_buffer_pool_acquire_buffer(pool, &buffer, nullptr);
            gst_buffer_memset(buffer, 0, 0x80, gst_buffer_get_size(buffer));
            warm.push_back(buffer);
        }
        for (GstBuffer *buffer : warm) {
            gst_buffer_unref(buffer);
        }

        QElapsedTimer capsTimer;
        capsTimer.start();
        gst_pad_push_event(source, gst_event_new_caps(caps));
        if (pts == 0) {
            GstSegment segment;
            gst_segment_init(&segment, GST_FORMAT_TIME);
            gst_pad_push_event(source, gst_event_new_segment(&segment));
        }
        const double capsMs = double(capsTimer.nsecsElapsed()) / 1e6;
        gst_caps_unref(caps);

        std::vector<double> pushMs;
        std::vector<long> faults;
        for (int index = 0; index < frames; ++index) {
            GstBuffer *buffer = nullptr;
            gst_buffer_pool_acquire_buffer(pool, &buffer, nullptr);
            GST_BUFFER_PTS(buffer) = pts;
            GST_BUFFER_DURATION(buffer) = GST_SECOND / 30;
            pts += GST_SECOND / 30;
            const long faultsBefore = threadMinorFaults();
            QElapsedTimer push;
            push.start();
            gst_pad_push(source, buffer);
            pushMs.push_back(double(push.nsecsElapsed()) / 1e6);
            faults.push_back(threadMinorFaults() - faultsBefore);
            shown->waitFor(++delivered);
        }
        gst_buffer_pool_set_active(pool, FALSE);
        gst_object_unref(pool);

        std::printf("%s %dx%d: caps %.2f ms; first 5 pushes", format, step.width, step.height, capsMs);
        for (size_t index = 0; index < 5 && index < pushMs.size(); ++index) {
            std::printf(" %.2f", pushMs[index]);
        }
        std::printf(" ms (faults");
        for (size_t index = 0; index < 5 && index < faults.size(); ++index) {
            std::printf(" %ld", faults[index]);
        }
        const std::vector<double> steady(pushMs.begin() + std::min<size_t>(5, pushMs.size()), pushMs.end());
        int slow = 0;
        long slowFaults = 0;
        for (size_t index = 0; index < pushMs.size(); ++index) {
            if (pushMs[index] > 2.0) {
                ++slow;
                slowFaults += faults[index];
            }
        }
        std::printf("); all: p99 %.2f max %.2f ms, %d over 2 ms (%ld faults in them); from the 6th: p50 %.2f p99 %.2f max %.2f ms\n",
                    percentile(pushMs, 0.99), percentile(pushMs, 1.0), slow, slowFaults, percentile(steady, 0.5),
                    percentile(steady, 0.99), percentile(steady, 1.0));
        std::fflush(stdout);
    }
    gst_pad_unlink(source, sinkPad);
    gst_object_unref(sinkPad);
    gst_object_unref(source);
}

int runChild(int argc, char **argv, const char *format, int frames)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    gst_init(nullptr, nullptr);
    gst_plugin_obk_register();

    QVideoSink target;
    Shown shown;
    QObject::connect(&target, &QVideoSink::videoFrameChanged, &target, [&shown] {
        {
            std::lock_guard lock(shown.mutex);
            ++shown.count;
        }
        shown.changed.notify_one();
    });
    GstElement *pipeline = gst_pipeline_new("sink-bench");
    GstElement *sink = gst_element_factory_make("obkqvideosink", nullptr);
    g_object_set(sink, "qvideosink", &target, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    std::thread streaming([&] {
        pushAll(sink, format, frames, &shown);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    streaming.join();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--run") == 0) {
        return runChild(argc, argv, argv[2], std::max(10, std::atoi(argv[3])));
    }
    QCoreApplication app(argc, argv);
    const int frames = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 300;
    const int runs = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 5;
    for (const char *format : {"I420", "NV12"}) {
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--run"), QString::fromLatin1(format), QString::number(frames)});
            child.waitForFinished(-1);
            std::printf("run %d\n%s", run + 1, child.readAllStandardOutput().constData());
            std::fflush(stdout);
        }
    }
    return 0;
}
