#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"
#include "VideoManager/VideoReceiver/GStreamer/HwBuffers/GstHwPathTelemetry.h"

#include "FakeGstElements.h"
#include "GstSenderPeer.h"
#include "RecordingProbe.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/QueuedSignalSpy.h"
#include "common/OBKTestMain.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <semaphore>
#include <utility>
#include <vector>

namespace {

constexpr int streamMs = 60000;

QString uriFor(const QString &kind, quint16 port)
{
    static const QHash<QString, QString> patterns{
        {"rtp-h264", "udp://127.0.0.1:%1"},        {"rtp-h265", "udp265://127.0.0.1:%1"},
        {"mpegts-udp", "mpegts://127.0.0.1:%1"},   {"mpegts-tcp", "tcp://127.0.0.1:%1"},
        {"rtsp", "rtsp://pilot:op%40en@127.0.0.1:%1/live"}, {"rtspt", "rtspt://pilot:op%40en@127.0.0.1:%1/live"},
    };
    return patterns.value(kind).arg(port);
}

// Decoded frames end here; any element with a "sink" pad and "sync" will do for the receiver.
GstElement *makeFrameSink()
{
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "async", FALSE, nullptr);
    return GST_ELEMENT(gst_object_ref_sink(sink));
}

// An RTP sender in this process whose first key frame goes out without its PPS, or without any
// of its parameter sets, as when those packets are lost: the receiver then sees slices it cannot
// decode yet, and the parameter sets again in front of every later key frame.
class LostParameterSetSender
{
public:
    ~LostParameterSetSender()
    {
        if (_pipeline) {
            gst_element_set_state(_pipeline, GST_STATE_NULL);
            gst_object_unref(_pipeline);
        }
    }

    bool start(bool h265, bool onlyPps, quint16 port)
    {
        _h265 = h265;
        // VPS, SPS and PPS for H.265; SPS and PPS for H.264.
        _toDrop = onlyPps ? 1 : (h265 ? 3 : 2);
        _onlyPps = onlyPps;
        const QString encoder = h265 ? QStringLiteral("x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! h265parse")
                                     : QStringLiteral("openh264enc gop-size=15 ! h264parse");
        const QString codec = h265 ? QStringLiteral("h265") : QStringLiteral("h264");
        const QString description = QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1"
                                                   " ! videoconvert ! %1 config-interval=-1"
                                                   " ! video/x-%2,stream-format=byte-stream,alignment=nal ! identity name=cut"
                                                   " ! rtp%2pay pt=96 config-interval=0 ! udpsink host=127.0.0.1 port=%3")
                                        .arg(encoder, codec)
                                        .arg(port);
        _pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
        if (!_pipeline) {
            return false;
        }
        GstElement *cut = gst_bin_get_by_name(GST_BIN(_pipeline), "cut");
        GstPad *pad = gst_element_get_static_pad(cut, "src");
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, dropFirstParameterSets, this, nullptr);
        gst_object_unref(pad);
        gst_object_unref(cut);
        return gst_element_set_state(_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    bool dropped() const { return _toDrop.load() == 0; }

private:
    static GstPadProbeReturn dropFirstParameterSets(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<LostParameterSetSender *>(data);
        GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
        guint8 head[5] = {};
        if (self->_toDrop.load() == 0 || gst_buffer_extract(buffer, 0, head, sizeof head) < 4) {
            return GST_PAD_PROBE_OK;
        }
        const guint8 nal = head[2] == 1 ? head[3] : head[4];
        const int type = self->_h265 ? (nal >> 1) & 0x3f : nal & 0x1f;
        const int ppsType = self->_h265 ? 34 : 8;
        const bool parameterSet = self->_h265 ? type >= 32 && type <= 34 : type == 7 || type == 8;
        if (self->_onlyPps ? type != ppsType : !parameterSet) {
            return GST_PAD_PROBE_OK;
        }
        --self->_toDrop;
        return GST_PAD_PROBE_DROP;
    }

    GstElement *_pipeline = nullptr;
    bool _h265 = false;
    bool _onlyPps = true;
    std::atomic<int> _toDrop{0};
};

// An RTP H.264 sender in this process that loses the last packet in front of every key frame, as
// a lossy link does now and then: the receiver's jitter buffer gives up on each one and reports
// it downstream as a gap just before the key frame.
class LossyKeyFrameSender
{
public:
    ~LossyKeyFrameSender()
    {
        if (_pipeline) {
            gst_element_set_state(_pipeline, GST_STATE_NULL);
            gst_object_unref(_pipeline);
        }
    }

    bool start(quint16 port)
    {
        const QString description = QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=30/1"
                                                   " ! videoconvert ! openh264enc gop-size=%1 ! h264parse config-interval=-1"
                                                   " ! rtph264pay name=pay pt=96 config-interval=-1 ! udpsink host=127.0.0.1 port=%2")
                                        .arg(groupFrames)
                                        .arg(port);
        _pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
        GstElement *pay = _pipeline ? gst_bin_get_by_name(GST_BIN(_pipeline), "pay") : nullptr;
        if (!pay) {
            return false;
        }
        // Both probes run on the payloader's one streaming thread, the frame's before its packets'.
        GstPad *frames = gst_element_get_static_pad(pay, "sink");
        gst_pad_add_probe(frames, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *self = static_cast<LossyKeyFrameSender *>(data);
            const bool key = !GST_BUFFER_FLAG_IS_SET(gst_pad_probe_info_get_buffer(info), GST_BUFFER_FLAG_DELTA_UNIT);
            self->_sinceKey = key ? 0 : self->_sinceKey + 1;
            return GST_PAD_PROBE_OK;
        }, this, nullptr);
        gst_object_unref(frames);
        GstPad *packets = gst_element_get_static_pad(pay, "src");
        gst_pad_add_probe(packets, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *self = static_cast<LossyKeyFrameSender *>(data);
            if (self->_sinceKey != groupFrames - 1) {
                return GST_PAD_PROBE_OK;
            }
            // The marker bit of the RTP header: the frame's last packet.
            guint8 header[2] = {};
            if (gst_buffer_extract(gst_pad_probe_info_get_buffer(info), 0, header, sizeof header) < sizeof header || !(header[1] & 0x80)) {
                return GST_PAD_PROBE_OK;
            }
            ++self->_lost;
            return GST_PAD_PROBE_DROP;
        }, this, nullptr);
        gst_object_unref(packets);
        gst_object_unref(pay);
        return gst_element_set_state(_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    int lost() const { return _lost.load(); }

private:
    static constexpr int groupFrames = 15;
    GstElement *_pipeline = nullptr;
    int _sinceKey = 0;
    std::atomic<int> _lost{0};
};

// Counts in `count` the buffers that reach `sink`, a frame sink.
void countShown(GstElement *sink, std::atomic<int> *count)
{
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *, GstPad *, gpointer shown) {
                         ++*static_cast<std::atomic<int> *>(shown);
                     }),
                     count);
}

// The element that `factory` made inside `bin`, at any depth, with a reference; null without one.
GstElement *elementMadeBy(GstElement *bin, const QString &factory)
{
    GstElement *found = nullptr;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *made = gst_element_get_factory(element);
        if (made && factory == QLatin1String(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(made)))) {
            found = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// On the heap: the thread checker does not see GLib's locks, so a receiver built at the stack
// address of one from an earlier case looks raced by the pool threads that served that one.
std::unique_ptr<GstVideoReceiver> makeReceiver()
{
    return std::make_unique<GstVideoReceiver>();
}

// The recording cases' set-up: a managed receiver decoding into a frame sink, a folder for its
// files, and the spies the cases read. Its stream comes from the test stream's sender, which it
// starts, or from a sender of the case's own on a port it listens on.
struct RecordingReceiver
{
    explicit RecordingReceiver(QQuickItem *widget)
    {
        receiver.setLifecycleManaged(true);
        receiver.setWidget(widget);
    }
    ~RecordingReceiver() { gst_object_unref(sink); }
    RecordingReceiver(const RecordingReceiver &) = delete;
    RecordingReceiver &operator=(const RecordingReceiver &) = delete;

    // Starts with the given stream time-out, decodes, and records to `path` until past the first
    // fragment, however slow the machine. False if any of it does not happen.
    bool recordPastFirstFragment(unsigned timeoutSecs, const QString &path, VideoReceiver::FILE_FORMAT format)
    {
        receiver.start(timeoutSecs);
        receiver.startDecoding(sink);
        if (!decoding.waitFor(1, streamMs)) {
            return false;
        }
        receiver.startRecording(path, format);
        if (!recordingStarted.waitFor(1, streamMs)) {
            return false;
        }
        const quint64 framesAtStart = receiver.sourceFrames();
        return QTest::qWaitFor([this, framesAtStart] { return receiver.sourceFrames() > framesAtStart + 60; }, streamMs);
    }

    // The element made by `factory` in the running pipeline (a reference), or null.
    GstElement *elementMadeBy(const QString &factory) const
    {
        GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(sink)));
        if (!pipeline) {
            return nullptr;
        }
        GstElement *element = ::elementMadeBy(pipeline, factory);
        gst_object_unref(pipeline);
        return element;
    }

    // False, with the reason in `senderError`, when the sender did not start.
    bool startSender()
    {
        if (!sender.start(QStringLiteral("rtp-h264"), &senderError)) {
            return false;
        }
        listenOn(sender.port());
        return true;
    }

    void listenOn(quint16 port) { receiver.setUri(uriFor(QStringLiteral("rtp-h264"), port)); }

    QString filePath(const QString &name) const { return dir.filePath(name); }

    GstSenderPeer sender;
    QString senderError;
    const QTemporaryDir dir;
    const std::unique_ptr<GstVideoReceiver> owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    QueuedSignalSpy decoding{&receiver, &VideoReceiver::decodingChanged};
    QueuedSignalSpy recordingStarted{&receiver, &VideoReceiver::recordingStarted};
    QueuedSignalSpy recordingChanged{&receiver, &VideoReceiver::recordingChanged};
    QueuedSignalSpy stopRecording{&receiver, &VideoReceiver::onStopRecordingComplete};
    QueuedSignalSpy stopped{&receiver, &VideoReceiver::onStopComplete};
    GstElement *const sink = makeFrameSink();
};

// Holds the streaming thread that carries the recording into its branch, at the branch's parser,
// as a muxer or a disk that no longer drains would.
// Hands a pad probe's buffer on without its time stamps, in a copy made here: the buffer itself
// came from another thread through GStreamer's queue, whose lock the thread checker cannot see.
void stripTimeStamps(GstPadProbeInfo *info)
{
    GstBuffer *original = gst_pad_probe_info_get_buffer(info);
    GstBuffer *buffer = gst_buffer_copy(original);
    gst_buffer_unref(original);
    GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
}

class BranchHold
{
public:
    // Installs the hold on the running branch and waits until a thread is held in it.
    bool holdThreadOf(const RecordingReceiver &run)
    {
        GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(run.sink)));
        GstElement *branch = pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), "sinkbin") : nullptr;
        if (pipeline) {
            gst_object_unref(pipeline);
        }
        GstElement *parser = branch ? elementMadeBy(branch, QStringLiteral("h264parse")) : nullptr;
        if (branch) {
            gst_object_unref(branch);
        }
        if (!parser) {
            return false;
        }
        // Kept for the process's life: the held thread may wake after the case has returned. The
        // probe gets the plain pointer and reads the state only under its mutex (a pointer object
        // written here and read there would pass through GLib's lock, which the thread checker
        // cannot see).
        static std::vector<std::shared_ptr<State>> kept;
        State *state = kept.emplace_back(_state).get();
        GstPad *parserIn = gst_element_get_static_pad(parser, "sink");
        gst_object_unref(parser);
        gst_pad_add_probe(
            parserIn, GST_PAD_PROBE_TYPE_BUFFER,
            +[](GstPad *, GstPadProbeInfo *, gpointer data) {
                State &held = *static_cast<State *>(data);
                std::unique_lock<std::mutex> locker(held.mutex);
                if (!held.free) {
                    held.holding = true;
                    held.released.wait(locker, [&held] { return held.free; });
                }
                return GST_PAD_PROBE_OK;
            },
            state, nullptr);
        gst_object_unref(parserIn);
        return QTest::qWaitFor(
            [state] {
                const std::lock_guard<std::mutex> locker(state->mutex);
                return state->holding;
            },
            streamMs);
    }

    void free()
    {
        const std::lock_guard<std::mutex> locker(_state->mutex);
        _state->free = true;
        _state->released.notify_all();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable released;
        bool holding = false;
        bool free = false;
    };
    const std::shared_ptr<State> _state = std::make_shared<State>();
};

// A receiver on a free local UDP port, for a sender in this process, on the manual clock, with a
// frame sink to decode into.
struct LocalStream
{
    LocalStream(const QString &scheme, QQuickItem *widget)
        : receiver(makeReceiver())
    {
        receiver->setUri(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port));
        receiver->setWidget(widget);
    }
    ~LocalStream()
    {
        _stopSender();
        gst_object_unref(sink);
    }
    LocalStream(const LocalStream &) = delete;
    LocalStream &operator=(const LocalStream &) = delete;

    // Plays a sender pipeline to this stream's port (its "%1"); it stops with the stream. Null when
    // it cannot be made or played.
    GstElement *send(const QString &description)
    {
        _sender = gst_parse_launch(description.arg(port).toUtf8().constData(), nullptr);
        if (_sender && gst_element_set_state(_sender, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            _stopSender();
        }
        return _sender;
    }

    OBKManualClock clock{0, QDateTime::currentDateTimeUtc()};
    OBKClockScope scope{&clock};
    // Held for the stream's whole life: no other process can take it before the receiver binds it.
    const OBKTest::HeldUdpPort heldPort;
    const quint16 port = heldPort.port();
    const std::unique_ptr<GstVideoReceiver> receiver;
    GstElement *const sink = makeFrameSink();

private:
    void _stopSender()
    {
        if (_sender) {
            gst_element_set_state(_sender, GST_STATE_NULL);
            gst_object_unref(_sender);
            _sender = nullptr;
        }
    }

    GstElement *_sender = nullptr;
};

} // namespace

// The receiver against real senders on this machine: every kind of stream plays,
// records without re-encoding, stops cleanly, and recovers or reports a stall.
class GstVideoReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void statusesWithoutStream();
    void stopReportsHardwarePaths();
    void qosStatisticsAnnouncedByWatchdog();
    void everyKindPlays_data();
    void everyKindPlays();
    void slowDecoderStillShowsPictures();
    void decoderBehindNeverCutsTheRecording();
    void decoderNeverFedAfterADrop_data();
    void decoderNeverFedAfterADrop();
    void firstPictureFromFirstKeyFrame_data();
    void firstPictureFromFirstKeyFrame();
    void decodesAfterLostParameterSet_data();
    void decodesAfterLostParameterSet();
    void sizeFollowsTheStream();
    void records_data();
    void records();
    void stopFinalisesRecording_data();
    void stopFinalisesRecording();
    void deletingRecordingReceiverIsSafe();
    void recordingKeptWhenMuxerFails_data();
    void recordingKeptWhenMuxerFails();
    void recordingLeavesOutUntimedFrame();
    void recordingKeepsItsPaceWhenTimesJump_data();
    void recordingKeepsItsPaceWhenTimesJump();
    void recordsThroughLostPackets();
    void recordingKeptWhenKilled_data();
    void recordingKeptWhenKilled();
    void stuckRecordingStopIsBounded();
    void stuckRecordingNeverHoldsThePicture();
    void slowRecordingBranchCatchesUp();
    void stallStopsOrReconnects_data();
    void stallStopsOrReconnects();
    void authStreamKeepsPasswordOut();
    void pipelineErrorStopsAndReports_data();
    void pipelineErrorStopsAndReports();
    void errorsOfOneLossStopOnce();
    void reconnectDelays_data();
    void reconnectDelays();

private:
    // Runs everything posted to the worker so far (tasks run in posting order).
    static bool drainWorker(GstVideoReceiver &receiver);
    QQuickItem _item;
};

void GstVideoReceiverTest::initTestCase()
{
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QLoggingCategory::setFilterRules(QStringLiteral("Video.GStreamer.GstVideoReceiver=true"));
}

bool GstVideoReceiverTest::drainWorker(GstVideoReceiver &receiver)
{
    QueuedSignalSpy done(&receiver, &VideoReceiver::onTakeScreenshotComplete);
    receiver.takeScreenshot(QString());
    return done.waitFor(1, streamMs);
}

void GstVideoReceiverTest::statusesWithoutStream()
{
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy recording(&receiver, &VideoReceiver::onStartRecordingComplete);
    QueuedSignalSpy stopRecording(&receiver, &VideoReceiver::onStopRecordingComplete);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::onStopDecodingComplete);
    QueuedSignalSpy screenshot(&receiver, &VideoReceiver::onTakeScreenshotComplete);

    receiver.start(1);
    QVERIFY(started.waitFor(1, streamMs));
    QCOMPARE(started.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_URL);

    receiver.setUri(QStringLiteral("file://x"));
    receiver.start(1);
    QVERIFY(started.waitFor(2, streamMs));
    QCOMPARE(started.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);

    receiver.startRecording(QStringLiteral("/tmp/none.mkv"), VideoReceiver::FILE_FORMAT_MKV);
    receiver.stopRecording();
    receiver.stopDecoding();
    receiver.takeScreenshot(QStringLiteral("/tmp/none.jpg"));
    QVERIFY(screenshot.waitFor(1, streamMs));
    QCOMPARE(recording.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_STATE);
    QCOMPARE(stopRecording.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_STATE);
    QCOMPARE(decoding.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_STATE);
    QCOMPARE(screenshot.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_NOT_IMPLEMENTED);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/none.jpg")));
}

// Hardware frames counted during a run are reported once at stop, then start again from zero.
void GstVideoReceiverTest::stopReportsHardwarePaths()
{
    GstHwPathTelemetry &telemetry = GstHwPathTelemetry::instance();
    HwBuffers::statsSummary(true);
    telemetry.takeStopReportFields();
    telemetry.path(HwMemoryType::GL).frames += 3;
    telemetry.path(HwMemoryType::GL).mapFailures += 1;
    telemetry.countFallback(HwMemoryType::GL, HwFallbackReason::MapFailed);

    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(QStringLiteral("rtsp://pilot:secret@127.0.0.1:1/live"));
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    LogLineRecorder log;
    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
    const QStringList infos = log.linesAtLeast(QtInfoMsg).filter(QStringLiteral("HW path stats"));
    QCOMPARE(infos.size(), 1);
    QVERIFY2(infos.first().endsWith(QStringLiteral(" GL:3 GL-failures:1 D3D11:0 D3D11-failures:0 D3D12:0 D3D12-failures:0"
                                                   " GL-reuse:0 GL-wait[gpu/cpu]:0/0 GL-fallback[map-failed=1]")),
             qPrintable(infos.first()));
    QVERIFY2(!infos.first().contains(QStringLiteral("secret")), qPrintable(infos.first()));
    QCOMPARE(HwBuffers::statsSummary(false).total, 0ull);

    receiver.stop();
    QVERIFY(stopped.waitFor(2, streamMs));
    QCOMPARE(log.count(QStringLiteral("HW path stats")), 1);
}

// QoS from the pipeline is stored at once but announced only by the next watchdog tick, once.
void GstVideoReceiverTest::qosStatisticsAnnouncedByWatchdog()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));

    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtp-h264"), sender.port()));
    receiver.setWidget(&_item);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy stats(&receiver, &GstVideoReceiver::decoderStatsChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    GstElement *sink = makeFrameSink();
    receiver.start(30);
    receiver.startDecoding(sink);
    QVERIFY(decoding.waitFor(1, streamMs));
    // The decoder's name was announced when decodebin3 chose it, before the first frame.
    QVERIFY(!receiver.decoderName().isEmpty());
    const qsizetype announced = stats.size();
    QCOMPARE(receiver.qosProportion(), 1.0);
    QCOMPARE(receiver.qosQuality(), 1000000);

    GstMessage *qos = gst_message_new_qos(GST_OBJECT(sink), FALSE, 0, 0, 0, GST_SECOND / 30);
    gst_message_set_qos_values(qos, -5000, 0.5, 800000);
    gst_message_set_qos_stats(qos, GST_FORMAT_BUFFERS, 120, 3);
    QVERIFY(gst_element_post_message(sink, qos));
    QCOMPARE(receiver.processedFrames(), 120ull);
    QCOMPARE(receiver.droppedFrames(), 3ull);
    QCOMPARE(receiver.currentJitterNs(), -5000ll);
    QCOMPARE(receiver.qosProportion(), 0.5);
    QCOMPARE(receiver.qosQuality(), 800000);
    QCOMPARE(stats.size(), announced);

    for (int tick = 1; tick <= 2; ++tick) {
        QTRY_VERIFY_WITH_TIMEOUT(clock.pendingTimers() > 0, streamMs);
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
        QCOMPARE(stats.size(), announced + 1);
    }
    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
    gst_object_unref(sink);
}

void GstVideoReceiverTest::everyKindPlays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("lowLatency");

    QTest::newRow("rtp h264") << "rtp-h264" << "rtp-h264" << false;
    QTest::newRow("rtp h264 low latency") << "rtp-h264" << "rtp-h264" << true;
    QTest::newRow("rtp h265") << "rtp-h265" << "rtp-h265" << false;
    QTest::newRow("mpegts udp") << "mpegts-udp" << "mpegts-udp" << false;
    QTest::newRow("mpegts tcp") << "mpegts-tcp" << "mpegts-tcp" << false;
    QTest::newRow("rtsp basic auth") << "rtsp" << "rtsp" << false;
    QTest::newRow("rtsp over tcp") << "rtsp" << "rtspt" << true;
}

void GstVideoReceiverTest::everyKindPlays()
{
    QFETCH(QString, kind);
    QFETCH(QString, scheme);
    QFETCH(bool, lowLatency);

    // The receiver's watchdog runs on this clock, which never moves here. On the system clock, a
    // busy machine or a sanitizer holding the frames back past the 5 s time-out makes the receiver
    // stop and reconnect (decoding stops and starts again), which is not what this case is about.
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    GstSenderPeer sender;
    QString error;
    const bool auth = kind == QLatin1String("rtsp");
    QVERIFY2(sender.start(kind, &error, auth ? QStringLiteral("pilot") : QString(), auth ? QStringLiteral("op@en") : QString()),
             qPrintable(error));

    LogLineRecorder log;
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(scheme, sender.port()));
    receiver.setLowLatency(lowLatency);
    receiver.setWidget(&_item);
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy size(&receiver, &VideoReceiver::videoSizeChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);

    GstElement *sink = makeFrameSink();
    // Decoding asked for before the stream begins: accepted now, live with the first frame.
    receiver.start(5);
    receiver.startDecoding(sink);
    QVERIFY(started.waitFor(1, streamMs));
    QCOMPARE(started.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QTRY_VERIFY_WITH_TIMEOUT(decoding.size() == 1, streamMs);
    QVERIFY(decoding.first().first().toBool());
    QCOMPARE(streaming.first().first().toBool(), true);
    // The size is reset (-1 x -1) as decoding starts and known once the first frame is decoded.
    QTRY_VERIFY_WITH_TIMEOUT(!size.isEmpty() && size.last().first().toSize() == QSize(320, 240), streamMs);

    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
    QCOMPARE(decoding.last().first().toBool(), false);
    QCOMPARE(streaming.last().first().toBool(), false);
    gst_object_unref(sink);
    QVERIFY2(!log.lines().join('\n').contains(QLatin1String("op@en")), "the password reached a log line");
    QVERIFY(!log.lines().join('\n').contains(QLatin1String("op%40en")));
}

// A decoder slower than the stream (it takes 50 ms a frame, the stream brings one every 33 ms)
// still shows pictures: it starts from each key frame and is given the delta frames that follow,
// until frames have to be dropped in front of it.
void GstVideoReceiverTest::slowDecoderStillShowsPictures()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    QVERIFY(FakeGstElements::registerSlowH264Decoder(50000, GST_RANK_PRIMARY + 100));
    const auto rankBack = qScopeGuard([] { FakeGstElements::registerSlowH264Decoder(0, GST_RANK_NONE); });
    const int madeBefore = FakeGstElements::slowH264DecodersMade();
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));

    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtp-h264"), sender.port()));
    receiver.setLowLatency(true);
    receiver.setWidget(&_item);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    GstElement *sink = makeFrameSink();
    std::atomic<int> shown{0};
    countShown(sink, &shown);
    receiver.start(5);
    receiver.startDecoding(sink);
    QVERIFY(decoding.waitFor(1, streamMs));
    QVERIFY(FakeGstElements::slowH264DecodersMade() > madeBefore);
    QTRY_VERIFY_WITH_TIMEOUT(shown.load() >= 10, streamMs);
    // The sender makes a key frame every 15 frames: from key frames alone these 10 pictures
    // would have taken 150 frames of the source.
    const quint64 sourceFrames = receiver.sourceFrames();
    QVERIFY2(sourceFrames < 150, qPrintable(QString::number(sourceFrames)));

    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
    gst_object_unref(sink);
}

// The decoder falls seconds behind a source that goes on sending (a starved machine): frames are
// dropped in front of it and it says so once, but the stream is not taken for lost, so the
// recording goes on in its one file.
void GstVideoReceiverTest::decoderBehindNeverCutsTheRecording()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    QVERIFY(FakeGstElements::registerSlowH264Decoder(0, GST_RANK_PRIMARY + 100));
    const auto rankBack = qScopeGuard([] { FakeGstElements::registerSlowH264Decoder(0, GST_RANK_NONE); });
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    GstVideoReceiver &receiver = run.receiver;
    QueuedSignalSpy timedOut(&receiver, &VideoReceiver::timeout);
    QueuedSignalSpy fellBehind(&receiver, &VideoReceiver::decoderFellBehind);
    const QString path = run.filePath(QStringLiteral("behind.mp4"));
    QVERIFY(run.recordPastFirstFragment(1, path, VideoReceiver::FILE_FORMAT_MP4));
    GstElement *delay = run.elementMadeBy(QStringLiteral("identity"));
    QVERIFY(delay);
    const auto delayOff = qScopeGuard([delay] {
        g_object_set(delay, "sleep-time", 0u, nullptr);
        gst_object_unref(delay);
    });
    LogLineRecorder log;
    // Five seconds a picture: none comes while the program's clock runs eight seconds on, each
    // of them with frames from the source.
    g_object_set(delay, "sleep-time", 5000000u, nullptr);
    for (int second = 0; second < 8; ++second) {
        const quint64 frames = receiver.sourceFrames();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > frames + 3, streamMs);
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QCOMPARE(log.count(QStringLiteral("Video decoder falls behind")), 1);
    QVERIFY(fellBehind.waitFor(1, streamMs));
    QVERIFY2(timedOut.isEmpty() && run.stopped.isEmpty(), qPrintable(log.lines().join('\n')));
    QVERIFY(receiver.recording());
    QCOMPARE(run.recordingChanged.size(), 1);

    g_object_set(delay, "sleep-time", 0u, nullptr);
    receiver.stopRecording();
    QVERIFY(run.stopRecording.waitFor(1, streamMs));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QCOMPARE(QDir(run.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("behind.mp4")});
    const Probe probe = probeFile(path);
    QVERIFY2(probe.frames >= 90 && probe.firstIsKey, qPrintable(QString::number(probe.frames)));
    receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

void GstVideoReceiverTest::decoderNeverFedAfterADrop_data()
{
    QTest::addColumn<bool>("h265");
    QTest::newRow("h264 4:4:4 10-bit") << false;
    QTest::newRow("h265 4:4:4 12-bit") << true;
}

// 4:4:4 video at 10 or 12 bits takes a decoder to the edge of its pace; here it is held back past
// the stream's. The queue in front of it drops frames, yet the decoder is never given a delta frame
// whose predecessor it did not get: from such a frame it makes grey smears until the next key
// frame, while a recording of the same stream is clean. It still shows pictures.
void GstVideoReceiverTest::decoderNeverFedAfterADrop()
{
    QFETCH(bool, h265);
    // 80 ms a frame against a frame every 33 ms.
    QVERIFY(h265 ? FakeGstElements::registerSlowH265Decoder(80000, GST_RANK_PRIMARY + 100)
                 : FakeGstElements::registerSlowH264Decoder(80000, GST_RANK_PRIMARY + 100));
    const auto rankBack = qScopeGuard([h265] {
        h265 ? FakeGstElements::registerSlowH265Decoder(0, GST_RANK_NONE) : FakeGstElements::registerSlowH264Decoder(0, GST_RANK_NONE);
    });
    LocalStream stream(h265 ? QStringLiteral("udp265") : QStringLiteral("udp"), &_item);
    GstVideoReceiver &receiver = *stream.receiver;
    GstElement *sink = stream.sink;
    receiver.setLowLatency(true);
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    std::atomic<int> shown{0};
    countShown(sink, &shown);
    receiver.start(30);
    receiver.startDecoding(sink);
    QVERIFY(started.waitFor(1, streamMs));

    QProcess ffmpeg;
    const auto stopFfmpeg = qScopeGuard([&ffmpeg] {
        ffmpeg.kill();
        ffmpeg.waitForFinished(streamMs);
    });
    if (h265) {
        QVERIFY(stream.send(QStringLiteral("videotestsrc is-live=true pattern=smpte ! video/x-raw,format=Y444_12LE,width=320,height=240"
                                           ",framerate=30/1 ! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=30"
                                           " ! h265parse config-interval=-1 ! rtph265pay pt=96 config-interval=-1"
                                           " ! udpsink host=127.0.0.1 port=%1")));
    } else {
        // GStreamer has no 4:4:4 10-bit H.264 encoder here; ffmpeg's libx264 sends the same RTP.
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30", "-pix_fmt",
                      "yuv444p10le", "-c:v", "libx264", "-tune", "zerolatency", "-g", "30", "-x264-params", "repeat-headers=1", "-f",
                      "rtp", "-payload_type", "96", QStringLiteral("rtp://127.0.0.1:%1").arg(stream.port)});
        QVERIFY(ffmpeg.waitForStarted(streamMs));
    }
    QVERIFY(decoding.waitFor(1, streamMs));

    // Every frame at the queue's input, in the stream's order, and those the decoder was given.
    GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(sink)));
    QVERIFY(pipeline);
    GstElement *decoder = elementMadeBy(pipeline, QStringLiteral("decodebin3"));
    gst_object_unref(pipeline);
    QVERIFY(decoder);
    const auto peerElement = [](GstElement *element, const char *padName) {
        GstPad *pad = gst_element_get_static_pad(element, padName);
        GstPad *peer = pad ? gst_pad_get_peer(pad) : nullptr;
        GstElement *parent = peer ? gst_pad_get_parent_element(peer) : nullptr;
        for (GstPad *held : {pad, peer}) {
            if (held) {
                gst_object_unref(held);
            }
        }
        return parent;
    };
    GstElement *valve = peerElement(decoder, "sink");
    GstElement *queue = valve ? peerElement(valve, "sink") : nullptr;
    QVERIFY(valve && queue);
    struct Frames
    {
        std::mutex mutex;
        QList<QPair<GstClockTime, bool>> all;
        QSet<GstClockTime> fed;
    } frames;
    const auto addProbe = [&frames](GstElement *element, GstPadProbeCallback callback) {
        GstPad *pad = gst_element_get_static_pad(element, "sink");
        const gulong id = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, callback, &frames, nullptr);
        return std::pair<GstPad *, gulong>(pad, id);
    };
    const auto queueIn = addProbe(queue, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
        auto *frames = static_cast<Frames *>(data);
        GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
        const std::lock_guard<std::mutex> locker(frames->mutex);
        frames->all.append({GST_BUFFER_PTS(buffer), GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)});
        return GST_PAD_PROBE_OK;
    });
    const auto decoderIn = addProbe(decoder, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
        auto *frames = static_cast<Frames *>(data);
        const std::lock_guard<std::mutex> locker(frames->mutex);
        frames->fed.insert(GST_BUFFER_PTS(gst_pad_probe_info_get_buffer(info)));
        return GST_PAD_PROBE_OK;
    });
    const int shownBefore = shown.load();
    // Eight seconds of the stream, eight groups of pictures.
    QTRY_VERIFY_WITH_TIMEOUT([&frames] {
        const std::lock_guard<std::mutex> locker(frames.mutex);
        return frames.all.size() >= 240;
    }(), streamMs);
    for (const auto &[pad, id] : {queueIn, decoderIn}) {
        gst_pad_remove_probe(pad, id);
        gst_object_unref(pad);
    }
    for (GstElement *element : {decoder, valve, queue}) {
        gst_object_unref(element);
    }

    const std::lock_guard<std::mutex> locker(frames.mutex);
    int broken = 0;
    for (qsizetype i = 1; i < frames.all.size(); ++i) {
        const bool fed = frames.fed.contains(frames.all.at(i).first);
        if (fed && frames.all.at(i).second && !frames.fed.contains(frames.all.at(i - 1).first)) {
            ++broken;
        }
    }
    const qsizetype dropped = frames.all.size() - frames.fed.size();
    QVERIFY2(broken == 0, qPrintable(QStringLiteral("%1 delta frames decoded after a drop (%2 of %3 frames dropped)")
                                         .arg(broken).arg(dropped).arg(frames.all.size())));
    // The decoder was too slow: frames were dropped in front of it, and pictures were still shown.
    QVERIFY2(dropped > 30, qPrintable(QString::number(dropped)));
    QVERIFY2(shown.load() - shownBefore >= 8, qPrintable(QString::number(shown.load() - shownBefore)));
    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
}

// What one stream to a new receiver showed first.
struct FirstPicture
{
    // Time stamps of the first key frame at the tee and of the first picture shown.
    GstClockTime keyFrame = GST_CLOCK_TIME_NONE;
    GstClockTime shown = GST_CLOCK_TIME_NONE;
    // Whether a key frame passed the tee at all (its time stamp may be missing).
    bool keyFrameSeen = false;
    // Packets the jitter buffer gave up on by the first picture.
    quint64 lost = 0;
};

// Watches a receiver's pipeline from the moment its frame sink joins it (the tee is there then,
// the decoder not yet): notes the first key frame at the tee and, when asked, holds the decoder's
// build on the queue's thread, as a loaded machine does, until the tee has passed `holdFrames`.
class FirstPictureWatch
{
public:
    explicit FirstPictureWatch(quint64 holdFrames)
        : _holdFrames(holdFrames)
    {
    }

    // The receiver puts the sink in its pipeline and activates it before it builds the decoder:
    // the watch starts there, on the sink pad's activation.
    void attach(GstElement *sink)
    {
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        _activate = GST_PAD_ACTIVATEMODEFUNC(pad);
        g_object_set_data(G_OBJECT(pad), "obk-first-picture-watch", this);
        gst_pad_set_activatemode_function(pad, +[](GstPad *pad, GstObject *parent, GstPadMode mode, gboolean active) {
            auto *self = static_cast<FirstPictureWatch *>(g_object_get_data(G_OBJECT(pad), "obk-first-picture-watch"));
            if (active && !std::exchange(self->_attached, true)) {
                if (GstObject *pipeline = gst_object_get_parent(parent)) {
                    self->_watch(GST_ELEMENT(pipeline));
                    gst_object_unref(pipeline);
                }
            }
            return self->_activate(pad, parent, mode, active);
        });
        gst_object_unref(pad);
    }

    GstClockTime keyFrame() const
    {
        const std::lock_guard<std::mutex> locker(_mutex);
        return _keyFrame;
    }

    bool keyFrameSeen() const
    {
        const std::lock_guard<std::mutex> locker(_mutex);
        return _keyFrameSeen;
    }

    bool held() const
    {
        const std::lock_guard<std::mutex> locker(_mutex);
        return _held;
    }

private:
    void _watch(GstElement *pipeline)
    {
        if (GstElement *tee = elementMadeBy(pipeline, QStringLiteral("tee"))) {
            GstPad *pad = gst_element_get_static_pad(tee, "sink");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
                auto *self = static_cast<FirstPictureWatch *>(data);
                GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
                const std::lock_guard<std::mutex> locker(self->_mutex);
                if (!self->_keyFrameSeen && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
                    self->_keyFrameSeen = true;
                    self->_keyFrame = GST_BUFFER_PTS(buffer);
                }
                if (++self->_teeFrames >= self->_holdFrames) {
                    self->_passed.notify_all();
                }
                return GST_PAD_PROBE_OK;
            }, this, nullptr);
            gst_object_unref(pad);
            gst_object_unref(tee);
        }
        if (_holdFrames == 0) {
            return;
        }
        g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(+[](GstBin *, GstBin *, GstElement *element, gpointer data) {
                             GstElementFactory *factory = gst_element_get_factory(element);
                             if (!factory || g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "decodebin3") != 0) {
                                 return;
                             }
                             GstPad *pad = gst_element_get_static_pad(element, "sink");
                             gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
                                 if (GST_EVENT_TYPE(gst_pad_probe_info_get_event(info)) != GST_EVENT_CAPS) {
                                     return GST_PAD_PROBE_OK;
                                 }
                                 auto *self = static_cast<FirstPictureWatch *>(data);
                                 std::unique_lock<std::mutex> locker(self->_mutex);
                                 self->_held = true;
                                 self->_passed.wait_for(locker, std::chrono::milliseconds(streamMs),
                                                        [self] { return self->_teeFrames >= self->_holdFrames; });
                                 return GST_PAD_PROBE_REMOVE;
                             }, data, nullptr);
                             gst_object_unref(pad);
                         }),
                         this);
    }

    const quint64 _holdFrames;
    GstPadActivateModeFunction _activate = nullptr;
    bool _attached = false;
    mutable std::mutex _mutex;
    std::condition_variable _passed;
    GstClockTime _keyFrame = GST_CLOCK_TIME_NONE;
    bool _keyFrameSeen = false;
    quint64 _teeFrames = 0;
    bool _held = false;
};

// Streams to a new receiver until its first picture; false if the run failed. The decoder's build
// is held until `holdFrames` frames have passed the tee (0: not held).
static bool firstPictureRun(QQuickItem *widget, quint64 holdFrames, FirstPicture *result)
{
    // Both outlive the receiver's streaming threads.
    FirstPictureWatch watch(holdFrames);
    std::atomic<GstClockTime> shown{GST_CLOCK_TIME_NONE};
    LocalStream stream(QStringLiteral("udp"), widget);
    GstVideoReceiver &receiver = *stream.receiver;
    GstElement *sink = stream.sink;
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy sinkTaken(&receiver, &VideoReceiver::onStartDecodingComplete);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement *, GstBuffer *buffer, GstPad *, gpointer data) {
                         GstClockTime none = GST_CLOCK_TIME_NONE;
                         static_cast<std::atomic<GstClockTime> *>(data)->compare_exchange_strong(none, GST_BUFFER_PTS(buffer));
                     }),
                     &shown);
    watch.attach(sink);
    receiver.start(5);
    receiver.startDecoding(sink);
    // The watch starts as the sink joins the pipeline, which is when the receiver has taken it:
    // sent before that (a busy worker thread), the first key frame could pass the tee unwatched and
    // still wait in the queue behind it, to be shown once the decoder is there.
    if (!started.waitFor(1, streamMs) || !sinkTaken.waitFor(1, streamMs)) {
        return false;
    }
    // 60 frames a second: the jitter buffer's 80 ms are five frames.
    const QString description = QStringLiteral("videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=60/1"
                                               " ! videoconvert ! openh264enc gop-size=600 ! h264parse config-interval=-1"
                                               " ! rtph264pay pt=96 config-interval=-1 ! udpsink host=127.0.0.1 port=%1");
    if (!stream.send(description) || !QTest::qWaitFor([&shown] { return shown.load() != GST_CLOCK_TIME_NONE; }, streamMs)) {
        return false;
    }
    result->shown = shown.load();
    result->keyFrame = watch.keyFrame();
    result->keyFrameSeen = watch.keyFrameSeen();
    result->lost = 0;
    GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(sink)));
    GstElement *jitterBuffer = pipeline ? elementMadeBy(pipeline, QStringLiteral("rtpjitterbuffer")) : nullptr;
    if (jitterBuffer) {
        GstStructure *stats = nullptr;
        g_object_get(jitterBuffer, "stats", &stats, nullptr);
        guint64 count = 0;
        for (const char *field : {"num-lost", "num-late"}) {
            if (stats && gst_structure_get_uint64(stats, field, &count)) {
                result->lost += count;
            }
        }
        if (stats) {
            gst_structure_free(stats);
        }
        gst_object_unref(jitterBuffer);
    }
    if (pipeline) {
        gst_object_unref(pipeline);
    }
    receiver.stop();
    return stopped.waitFor(1, streamMs) && jitterBuffer && (holdFrames == 0 || watch.held());
}

void GstVideoReceiverTest::firstPictureFromFirstKeyFrame_data()
{
    QTest::addColumn<quint64>("holdFrames");
    QTest::newRow("decoder built at once") << quint64(0);
    // Past the queue's 120 frames in front of the decoder.
    QTest::newRow("decoder slow to build") << quint64(240);
}

// The jitter buffer hands its first frames over at once while the decoder is being built, and a
// loaded machine can take seconds to build it: the first picture is the first key frame, not the
// next one (ten seconds away here), however long the build took.
void GstVideoReceiverTest::firstPictureFromFirstKeyFrame()
{
    QFETCH(quint64, holdFrames);
    FirstPicture first;
    // A busy machine can delay the receiving thread past the jitter buffer's 80 ms: it then gives
    // up on packets of the first key frame, and the run cannot show the point. Nor can it when the
    // start of the stream comes through in one piece: the parameter sets then reach the tee on
    // their own with its time stamp and the key frame behind them without one, so the picture made
    // of it cannot be told by its time stamp. Streamed again then, a bounded number of times; a
    // later first picture after a timed key frame with nothing lost fails at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QVERIFY(firstPictureRun(&_item, holdFrames, &first));
        const bool untimed = first.keyFrameSeen && first.keyFrame == GST_CLOCK_TIME_NONE;
        if (first.shown == first.keyFrame || (first.lost == 0 && !untimed)) {
            break;
        }
        if (untimed) {
            qWarning() << "The first key frame reached the tee without a time stamp: streamed again";
        } else {
            qWarning() << "First picture not from the first key frame after" << first.lost << "packets lost on the way: streamed again";
        }
    }
    QVERIFY2(first.keyFrameSeen, "no key frame reached the tee");
    QVERIFY2(first.keyFrame != GST_CLOCK_TIME_NONE, "the first key frame reached the tee without a time stamp in every run");
    QVERIFY2(first.shown == first.keyFrame, qPrintable(QStringLiteral("first picture %1 ms after the first key frame (%2 packets lost)")
                                                           .arg(qint64(first.shown - first.keyFrame) / qint64(GST_MSECOND))
                                                           .arg(first.lost)));
}

void GstVideoReceiverTest::decodesAfterLostParameterSet_data()
{
    QTest::addColumn<bool>("h265");
    QTest::addColumn<bool>("onlyPps");
    QTest::newRow("h264 pps") << false << true;
    QTest::newRow("h265 pps") << true << true;
    QTest::newRow("h264 every parameter set") << false << false;
    QTest::newRow("h265 every parameter set") << true << false;
}

// A stream whose first key frame lost its PPS, or all its parameter sets, decodes from the next
// complete one on, and the picture size is told once it is known.
void GstVideoReceiverTest::decodesAfterLostParameterSet()
{
    QFETCH(bool, h265);
    QFETCH(bool, onlyPps);
    LocalStream stream(h265 ? QStringLiteral("udp265") : QStringLiteral("udp"), &_item);
    GstVideoReceiver &receiver = *stream.receiver;
    GstElement *sink = stream.sink;
    const quint16 port = stream.port;
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy size(&receiver, &VideoReceiver::videoSizeChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    receiver.start(5);
    receiver.startDecoding(sink);
    QVERIFY(started.waitFor(1, streamMs));

    // Sent once the receiver listens, so that it sees the key frame without them.
    LostParameterSetSender sender;
    QVERIFY(sender.start(h265, onlyPps, port));
    QTRY_VERIFY_WITH_TIMEOUT(sender.dropped(), streamMs);
    QVERIFY(decoding.waitFor(1, streamMs));
    QTRY_VERIFY_WITH_TIMEOUT(!size.isEmpty() && size.last().first().toSize() == QSize(320, 240), streamMs);
    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
}

// The size is told again when the stream's picture size changes (new parameter sets), as it is
// when caps without a size reached the decoder first.
void GstVideoReceiverTest::sizeFollowsTheStream()
{
    LocalStream stream(QStringLiteral("udp265"), &_item);
    GstVideoReceiver &receiver = *stream.receiver;
    GstElement *sink = stream.sink;
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy size(&receiver, &VideoReceiver::videoSizeChanged);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    receiver.start(5);
    receiver.startDecoding(sink);
    QVERIFY(started.waitFor(1, streamMs));

    const QString description = QStringLiteral("videotestsrc is-live=true pattern=ball ! capsfilter name=size"
                                               " caps=video/x-raw,width=320,height=240,framerate=30/1 ! videoconvert"
                                               " ! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=15"
                                               " ! h265parse config-interval=-1 ! rtph265pay pt=96 config-interval=-1"
                                               " ! udpsink host=127.0.0.1 port=%1");
    GstElement *sender = stream.send(description);
    QVERIFY(sender);
    QTRY_VERIFY_WITH_TIMEOUT(!size.isEmpty() && size.last().first().toSize() == QSize(320, 240), streamMs);

    GstElement *filter = gst_bin_get_by_name(GST_BIN(sender), "size");
    GstCaps *bigger = gst_caps_from_string("video/x-raw,width=640,height=360,framerate=30/1");
    g_object_set(filter, "caps", bigger, nullptr);
    gst_caps_unref(bigger);
    gst_object_unref(filter);
    QTRY_VERIFY_WITH_TIMEOUT(size.last().first().toSize() == QSize(640, 360), streamMs);
    receiver.stop();
    QVERIFY(stopped.waitFor(1, streamMs));
}

void GstVideoReceiverTest::records_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("beforeFirstFrame");

    QTest::newRow("mkv") << int(VideoReceiver::FILE_FORMAT_MKV) << "flight.mkv" << false;
    QTest::newRow("mp4") << int(VideoReceiver::FILE_FORMAT_MP4) << "flight.mp4" << false;
    QTest::newRow("mov, percent in the name") << int(VideoReceiver::FILE_FORMAT_MOV) << "100%d-full.mov" << false;
    QTest::newRow("mp4 asked before the first frame") << int(VideoReceiver::FILE_FORMAT_MP4) << "early.mp4" << true;
}

void GstVideoReceiverTest::records()
{
    QFETCH(int, format);
    QFETCH(QString, fileName);
    QFETCH(bool, beforeFirstFrame);

    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    if (beforeFirstFrame) {
        sender.stop();
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);

    LogLineRecorder log;
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtp-h264"), sender.port()));
    QueuedSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    QueuedSignalSpy recordingStarted(&receiver, &VideoReceiver::recordingStarted);
    QueuedSignalSpy recordingChanged(&receiver, &VideoReceiver::recordingChanged);
    QueuedSignalSpy stopRecording(&receiver, &VideoReceiver::onStopRecordingComplete);
    QueuedSignalSpy startRecording(&receiver, &VideoReceiver::onStartRecordingComplete);
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    receiver.start(5);
    // Without a sender the source has no pad yet and the tee has seen nothing.
    QVERIFY(beforeFirstFrame ? started.waitFor(1, streamMs) : streaming.waitFor(1, streamMs));
    if (beforeFirstFrame) {
        // Asked for and called off while the stream's format is unknown: nothing is written.
        const QString calledOff = dir.filePath(QStringLiteral("called-off.mp4"));
        receiver.startRecording(calledOff, VideoReceiver::FILE_FORMAT_MP4);
        receiver.stopRecording();
        QVERIFY(stopRecording.waitFor(1, streamMs));
        QCOMPARE(stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
        QCOMPARE(recordingChanged.size(), 2);
        QCOMPARE(recordingChanged.last().first().toBool(), false);
        QVERIFY(!QFile::exists(calledOff));
        stopRecording.clear();
        recordingChanged.clear();
        startRecording.clear();
    }
    receiver.startRecording(path, VideoReceiver::FILE_FORMAT(format));
    if (beforeFirstFrame) {
        QVERIFY(startRecording.waitFor(1, streamMs));
        QVERIFY2(sender.restart(&error), qPrintable(error));
    }
    QVERIFY(recordingStarted.waitFor(1, streamMs));
    QCOMPARE(recordingStarted.first().first().toString(), path);
    QCOMPARE(startRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QCOMPARE(recordingChanged.first().first().toBool(), true);
    // Two groups of pictures pass (the recording branch holds one back) before the recording stops,
    // however slow the machine.
    const quint64 framesAtStart = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtStart + 30, streamMs);

    receiver.stopRecording();
    QVERIFY(stopRecording.waitFor(1, streamMs));
    QCOMPARE(stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QCOMPARE(recordingChanged.last().first().toBool(), false);

    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY(probe.frames > 0);
    QVERIFY(probe.firstIsKey);
    QVERIFY2(qAbs(probe.firstPts) < 0.1, qPrintable(QString::number(probe.firstPts)));
    QVERIFY2(!log.contains(QStringLiteral("GStreamer error:")), qPrintable(log.lines().join('\n')));

    // The stream went on; a second recording into another file works too.
    const QString second = dir.filePath(QStringLiteral("second.mkv"));
    receiver.startRecording(second, VideoReceiver::FILE_FORMAT_MKV);
    QVERIFY(recordingStarted.waitFor(2, streamMs));
    const quint64 framesAtSecond = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtSecond + 30, streamMs);
    receiver.stopRecording();
    QVERIFY(stopRecording.waitFor(2, streamMs));
    QVERIFY(probeFile(second).firstIsKey);
}

void GstVideoReceiverTest::stopFinalisesRecording_data()
{
    QTest::addColumn<bool>("byError");
    QTest::newRow("stop") << false;
    QTest::newRow("stopped by a pipeline error") << true;
}

void GstVideoReceiverTest::stopFinalisesRecording()
{
    QFETCH(bool, byError);
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("cut.mp4"));
    // Mid-recording: two groups of pictures pass, so the muxer has had a key frame (before that
    // there is nothing to finalise), however slow the machine.
    QVERIFY(run.recordPastFirstFragment(5, path, VideoReceiver::FILE_FORMAT_MP4));

    LogLineRecorder log;
    if (byError) {
        // The error that stops the run is not what the stop then waits for.
        GError *failure = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, "broken on purpose");
        QVERIFY(gst_element_post_message(run.sink, gst_message_new_error(GST_OBJECT(run.sink), failure, nullptr)));
        g_error_free(failure);
    } else {
        run.receiver.stop();
    }
    QVERIFY(run.stopped.waitFor(1, streamMs));
    QCOMPARE(run.recordingChanged.last().first().toBool(), false);
    // Finalised by the stream's end, not cut off when the 3 s budget ran out.
    QVERIFY2(!log.contains(QStringLiteral("finalize signal not received")), qPrintable(log.lines().join('\n')));
    QVERIFY2(!log.contains(QStringLiteral("Error stopping pipeline!")), qPrintable(log.lines().join('\n')));
    const Probe probe = probeFile(path);
    QVERIFY(probe.frames > 0);
    QVERIFY(probe.firstIsKey);
}

void GstVideoReceiverTest::deletingRecordingReceiverIsSafe()
{
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deleted.mkv"));

    auto *receiver = new GstVideoReceiver;
    receiver->setUri(uriFor(QStringLiteral("rtp-h264"), sender.port()));
    QueuedSignalSpy streaming(receiver, &VideoReceiver::streamingChanged);
    QueuedSignalSpy recordingStarted(receiver, &VideoReceiver::recordingStarted);
    receiver->start(5);
    QVERIFY(streaming.waitFor(1, streamMs));
    receiver->startRecording(path, VideoReceiver::FILE_FORMAT_MKV);
    QVERIFY(recordingStarted.waitFor(1, streamMs));
    delete receiver;
    QVERIFY(probeFile(path).frames > 0);
}

void GstVideoReceiverTest::recordingKeptWhenMuxerFails_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("muxer");
    QTest::addColumn<bool>("whileStopping");
    QTest::addColumn<bool>("workerBusy");
    QTest::newRow("mp4") << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4mux" << false << false;
    QTest::newRow("mov") << int(VideoReceiver::FILE_FORMAT_MOV) << "qtmux" << false << false;
    QTest::newRow("mp4, while the recording stops") << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4mux" << true << false;
    // As on a loaded machine: the worker gets to the failure late.
    QTest::newRow("mp4, worker busy") << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4mux" << false << true;
}

// The muxer refuses a buffer, as it does one without a time stamp ("Buffer has no PTS"), in the
// middle of a recording or while it is stopped (the muxer is still given the frames of the last
// group of pictures then): the recording ends with what it had written, playable, the stop is
// reported failed, and the picture goes on.
void GstVideoReceiverTest::recordingKeptWhenMuxerFails()
{
    QFETCH(int, format);
    QFETCH(QString, muxer);
    QFETCH(bool, whileStopping);
    QFETCH(bool, workerBusy);
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("cut.") + (format == VideoReceiver::FILE_FORMAT_MOV ? "mov" : "mp4"));
    GstVideoReceiver &receiver = run.receiver;
    std::atomic<int> shown{0};
    countShown(run.sink, &shown);
    QVERIFY(run.recordPastFirstFragment(30, path, VideoReceiver::FILE_FORMAT(format)));

    // From the moment the test says so, the next buffer reaches the muxer without its time stamps.
    GstElement *mux = run.elementMadeBy(muxer);
    QVERIFY(mux);
    GstPad *muxIn = GST_PAD(gst_object_ref(GST_ELEMENT(mux)->sinkpads->data));
    gst_object_unref(mux);
    static std::atomic<bool> strip;
    strip = false;
    gst_pad_add_probe(muxIn, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad *, GstPadProbeInfo *info, gpointer) {
        if (!strip.load()) {
            return GST_PAD_PROBE_OK;
        }
        stripTimeStamps(info);
        return GST_PAD_PROBE_REMOVE;
    }, nullptr, nullptr);
    gst_object_unref(muxIn);

    LogLineRecorder log;
    // Holds the worker in a task of its own (the screenshot's answer is sent from it).
    std::binary_semaphore workerFree(0);
    bool workerHeld = false;
    QMetaObject::Connection holding;
    const auto freeWorker = qScopeGuard([&] {
        disconnect(holding);
        if (std::exchange(workerHeld, false)) {
            workerFree.release();
        }
    });
    if (workerBusy) {
        holding = connect(&receiver, &VideoReceiver::onTakeScreenshotComplete, &receiver,
                          [&workerFree] { workerFree.acquire(); }, Qt::DirectConnection);
        workerHeld = true;
        receiver.takeScreenshot(QString());
    }
    strip = true;
    if (whileStopping) {
        receiver.stopRecording();
    }
    if (workerBusy) {
        // The failure must not reach the source while the worker has yet to end the recording.
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("Could not multiplex stream")) > 0, streamMs);
        const quint64 framesAtFailure = receiver.sourceFrames();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtFailure + 60, streamMs);
        QCOMPARE(log.count(QStringLiteral("Internal data stream error")), 0);
        workerHeld = false;
        workerFree.release();
    }
    QVERIFY2(run.stopRecording.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);
    QVERIFY(run.recordingChanged.waitFor(2, streamMs));
    QCOMPARE(run.recordingChanged.last().first().toBool(), false);
    // The picture goes on: more frames are shown, and the run was not stopped.
    const int shownAtFailure = shown.load();
    QTRY_VERIFY_WITH_TIMEOUT(shown.load() > shownAtFailure + 30, streamMs);
    QVERIFY(run.stopped.isEmpty());
    QVERIFY(receiver.decoding());

    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames >= 30, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
    QVERIFY2(qAbs(probe.firstPts) < 0.1, qPrintable(QString::number(probe.firstPts)));

    receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

// A frame reaches the recording without a time stamp, as one did from a stream that lost packets
// on a busy machine: it is left out, and the recording goes on and stops cleanly.
void GstVideoReceiverTest::recordingLeavesOutUntimedFrame()
{
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("untimed.mp4"));
    GstVideoReceiver &receiver = run.receiver;
    QVERIFY(run.recordPastFirstFragment(30, path, VideoReceiver::FILE_FORMAT_MP4));
    GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(run.sink)));
    QVERIFY(pipeline);
    GstElement *branch = gst_bin_get_by_name(GST_BIN(pipeline), "sinkbin");
    gst_object_unref(pipeline);
    QVERIFY(branch);
    GstElement *parser = elementMadeBy(branch, QStringLiteral("h264parse"));
    gst_object_unref(branch);
    QVERIFY(parser);
    GstPad *parserOut = gst_element_get_static_pad(parser, "src");
    gst_object_unref(parser);
    LogLineRecorder log;
    static std::atomic<bool> stripped;
    stripped = false;
    gst_pad_add_probe(parserOut, GST_PAD_PROBE_TYPE_BUFFER, +[](GstPad *, GstPadProbeInfo *info, gpointer) {
        stripTimeStamps(info);
        stripped = true;
        return GST_PAD_PROBE_REMOVE;
    }, nullptr, nullptr);
    gst_object_unref(parserOut);
    QTRY_VERIFY_WITH_TIMEOUT(stripped.load(), streamMs);
    const quint64 framesAfter = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAfter + 60, streamMs);

    receiver.stopRecording();
    QVERIFY2(run.stopRecording.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QCOMPARE(log.count(QStringLiteral("Could not multiplex")), 0);
    // At least the one stripped here: a busy machine makes more of its own.
    QVERIFY(log.count(QStringLiteral("without a time stamp")) >= 1);
    const Probe probe = probeFile(path);
    QVERIFY2(probe.frames >= 60, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
    receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

void GstVideoReceiverTest::recordingKeepsItsPaceWhenTimesJump_data()
{
    QTest::addColumn<qint64>("shiftMs");
    QTest::addColumn<int>("untimedEvery");
    // As a jitter buffer's times do when it resets on a busy machine. Back: to half a second into
    // the stream, before the recording's first frame.
    QTest::newRow("times jump ten seconds ahead") << qint64(10000) << 0;
    QTest::newRow("times jump back before the recording began") << qint64(-1) << 0;
    QTest::newRow("every fifth frame without a time") << qint64(0) << 5;
}

// In the middle of a recording the stream's times jump, or go missing: the recording goes on (the
// muxer does not refuse it), keeps every frame, and its file runs at the frames' pace, without a
// hole or a fold.
void GstVideoReceiverTest::recordingKeepsItsPaceWhenTimesJump()
{
    QFETCH(qint64, shiftMs);
    QFETCH(int, untimedEvery);
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("jumping.mp4"));
    GstVideoReceiver &receiver = run.receiver;
    LogLineRecorder log;
    QVERIFY(run.recordPastFirstFragment(30, path, VideoReceiver::FILE_FORMAT_MP4));

    // In front of the valve that feeds the recording branch, on the thread that carries the frames
    // on through the branch's door: a buffer changed here reaches the door on the thread that
    // changed it (one handed on through a queue would pass GLib's lock, which the thread checker
    // cannot see).
    GstElement *pipeline = GST_ELEMENT(gst_object_get_parent(GST_OBJECT(run.sink)));
    QVERIFY(pipeline);
    GstElement *branch = gst_bin_get_by_name(GST_BIN(pipeline), "sinkbin");
    gst_object_unref(pipeline);
    QVERIFY(branch);
    GstPad *branchIn = gst_element_get_static_pad(branch, "sink");
    gst_object_unref(branch);
    GstPad *valveOut = gst_pad_get_peer(branchIn);
    gst_object_unref(branchIn);
    QVERIFY(valveOut);
    GstElement *valve = gst_pad_get_parent_element(valveOut);
    gst_object_unref(valveOut);
    GstPad *valveIn = gst_element_get_static_pad(valve, "sink");
    gst_object_unref(valve);

    // Set here and read on the streaming thread under a standard lock, which the thread checker sees.
    struct Fault
    {
        std::mutex mutex;
        qint64 shiftNs = 0;
        int untimedEvery = 0;
        int frames = 0;
        bool back = false;
    };
    // Kept for the process's life: the probe may run once more after the case has returned.
    static std::vector<std::unique_ptr<Fault>> faults;
    Fault *fault = faults.emplace_back(std::make_unique<Fault>()).get();
    {
        const std::lock_guard<std::mutex> locker(fault->mutex);
        fault->shiftNs = shiftMs * qint64(GST_MSECOND);
        fault->back = shiftMs < 0;
        fault->untimedEvery = untimedEvery;
    }
    gst_pad_add_probe(
        valveIn, GST_PAD_PROBE_TYPE_BUFFER,
        +[](GstPad *, GstPadProbeInfo *info, gpointer data) {
            auto *fault = static_cast<Fault *>(data);
            const std::lock_guard<std::mutex> locker(fault->mutex);
            const int frame = ++fault->frames;
            // A copy: the tee hands the same buffer to the picture.
            GstBuffer *buffer = gst_buffer_copy(gst_pad_probe_info_get_buffer(info));
            gst_buffer_unref(gst_pad_probe_info_get_buffer(info));
            if (fault->untimedEvery && frame % fault->untimedEvery == 0) {
                GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
                GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
            } else if (fault->shiftNs && GST_BUFFER_PTS_IS_VALID(buffer)) {
                if (std::exchange(fault->back, false)) {
                    fault->shiftNs = qint64(500 * GST_MSECOND) - qint64(GST_BUFFER_PTS(buffer));
                }
                GST_BUFFER_PTS(buffer) = GstClockTime(qMax<qint64>(0, qint64(GST_BUFFER_PTS(buffer)) + fault->shiftNs));
                GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
            }
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            return GST_PAD_PROBE_OK;
        },
        fault, nullptr);
    gst_object_unref(valveIn);

    // Three more seconds of frames, however slow the machine.
    const quint64 framesAtFault = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtFault + 90, streamMs);
    QVERIFY2(run.stopRecording.isEmpty(), qPrintable(log.lines().join('\n')));
    receiver.stopRecording();
    QVERIFY2(run.stopRecording.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QVERIFY2(!log.contains(QStringLiteral("GStreamer error:")), qPrintable(log.lines().join('\n')));
    QVERIFY(!log.contains(QStringLiteral("Recording took in nothing")));

    const Probe probe = probeFile(path);
    const QString found = QStringLiteral("%1 frames, %2 decoded, last at %3 s, file tells %4 s")
                              .arg(probe.frames)
                              .arg(probe.decodedFrames)
                              .arg(probe.lastPts)
                              .arg(discoveredSeconds(path));
    QVERIFY2(probe.firstIsKey && qAbs(probe.firstPts) < 0.1, qPrintable(found));
    QVERIFY2(probe.frames >= 150 && probe.decodedFrames >= probe.frames - 1, qPrintable(found));
    // The sender's 30 frames a second, with room for a busy machine's late frames, and no jump.
    QVERIFY2(probe.lastPts < probe.frames / 30.0 + 2.0, qPrintable(found));
    QVERIFY2(qAbs(discoveredSeconds(path) - probe.lastPts) < 0.5, qPrintable(found));
    receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

// A stream that loses a packet now and then: the jitter buffer reports each loss downstream as a
// gap, here one in front of every key frame, so one reaches the recording before its first key
// frame. The recording goes on through the losses and stops with all of it in the file.
void GstVideoReceiverTest::recordsThroughLostPackets()
{
    RecordingReceiver run(&_item);
    const OBKTest::HeldUdpPort port;
    QVERIFY(port.port());
    LossyKeyFrameSender sender;
    run.listenOn(port.port());
    QVERIFY(sender.start(port.port()));
    const QString path = run.filePath(QStringLiteral("lossy.mp4"));
    LogLineRecorder log;
    QVERIFY(run.recordPastFirstFragment(30, path, VideoReceiver::FILE_FORMAT_MP4));
    // Four more seconds, eight more groups of pictures: past the stream's age when the recording
    // started, however slow the machine.
    const quint64 framesAfter = run.receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(run.receiver.sourceFrames() > framesAfter + 120, streamMs);
    QVERIFY2(sender.lost() >= 8, qPrintable(QString::number(sender.lost())));

    run.receiver.stopRecording();
    QVERIFY2(run.stopRecording.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames >= 150, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
    run.receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

void GstVideoReceiverTest::recordingKeptWhenKilled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("udp mp4") << "rtp-h264" << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4";
    QTest::newRow("udp mov") << "rtp-h264" << int(VideoReceiver::FILE_FORMAT_MOV) << "mov";
    QTest::newRow("udp mkv") << "rtp-h264" << int(VideoReceiver::FILE_FORMAT_MKV) << "mkv";
    QTest::newRow("rtsp mp4") << "rtsp" << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4";
}

// A process recording a live stream is killed, as a crash ends it: the file holds what was
// received up to about a second before, and plays. The README's commands for such a file make a
// whole copy of it, of the same length.
void GstVideoReceiverTest::recordingKeptWhenKilled()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    QFETCH(QString, extension);
    constexpr char childFlag[] = "OBK_RECORDING_CHILD";
    constexpr char recordedMarker[] = "OBK-RECORDED-FRAMES";

    if (qEnvironmentVariableIsSet(childFlag)) {
        const auto owned = makeReceiver();
        GstVideoReceiver &receiver = *owned;
        receiver.setUri(qEnvironmentVariable("OBK_RECORDING_URI"));
        receiver.setLifecycleManaged(true);
        QueuedSignalSpy recordingStarted(&receiver, &VideoReceiver::recordingStarted);
        receiver.start(30);
        receiver.startRecording(qEnvironmentVariable("OBK_RECORDING_PATH"), VideoReceiver::FILE_FORMAT(format));
        QVERIFY(recordingStarted.waitFor(1, streamMs));
        const quint64 framesAtStart = receiver.sourceFrames();
        QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtStart + 90, streamMs);
        printf("%s %llu\n", recordedMarker, static_cast<unsigned long long>(receiver.sourceFrames() - framesAtStart));
        fflush(stdout);
        // Recording on until the parent kills this process.
        QueuedSignalSpy never(&receiver, &VideoReceiver::onStopComplete);
        (void)never.waitFor(1, 600000);
        return;
    }

    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(kind, &error), qPrintable(error));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("killed.") + extension);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(childFlag), QStringLiteral("1"));
    env.insert(QStringLiteral("OBK_RECORDING_URI"), kind == QLatin1String("rtsp") ? QStringLiteral("rtsp://127.0.0.1:%1/live").arg(sender.port())
                                                                               : uriFor(kind, sender.port()));
    env.insert(QStringLiteral("OBK_RECORDING_PATH"), path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--obk-class"), QStringLiteral("GstVideoReceiverTest"),
                 QStringLiteral("recordingKeptWhenKilled:") + QLatin1String(QTest::currentDataTag())});
    QByteArray output;
    QDeadlineTimer deadline(streamMs * 2);
    while (!output.contains(recordedMarker) && child.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        output += child.readAll();
    }
    QVERIFY2(output.contains(recordedMarker), output.constData());
    child.kill();
    QVERIFY(child.waitForFinished(streamMs));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // More than 90 frames had reached the recording; the last second of them may be lost.
    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames >= 45, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
    QVERIFY2(probe.emptySamples == 0 && probe.timesRise, qPrintable(QStringLiteral("%1 without a picture, times rising: %2")
                                                                        .arg(probe.emptySamples)
                                                                        .arg(probe.timesRise)));
    if (format == VideoReceiver::FILE_FORMAT_MKV) {
        return;
    }

    // The commands as the README gives them, for an MP4 file; a MOV one takes qtmux.
    QFile readme(QStringLiteral(OBK_SOURCE_ROOT "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList commands;
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("cut.mp4")) && line.contains(QStringLiteral("whole.mp4"))) {
            commands.append(line.trimmed());
        }
    }
    QCOMPARE(commands.size(), 2);
    for (const QString &command : std::as_const(commands)) {
        QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString tool = words.takeFirst();
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed: the README's command cannot be tried")));
        }
        const QString whole = dir.filePath(QStringLiteral("whole-%1.%2").arg(tool, extension));
        for (QString &word : words) {
            word.replace(QStringLiteral("cut.mp4"), path).replace(QStringLiteral("whole.mp4"), whole);
            if (extension == QLatin1String("mov") && word == QLatin1String("mp4mux")) {
                word = QStringLiteral("qtmux");
            }
        }
        QProcess repair;
        repair.setProcessChannelMode(QProcess::MergedChannels);
        repair.start(tool, words);
        QVERIFY(repair.waitForFinished(streamMs));
        const QByteArray said = repair.readAll();
        QVERIFY2(repair.exitStatus() == QProcess::NormalExit && repair.exitCode() == 0, said.constData());
        // Every frame, and the whole length told to a player.
        const Probe copy = probeFile(whole);
        const double length = discoveredSeconds(whole);
        const QString found = QStringLiteral("%1: %2 frames of %3, the last at %4 s, %5 s told")
                                  .arg(tool)
                                  .arg(copy.frames)
                                  .arg(probe.frames)
                                  .arg(copy.lastPts)
                                  .arg(length);
        // A fragment cut in the middle (a second at most) may be read by one and not the other.
        QVERIFY2(copy.frames >= probe.frames - 30 && copy.frames <= probe.frames && copy.firstIsKey, qPrintable(found));
        QVERIFY2(copy.lastPts > probe.lastPts - 1.1 && qAbs(length - copy.lastPts) < 0.5, qPrintable(found));
    }
}

// The recording branch's streaming thread does not come back (as one inside a muxer that waits
// for an output that no longer drains), holding the branch's stream lock: the stop leaves the
// receiver's worker free, is given up after its bound on the program's clock with the file
// keeping what was written, and the next recording works once the thread is back.
void GstVideoReceiverTest::stuckRecordingStopIsBounded()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("stuck.mp4"));
    GstVideoReceiver &receiver = run.receiver;
    // Set free before the receiver goes, however the case ends: its stop waits for the held thread.
    const auto hold = std::make_shared<BranchHold>();
    const auto freeOnExit = qScopeGuard([hold] { hold->free(); });

    // The source watchdog stays out of it.
    QVERIFY(run.recordPastFirstFragment(3600, path, VideoReceiver::FILE_FORMAT_MP4));
    QVERIFY(hold->holdThreadOf(run));

    LogLineRecorder log;
    receiver.stopRecording();
    // The worker answers while the branch is stuck.
    QVERIFY(drainWorker(receiver));
    QVERIFY(run.stopRecording.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT((clock.advance(1000), !run.stopRecording.isEmpty()), streamMs);
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);
    QVERIFY(run.recordingChanged.waitFor(2, streamMs));
    QCOMPARE(run.recordingChanged.last().first().toBool(), false);
    QVERIFY2(log.contains(QStringLiteral("Recording stop did not finish")), qPrintable(log.lines().join('\n')));

    hold->free();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Abandoned recording branch released")), streamMs);
    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames > 0, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);

    const QString second = run.filePath(QStringLiteral("after.mkv"));
    receiver.startRecording(second, VideoReceiver::FILE_FORMAT_MKV);
    QVERIFY(run.recordingStarted.waitFor(2, streamMs));
    const quint64 framesAtSecond = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtSecond + 30, streamMs);
    receiver.stopRecording();
    QVERIFY(run.stopRecording.waitFor(2, streamMs));
    QCOMPARE(run.stopRecording.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QVERIFY(probeFile(second).firstIsKey);
}

// A recording branch that takes in nothing (its thread held, as by a muxer or a disk that no
// longer drains) never holds up the picture: the recording is ended, failed, with what it had
// written, and the receiver's stop ends in bounded time while the branch is still held.
void GstVideoReceiverTest::stuckRecordingNeverHoldsThePicture()
{
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("held.mp4"));
    GstVideoReceiver &receiver = run.receiver;
    std::atomic<int> shown{0};
    countShown(run.sink, &shown);
    const auto hold = std::make_shared<BranchHold>();
    const auto freeOnExit = qScopeGuard([hold] { hold->free(); });
    // The source watchdog stays out of it: a stalled tee must show as frames that stop.
    QVERIFY(run.recordPastFirstFragment(3600, path, VideoReceiver::FILE_FORMAT_MP4));
    LogLineRecorder log;
    QVERIFY(hold->holdThreadOf(run));

    // Ten seconds of a 30 fps stream pass with the picture going on; the recording's queue
    // overruns at twenty.
    const quint64 framesAtHold = receiver.sourceFrames();
    const int shownAtHold = shown.load();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtHold + 300, streamMs * 2);
    QVERIFY2(shown.load() > shownAtHold + 150, qPrintable(QString::number(shown.load() - shownAtHold)));
    QVERIFY(run.stopRecording.waitFor(1, streamMs));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);
    QVERIFY(run.recordingChanged.waitFor(2, streamMs));
    QCOMPARE(run.recordingChanged.last().first().toBool(), false);
    QVERIFY2(log.contains(QStringLiteral("Recording took in nothing")), qPrintable(log.lines().join('\n')));
    QVERIFY(run.stopped.isEmpty());

    // The held thread still has the queue in front of the branch: the stop leaves the pipeline
    // to come down on its own.
    receiver.stop();
    QVERIFY2(run.stopped.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QVERIFY2(log.contains(QStringLiteral("Pipeline did not stop within")), qPrintable(log.lines().join('\n')));

    hold->free();
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Abandoned recording branch released")), streamMs);
    const Probe probe = probeFile(path);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames > 0, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
}

// The recording branch takes in nothing for six seconds of frames (its thread held, as by a disk
// slow to write on a busy machine) and then catches up: it is slow, not stalled, so the recording
// goes on, and the frames of those seconds, waiting in its queue, are in the file.
void GstVideoReceiverTest::slowRecordingBranchCatchesUp()
{
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    const QString path = run.filePath(QStringLiteral("slow.mp4"));
    GstVideoReceiver &receiver = run.receiver;
    const auto hold = std::make_shared<BranchHold>();
    const auto freeOnExit = qScopeGuard([hold] { hold->free(); });
    QVERIFY(run.recordPastFirstFragment(3600, path, VideoReceiver::FILE_FORMAT_MP4));
    LogLineRecorder log;
    QVERIFY(hold->holdThreadOf(run));
    const quint64 framesAtHold = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtHold + 180, streamMs);
    hold->free();
    const quint64 framesAtFree = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesAtFree + 60, streamMs);

    receiver.stopRecording();
    QVERIFY2(run.stopRecording.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    QCOMPARE(run.stopRecording.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QVERIFY2(!log.contains(QStringLiteral("Recording took in nothing")), qPrintable(log.lines().join('\n')));
    // Sixty frames before the hold, 180 during it and sixty after, a few of them late to count.
    const Probe probe = probeFile(path);
    QVERIFY2(probe.frames >= 280, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
    receiver.stop();
    QVERIFY(run.stopped.waitFor(1, streamMs));
}

void GstVideoReceiverTest::stallStopsOrReconnects_data()
{
    QTest::addColumn<bool>("managed");
    QTest::newRow("owner restarts") << true;
    QTest::newRow("receiver reconnects") << false;
}

void GstVideoReceiverTest::stallStopsOrReconnects()
{
    QFETCH(bool, managed);
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));

    LogLineRecorder log;
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtp-h264"), sender.port()));
    receiver.setLifecycleManaged(managed);
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    QueuedSignalSpy timedOut(&receiver, &VideoReceiver::timeout);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    receiver.start(1);
    QVERIFY(streaming.waitFor(1, streamMs));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Source receiving frames")), streamMs);

    sender.stop();
    // One watchdog tick per second of the test's clock, until the stall is seen.
    for (int second = 0; second < 30 && timedOut.isEmpty(); ++second) {
        QTRY_VERIFY_WITH_TIMEOUT(clock.pendingTimers() > 0, streamMs);
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QCOMPARE(timedOut.size(), 1);
    QVERIFY(log.contains(QStringLiteral("Stream timeout, no frames for")));
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, streamMs);
    QCOMPARE(streaming.last().first().toBool(), false);

    if (managed) {
        QCoreApplication::processEvents();
        QVERIFY(!log.contains(QStringLiteral("Scheduling reconnect")));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Scheduling reconnect #1 in 1 s")), streamMs);
    QVERIFY2(sender.restart(&error), qPrintable(error));
    clock.advance(1000);
    QVERIFY(log.contains(QStringLiteral("Reconnecting (attempt 1 )")));
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, streamMs);
    QCOMPARE(started.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QVERIFY(streaming.waitFor(3, streamMs));
    QCOMPARE(streaming.last().first().toBool(), true);

    // Frames again: the back-off starts afresh, and the next stall waits one second again.
    const quint64 framesBack = receiver.sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver.sourceFrames() > framesBack + 30, streamMs);
    sender.stop();
    for (int second = 0; second < 30 && timedOut.size() < 2; ++second) {
        QTRY_VERIFY_WITH_TIMEOUT(clock.pendingTimers() > 0, streamMs);
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QCOMPARE(timedOut.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("Scheduling reconnect #1 in 1 s")), 2, streamMs);
    QVERIFY2(!log.contains(QStringLiteral("Scheduling reconnect #2")), qPrintable(log.lines().join('\n')));
    receiver.stop();
    QVERIFY(stopped.waitFor(3, streamMs));
}

void GstVideoReceiverTest::authStreamKeepsPasswordOut()
{
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtsp"), &error, QStringLiteral("pilot"), QStringLiteral("op@en")), qPrintable(error));
    const QString graphs = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/obk-pipeline-dot");
    QDir(graphs).removeRecursively();

    LogLineRecorder log;
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtspt"), sender.port()));
    receiver.setLifecycleManaged(true);
    receiver.setWidget(&_item);
    QueuedSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QueuedSignalSpy timedOut(&receiver, &VideoReceiver::timeout);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    GstElement *sink = makeFrameSink();
    receiver.start(1);
    receiver.startDecoding(sink);
    QVERIFY(decoding.waitFor(1, streamMs));
    // Graphs of the live pipeline show the source's every property, the credentials among them.
    receiver.dumpPipelineGraph(QStringLiteral("auth"));
    QVERIFY(drainWorker(receiver));

    // The server goes away: the source fails or stalls, and the watchdog stops the run.
    sender.stop();
    for (int second = 0; second < 30 && stopped.isEmpty(); ++second) {
        QTRY_VERIFY_WITH_TIMEOUT(clock.pendingTimers() > 0 || !stopped.isEmpty(), streamMs);
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 1, streamMs);
    gst_object_unref(sink);

    QStringList texts = log.lines();
    const QFileInfoList files = QDir(graphs).entryInfoList({QStringLiteral("*.dot")}, QDir::Files);
    QVERIFY2(!files.isEmpty(), qPrintable(log.lines().join('\n')));
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        texts << QString::fromUtf8(file.readAll());
    }
    const QString all = texts.join('\n');
    // The RTSP source is in the graph, by its element's name or its type's (GstRTSPSrc).
    QVERIFY(all.contains(QLatin1String("rtspsrc"), Qt::CaseInsensitive));
    QVERIFY2(!all.contains(QLatin1String("op@en")), "the password reached a log line or a graph");
    QVERIFY(!all.contains(QLatin1String("op%40en")));
}

void GstVideoReceiverTest::pipelineErrorStopsAndReports_data()
{
    QTest::addColumn<bool>("managed");
    QTest::newRow("owner restarts") << true;
    QTest::newRow("receiver reconnects") << false;
}

// A source that cannot reach its server fails the pipeline: the error is logged without the
// credentials, the graph saved, and the run stopped and (unless the owner restarts) retried.
void GstVideoReceiverTest::pipelineErrorStopsAndReports()
{
    QFETCH(bool, managed);
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    // A port the OS handed out and nobody listens on any more: the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const QString graphs = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/obk-pipeline-dot");
    QDir(graphs).removeRecursively();

    LogLineRecorder log;
    const auto owned = makeReceiver();
    GstVideoReceiver &receiver = *owned;
    receiver.setUri(uriFor(QStringLiteral("rtsp"), port));
    receiver.setLifecycleManaged(managed);
    QueuedSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    receiver.start(1);
    QVERIFY(started.waitFor(1, streamMs));
    QCOMPARE(started.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QVERIFY2(stopped.waitFor(1, streamMs), qPrintable(log.lines().join('\n')));
    if (!managed) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Scheduling reconnect #1 in 1 s after pipeline error")), streamMs);
    }
    QVERIFY(drainWorker(receiver));
    QCoreApplication::processEvents();

    const QStringList lines = log.lines();
    const auto firstIndex = [&lines](const QString &text) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text)) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    const QStringList criticals = log.linesAtLeast(QtCriticalMsg).filter(QStringLiteral("GStreamer error:"));
    QVERIFY2(!criticals.isEmpty(), qPrintable(lines.join('\n')));
    const qsizetype errorAt = firstIndex(QStringLiteral("GStreamer error:"));
    const qsizetype savedAt = firstIndex(QStringLiteral("Pipeline graph saved to"));
    const qsizetype stoppingAt = firstIndex(QStringLiteral("Stopping because of error"));
    QVERIFY2(errorAt >= 0 && savedAt > errorAt && stoppingAt > savedAt, qPrintable(lines.join('\n')));
    QCOMPARE(log.contains(QStringLiteral("Scheduling reconnect")), !managed);
    QVERIFY(!log.contains(QStringLiteral("Reconnecting (attempt")));
    const QFileInfoList files = QDir(graphs).entryInfoList({QStringLiteral("pipeline-error-*.dot")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    QVERIFY2(!lines.join('\n').contains(QLatin1String("op@en")), "the password reached a log line");
    QVERIFY(!lines.join('\n').contains(QLatin1String("op%40en")));

    // The pending retry belongs to the run its owner now stops.
    const qsizetype stops = stopped.size();
    receiver.stop();
    QVERIFY(stopped.waitFor(stops + 1, streamMs));
    clock.advance(30000);
    QCoreApplication::processEvents();
    QVERIFY(!log.contains(QStringLiteral("Reconnecting (attempt")));
}

// A failing source often posts more than one error for one loss: the run stops, and reports its
// stop, once. A second report would start a second chain of retries in its owner.
void GstVideoReceiverTest::errorsOfOneLossStopOnce()
{
    RecordingReceiver run(&_item);
    QVERIFY2(run.startSender(), qPrintable(run.senderError));
    GstVideoReceiver &receiver = run.receiver;
    receiver.start(30);
    receiver.startDecoding(run.sink);
    QVERIFY(run.decoding.waitFor(1, streamMs));

    for (const char *text : {"Could not read from resource.", "Internal data stream error."}) {
        GError *error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, text);
        gst_element_post_message(run.sink, gst_message_new_error(GST_OBJECT(run.sink), error, "lost"));
        g_error_free(error);
    }
    QVERIFY(run.stopped.waitFor(1, streamMs));
    QVERIFY(drainWorker(receiver));
    QCoreApplication::processEvents();
    QCOMPARE(run.stopped.size(), 1);
    QVERIFY(!receiver.streaming());
}

void GstVideoReceiverTest::reconnectDelays_data()
{
    QTest::addColumn<int>("previousAttempts");
    QTest::addColumn<int>("delay");
    const int delays[] = {1, 2, 4, 8, 16, 30, 30, 30};
    for (int i = 0; i < 8; ++i) {
        QTest::addRow("attempt %d", i + 1) << i << delays[i];
    }
    QTest::newRow("capped attempt count") << 30 << 30;
}

void GstVideoReceiverTest::reconnectDelays()
{
    QFETCH(int, previousAttempts);
    QFETCH(int, delay);
    QCOMPARE(GstVideoReceiver::reconnectDelaySecs(previousAttempts), delay);
}

OBK_REGISTER_TEST(GstVideoReceiverTest);
#include "GstVideoReceiverTest.moc"
