#include "GstVideoReceiver.h"

#include "GStreamer.h"
#include "GStreamerLogging.h"
#include "GstRecordingSampleCheck.h"
#include "GstSourceFactory.h"
#include "GstVideoWorker.h"
#include "HwBuffers/GstHwPathTelemetry.h"
#include "HwBuffers/HwBuffers.h"
#include "OBKQVideoSinkController.h"
#include "Sarvo/SarvoLog.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSize>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <gst/gst.h>

OBK_LOGGING_CATEGORY(GstVideoReceiverLog, "Video.GStreamer.GstVideoReceiver")

namespace {

QString redactedText(const gchar *text)
{
    return SarvoLog::redact(QString::fromUtf8(text ? text : ""));
}

// How long the decoder waits for a key frame, from its start or from a drop in front of it:
// ten seconds of a 30 fps stream, longer than the usual encoders' longest key-frame interval
// (250 frames). Only a stream that has no periodic key frames (intra refresh) is decoded from a
// delta frame, once that wait is over.
constexpr int decoderGateBudgetFrames = 300;

// A recording cut off (the program killed, the muxer failed) loses at most this much of its end.
constexpr int recordingFragmentMs = 1000;

// The queue in front of the decoder holds two frames once the decoder shows pictures, so a slow
// decoder never holds up the tee or the recording. A new decoder is built on that queue's thread,
// and a jitter buffer hands over several frames at once as it starts: two would then drop the key
// frame the decoder has to start from, and the gate would wait for the next one. Until the first
// picture, and the queue has emptied since, it holds four seconds of a 30 fps stream (a decoder
// is slow to build on a busy machine). A decoder slower to build than that (seconds, on a loaded
// machine) would have the key frame dropped from the queue and show its first picture only at the
// next key frame, which may be ten seconds on: until the first picture, the queue grows instead,
// up to a ceiling in frames and bytes past which it drops again.
constexpr guint decoderQueueBuffers = 2;
constexpr guint decoderQueueStartBuffers = 120;
constexpr guint decoderQueueStartMaxBuffers = 1200;
constexpr guint decoderQueueStartMaxBytes = 64 * 1024 * 1024;

// The queue in front of the recording never holds up the tee: a recording branch that takes in
// nothing while this many frames come (twenty seconds of a 30 fps stream: a muxer or a disk that
// no longer drains) is ended, and the picture goes on. Frames, not time: the queue measures time
// by the stream's own times, which jump ahead by seconds on a busy machine while the branch
// keeps up.
constexpr guint recorderQueueBuffers = 600;

// How long a stop waits for the pipeline to come down. Past it (a streaming thread that never
// comes back) the pipeline is left to come down on a GStreamer pool thread, cut off from the
// receiver, so that the stop, and the program's shut-down, end.
constexpr int pipelineStopBoundMs = 5000;

qint64 nowSecs()
{
    return OBKClock::nowUtc().toSecsSinceEpoch();
}

void releaseToNull(GstElement *element)
{
    gst_element_set_state(element, GST_STATE_NULL);
    gst_element_get_state(element, nullptr, nullptr, GST_CLOCK_TIME_NONE);
}

// Brings the element to NULL on a GStreamer pool thread; false if that did not end within the
// bound (the pool thread goes on with its own reference).
bool releaseToNullWithin(GstElement *element, int boundMs)
{
    struct Release
    {
        std::mutex mutex;
        std::condition_variable done;
        bool released = false;
    };
    // The pool thread takes its release out of here: GLib hands it the plain pointer through a
    // lock the thread checker cannot see, this mutex it can. An entry stays only while its pool
    // thread has yet to finish (for good, when the pipeline never comes down).
    static std::mutex pendingMutex;
    static std::map<Release *, std::shared_ptr<Release>> pending;
    auto release = std::make_shared<Release>();
    {
        const std::lock_guard<std::mutex> locker(pendingMutex);
        pending.emplace(release.get(), release);
    }
    gst_element_call_async(
        GST_ELEMENT(gst_object_ref(element)),
        +[](GstElement *target, gpointer data) {
            releaseToNull(target);
            gst_object_unref(target);
            std::shared_ptr<Release> state;
            {
                const std::lock_guard<std::mutex> locker(pendingMutex);
                state = std::move(pending.extract(static_cast<Release *>(data)).mapped());
            }
            const std::lock_guard<std::mutex> locker(state->mutex);
            state->released = true;
            state->done.notify_all();
        },
        release.get(), nullptr);
    std::unique_lock<std::mutex> locker(release->mutex);
    return release->done.wait_for(locker, std::chrono::milliseconds(boundMs), [&release] { return release->released; });
}

bool isIn(GstElement *element, GstElement *bin)
{
    GstObject *parent = gst_object_get_parent(GST_OBJECT(element));
    const bool inside = parent == GST_OBJECT(bin);
    if (parent) {
        gst_object_unref(parent);
    }
    return inside;
}

// The picture's size in caps, turned for orientations 1, 3, 6 and 7 (on its side); -1 where missing.
QSize videoSizeOf(GstCaps *caps)
{
    const GstStructure *structure = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    gint width = -1;
    gint height = -1;
    gint orientation = -1;
    if (structure) {
        gst_structure_get_int(structure, "width", &width);
        gst_structure_get_int(structure, "height", &height);
        if (gst_structure_get_int(structure, "video-orientation", &orientation) && orientation >= 0 && orientation <= 7
            && (0xCA & (1 << orientation))) {
            std::swap(width, height);
        }
    }
    return QSize(width, height);
}

// The recording branch is the bin "sinkbin" (see _makeFileSink) and everything in it.
bool isInRecordingBin(GstObject *source)
{
    GstObject *object = source ? GST_OBJECT(gst_object_ref(source)) : nullptr;
    while (object) {
        gchar *name = gst_object_get_name(object);
        const bool found = g_strcmp0(name, "sinkbin") == 0;
        g_free(name);
        if (found) {
            gst_object_unref(object);
            return true;
        }
        GstObject *parent = gst_object_get_parent(object);
        gst_object_unref(object);
        object = parent;
    }
    return false;
}

// How long a recording's stop may take to write the file's end before the branch is let go. A
// clean end takes well under a second; the bound is for a branch whose streaming thread never
// comes back (a muxer waiting for an output that no longer drains).
constexpr int recordingStopBoundMs = 20000;

bool sendEos(GstPad *pad)
{
    const bool sent = gst_pad_send_event(pad, gst_event_new_eos());
    if (sent) {
        qCDebug(GstVideoReceiverLog) << "Branch EOS was sent";
    } else {
        qCCritical(GstVideoReceiverLog) << "Branch EOS was NOT sent";
    }
    return sent;
}

// The recording branch's end-of-stream and its release run on a GStreamer pool thread, never on
// the worker: both take the branch's stream lock, which a streaming thread stuck inside the branch
// holds for as long as it is stuck.
void sendRecordingBranchEos(GstElement *, gpointer pad)
{
    sendEos(GST_PAD(pad));
}

void releaseRecordingBranch(GstElement *branch, gpointer)
{
    releaseToNull(branch);
    qCDebug(GstVideoReceiverLog) << "Abandoned recording branch released";
}

// A splitmuxsink location is a printf-style pattern: a literal "%" must be doubled.
QByteArray splitmuxLocation(const QString &videoFile)
{
    return QFile::encodeName(videoFile).replace("%", "%%");
}

} // namespace

struct GstVideoReceiverCallbacks
{
    static void onNewPad(GstElement *element, GstPad *pad, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        const std::lock_guard<std::recursive_mutex> locker(self->_streamingMutex);
        if (element == self->_source) {
            self->_onNewSourcePad(pad);
        } else if (element == self->_decoder) {
            self->_onNewDecoderPad(pad);
        } else {
            qCDebug(GstVideoReceiverLog) << "Unexpected call!";
        }
    }

    static GstPadProbeReturn teeProbe(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        static_cast<GstVideoReceiver *>(data)->_noteTeeFrame();
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn videoSinkProbe(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        // No lock here: this thread carries every frame, and the pad handlers may wait on it.
        static_cast<GstVideoReceiver *>(data)->_noteVideoSinkFrame();
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn eosProbe(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        GstEvent *event = gst_pad_probe_info_get_event(info);
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
            static_cast<GstVideoReceiver *>(data)->_sourceEndOfStream = true;
        }
        return GST_PAD_PROBE_OK;
    }

    // The recording branch's door. The file starts at a key frame, at time zero, and every frame
    // gets the file's own times (GstRecordingTimeline): the muxer never meets a frame without a
    // time or one before the last. The stream's segment gives way to one from zero, and the jitter
    // buffer's gaps (lost packets) stay out: splitmuxsink (1.22) takes a gap before the first
    // frame as the decoding time so far, and its input then loops without end, holding its lock.
    static GstPadProbeReturn recordingDoor(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        if (!info || !self) {
            qCCritical(GstVideoReceiverLog) << "Invalid arguments";
            return GST_PAD_PROBE_DROP;
        }
        if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent *event = gst_pad_probe_info_get_event(info);
            if (event && GST_EVENT_TYPE(event) == GST_EVENT_GAP) {
                return GST_PAD_PROBE_DROP;
            }
            if (event && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
                {
                    const std::lock_guard<std::mutex> locker(self->_recordingMutex);
                    gst_event_copy_segment(event, self->_recordingStreamSegment);
                }
                GstSegment fromZero;
                gst_segment_init(&fromZero, GST_FORMAT_TIME);
                GstEvent *replacement = gst_event_new_segment(&fromZero);
                gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
                gst_event_unref(event);
                GST_PAD_PROBE_INFO_DATA(info) = replacement;
            }
            return GST_PAD_PROBE_OK;
        }
        GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
        if (!buffer) {
            return GST_PAD_PROBE_DROP;
        }
        bool first = false;
        GstRecordingTimeline::Times times;
        {
            const std::lock_guard<std::mutex> locker(self->_recordingMutex);
            first = !self->_recordingTimeline.started();
            if (first && GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
                return GST_PAD_PROBE_DROP;
            }
            const GstSegment &segment = *self->_recordingStreamSegment;
            auto streamTime = [&segment](GstClockTime time) -> int64_t {
                if (!GST_CLOCK_TIME_IS_VALID(time)) {
                    return GstRecordingTimeline::none;
                }
                if (segment.format != GST_FORMAT_TIME) {
                    return int64_t(time);
                }
                // Running time: the stream's times as the rest of the pipeline counts them.
                const GstClockTime running = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, time);
                return GST_CLOCK_TIME_IS_VALID(running) ? int64_t(running) : GstRecordingTimeline::none;
            };
            times = self->_recordingTimeline.stamp(streamTime(GST_BUFFER_PTS(buffer)), streamTime(GST_BUFFER_DTS(buffer)),
                                                   g_get_monotonic_time() * 1000);
        }
        // The tee hands the same buffer to the picture: the recording's times go on a copy of its
        // metadata only.
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = GstClockTime(times.pts);
        GST_BUFFER_DTS(buffer) = GstClockTime(times.dts);
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        if (first) {
            qCDebug(GstVideoReceiverLog) << "Got keyframe, stop dropping buffers";
            emit self->recordingStarted(self->videoFile());
        }
        return GST_PAD_PROBE_OK;
    }

    // A decoder fed delta frames whose references it never had makes grey smears of stale
    // content until the next key frame. The queue in front of it drops frames whenever the
    // decoder falls behind (a new decoder's first frames, a stream the machine only just decodes
    // in time, such as 4:4:4 at 10 or 12 bits): after every such drop it waits for a key frame.
    static GstPadProbeReturn decoderKeyFrameGate(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        GstBuffer *buffer = info ? gst_pad_probe_info_get_buffer(info) : nullptr;
        if (!buffer || !self->_decoderGateArmed.load()) {
            return GST_PAD_PROBE_OK;
        }
        if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
            self->_decoderGateArmed = false;
            return GST_PAD_PROBE_OK;
        }
        if (self->_decoderGateBudget.fetch_sub(1) <= 0) {
            self->_decoderGateArmed = false;
            qCDebug(GstVideoReceiverLog) << "Key-frame wait used up its" << decoderGateBudgetFrames << "frames: decoding from a delta frame";
            return GST_PAD_PROBE_OK;
        }
        return GST_PAD_PROBE_DROP;
    }

    // Caps can reach the decoder before the picture size is in them: an H.265 parser hands on its
    // input caps until it has read a parameter set. The size is told again whenever caps with a
    // different one pass, once decoding has told the first.
    static GstPadProbeReturn decoderCapsWatch(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        GstEvent *event = gst_pad_probe_info_get_event(info);
        if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
            return GST_PAD_PROBE_OK;
        }
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const QSize size = videoSizeOf(caps);
        auto *self = static_cast<GstVideoReceiver *>(data);
        const std::lock_guard<std::mutex> locker(self->_videoSizeMutex);
        if (self->_videoSizeTold && size.isValid() && size != self->_toldVideoSize) {
            self->_toldVideoSize = size;
            emit self->videoSizeChanged(size);
        }
        return GST_PAD_PROBE_OK;
    }

    static void onDecoderQueueUnderrun(GstElement *queue, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        if (self->_decoding.load() && self->_decoderQueueWide.exchange(false)) {
            g_object_set(queue, "max-size-buffers", decoderQueueBuffers, nullptr);
        }
    }

    // Emitted as the full queue is about to drop its oldest frame; the queue checks its size again
    // after this returns.
    static void onDecoderQueueOverrun(GstElement *queue, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        if (self->_decoderQueueWide.load() && !self->_decoding.load()) {
            guint buffers = 0;
            guint bytes = 0;
            g_object_get(queue, "max-size-buffers", &buffers, "current-level-bytes", &bytes, nullptr);
            if (buffers < decoderQueueStartMaxBuffers && bytes < decoderQueueStartMaxBytes) {
                const guint grown = std::min(buffers * 2, decoderQueueStartMaxBuffers);
                g_object_set(queue, "max-size-buffers", grown, nullptr);
                qCDebug(GstVideoReceiverLog) << "Decoder still starting: the queue in front of it now holds" << grown << "frames";
                return;
            }
        }
        // The budget first: the gate reads it once it sees the arming.
        if (!self->_decoderGateArmed.load()) {
            self->_decoderGateBudget = decoderGateBudgetFrames;
            self->_decoderGateArmed = true;
        }
    }

    // The recording queue is full: the branch behind it takes in nothing. The valve is closed here,
    // on the source's thread, and the worker lets the branch go; the queue drops its oldest frames
    // meanwhile, so the tee and the picture never wait for it.
    static void onRecorderQueueOverrun(GstElement *queue, gpointer data)
    {
        GstPad *queueSrc = gst_element_get_static_pad(queue, "src");
        GstPad *valveSink = queueSrc ? gst_pad_get_peer(queueSrc) : nullptr;
        GstElement *valve = valveSink ? gst_pad_get_parent_element(valveSink) : nullptr;
        gboolean dropping = TRUE;
        if (valve) {
            g_object_get(valve, "drop", &dropping, nullptr);
            if (!dropping) {
                g_object_set(valve, "drop", TRUE, nullptr);
            }
            gst_object_unref(valve);
        }
        if (valveSink) {
            gst_object_unref(valveSink);
        }
        if (queueSrc) {
            gst_object_unref(queueSrc);
        }
        if (!dropping) {
            auto *self = static_cast<GstVideoReceiver *>(data);
            self->_worker->postTask([self] { self->_abandonStalledRecording(); });
        }
    }

    // The first caps at the tee complete a recording that was asked for before them. A buffer
    // counts too: caps that passed just before the probe was added are current by then.
    static GstPadProbeReturn capsWatch(GstPad *pad, GstPadProbeInfo *info, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        GstCaps *caps = nullptr;
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            caps = gst_pad_get_current_caps(pad);
        } else if (GstEvent *event = gst_pad_probe_info_get_event(info); event && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            gst_event_parse_caps(event, &caps);
            gst_caps_ref(caps);
        }
        if (!caps) {
            return GST_PAD_PROBE_OK;
        }
        quint64 request = 0;
        {
            const std::lock_guard<std::mutex> locker(self->_recordingMutex);
            self->_capsProbeId = 0;
            request = self->_recordingRequest;
        }
        std::shared_ptr<GstCaps> held(caps, gst_caps_unref);
        self->_worker->postTask([self, request, held] {
            QString file;
            {
                const std::lock_guard<std::mutex> locker(self->_recordingMutex);
                if (request != self->_recordingRequest || self->_pendingRecordingFile.isEmpty()) {
                    return;
                }
                file = std::exchange(self->_pendingRecordingFile, QString());
            }
            self->_beginRecording(file, self->_pendingRecordingFormat, held.get());
        });
        return GST_PAD_PROBE_REMOVE;
    }

    // Answers context requests, hands every other message to the handler on the posting thread,
    // and keeps none in the bus queue unless a stop is reading it.
    static GstBusSyncReply busSync(GstBus *bus, GstMessage *message, gpointer data)
    {
        if (HwBuffers::busSyncHandler(bus, message, nullptr) == GST_BUS_DROP) {
            return GST_BUS_DROP;
        }
        auto *self = static_cast<GstVideoReceiver *>(data);
        if (self->_queueBusMessages.load()) {
            return GST_BUS_PASS;
        }
        // As the other streaming-thread handlers: stop() takes this lock once the pipeline is
        // down and the handler is off, so none is still running against a receiver going away.
        const std::lock_guard<std::recursive_mutex> locker(self->_streamingMutex);
        onBusMessage(bus, message, data);
        return GST_BUS_DROP;
    }

    // A MOV or MP4 muxer refuses a frame without a presentation time ("Buffer has no PTS"), which
    // would end the whole recording. The recording's door gives every frame a time; should the
    // parser behind it still hand on one without, that frame is left out of the file. So is a
    // sample without a picture, and one whose time is not after the last is set just after it
    // (GstRecordingSampleCheck).
    static GstPadProbeReturn checkSample(GstPad *, GstPadProbeInfo *info, gpointer data)
    {
        GstBuffer *buffer = gst_pad_probe_info_get_buffer(info);
        if (!buffer) {
            return GST_PAD_PROBE_OK;
        }
        if (!GST_BUFFER_PTS_IS_VALID(buffer)) {
            qCWarning(GstVideoReceiverLog) << "Recording: a frame without a time stamp was left out of the file";
            return GST_PAD_PROBE_DROP;
        }
        auto *check = static_cast<GstRecordingSampleCheck *>(data);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const bool picture = check->holdsPicture(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
            if (!picture) {
                qCDebug(GstVideoReceiverLog) << "Recording: a sample without a picture was left out of the file," << map.size << "bytes";
                return GST_PAD_PROBE_DROP;
            }
        }
        const bool decodingTimed = GST_BUFFER_DTS_IS_VALID(buffer);
        const auto own = int64_t(decodingTimed ? GST_BUFFER_DTS(buffer) : GST_BUFFER_PTS(buffer));
        const int64_t time = check->decodingTime(own);
        if (time != own) {
            qCDebug(GstVideoReceiverLog) << "Recording: a sample at the time of the one before was set" << (time - own) / 1000
                                         << "us on";
            buffer = gst_buffer_make_writable(buffer);
            GST_BUFFER_PTS(buffer) += GstClockTime(time - own);
            if (decodingTimed) {
                GST_BUFFER_DTS(buffer) = GstClockTime(time);
            }
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
        }
        return GST_PAD_PROBE_OK;
    }

    // A stopping recording takes in nothing new at the queue in front of it, while what the
    // queue holds drains into the file.
    static GstPadProbeReturn refuseWhileDraining(GstPad *, GstPadProbeInfo *, gpointer)
    {
        return GST_PAD_PROBE_DROP;
    }

    // The queue in front of the recording ran empty: a stop waiting for it to drain goes on.
    static void onRecorderQueueUnderrun(GstElement *, gpointer data)
    {
        auto *self = static_cast<GstVideoReceiver *>(data);
        if (self->_recordingDraining.exchange(false)) {
            self->_worker->postTask([self] { self->_finishRecordingStop(); });
        }
    }

    static void onMuxerAdded(GstElement *, GstElement *muxer, gpointer)
    {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(muxer), "fragment-mode")) {
            g_object_set(muxer, "fragment-duration", guint(recordingFragmentMs), nullptr);
            gst_util_set_object_arg(G_OBJECT(muxer), "fragment-mode", "first-moov-then-finalise");
        }
    }

    static void onFileSinkAdded(GstElement *, GstElement *sink, gpointer)
    {
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "buffer-mode")) {
            gst_util_set_object_arg(G_OBJECT(sink), "buffer-mode", "unbuffered");
        }
    }

    static gboolean onBusMessage(GstBus *, GstMessage *message, gpointer data);
};

GstVideoReceiver::GstVideoReceiver(QObject *parent)
    : VideoReceiver(parent)
    , _worker(new GstVideoWorker(this))
    , _recordingStreamSegment(gst_segment_new())
{
    GStreamer::preloadDecoders();
    _worker->start();
    connect(&_watchdogTimer, &OBKTimer::timeout, this, &GstVideoReceiver::_watchdog);
    qCDebug(GstVideoReceiverLog) << this;
}

GstVideoReceiver::~GstVideoReceiver()
{
    stop();
    // Waits for the stop to end, however long a recording takes to finalise:
    // a worker thread destroyed while running would take the process down.
    _worker->shutdown(ULONG_MAX);
    gst_segment_free(_recordingStreamSegment);
    qCDebug(GstVideoReceiverLog) << this;
}

void GstVideoReceiver::shutdown()
{
    // The stop is queued on the worker before the end of its loop.
    stop();
    _worker->requestShutdown();
}

bool GstVideoReceiver::waitForShutdown(std::chrono::milliseconds bound)
{
    return _worker->wait(QDeadlineTimer(qint64(bound.count())));
}

QString GstVideoReceiver::decoderName() const
{
    const std::lock_guard<std::mutex> locker(_statsMutex);
    return _decoderName;
}

bool GstVideoReceiver::_onWorker() const
{
    return QThread::currentThread() == _worker;
}

GstElement *GstVideoReceiver::_pipelineRef() const
{
    const std::lock_guard<std::mutex> locker(_pipelineMutex);
    return _pipeline ? GST_ELEMENT(gst_object_ref(_pipeline)) : nullptr;
}

QString GstVideoReceiver::_loggedUri() const
{
    return GStreamer::loggableUri(uri());
}

void GstVideoReceiver::_dump(const char *tag)
{
    if (_pipeline) {
        GST_DEBUG_BIN_TO_DOT_FILE(GST_BIN(_pipeline), GST_DEBUG_GRAPH_SHOW_ALL, tag);
    }
}

void GstVideoReceiver::_failStart(const char *message, std::initializer_list<GstElement *> loose)
{
    if (message) {
        qCCritical(GstVideoReceiverLog) << message;
    }
    qCCritical(GstVideoReceiverLog) << "Failed";
    for (GstElement *element : loose) {
        if (element) {
            gst_object_unref(gst_object_ref_sink(element));
        }
    }
    if (_pipeline) {
        // The state changes below post from this thread while streaming threads may still hold
        // the handlers' lock: messages wait in the bus, which goes with the pipeline.
        _queueBusMessages = true;
        releaseToNull(_pipeline);
        _detachBus();
        const std::lock_guard<std::mutex> locker(_pipelineMutex);
        gst_object_unref(_pipeline);
        _pipeline = nullptr;
    }
    _source = _tee = _decoderValve = _recorderValve = _recorderQueue = nullptr;
    emit onStartComplete(STATUS_FAIL);
}

// The bus may outlive the pipeline (a message holds it): its handler must not reach this
// receiver once the pipeline is let go.
void GstVideoReceiver::_detachBus()
{
    if (GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(_pipeline))) {
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }
}

void GstVideoReceiver::start(uint32_t timeout)
{
    if (!_onWorker()) {
        _worker->postTask([this, timeout] { start(timeout); });
        return;
    }
    if (_pipeline) {
        qCDebug(GstVideoReceiverLog) << "Already running!" << _loggedUri();
        emit onStartComplete(STATUS_INVALID_STATE);
        return;
    }
    const QString sourceUri = uri();
    if (sourceUri.isEmpty()) {
        qCDebug(GstVideoReceiverLog) << "Failed because URI is not specified";
        emit onStartComplete(STATUS_INVALID_URL);
        return;
    }
    _timeout = timeout;
    const bool lowLatency = _lowLatency.load();
    _bufferMode = lowLatency ? -1 : 0;
    qCDebug(GstVideoReceiverLog) << "Starting" << _loggedUri() << ", lowLatency" << lowLatency << ", timeout" << _timeout;
    static std::once_flag dotNote;
    std::call_once(dotNote, [] {
        if (qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR").isEmpty()) {
            qCInfo(GstVideoReceiverLog) << "Pipeline dot-graph dumps are disabled. Set GST_DEBUG_DUMP_DOT_DIR=/path/to/dir to enable.";
        }
    });

    ++_run;
    _sourceEndOfStream = false;
    _decoderBehindTold = false;
    _tee = gst_element_factory_make("tee", nullptr);
    if (!_tee) {
        _failStart("gst_element_factory_make('tee') failed", {});
        return;
    }
    GstPad *teeSink = gst_element_get_static_pad(_tee, "sink");
    if (!teeSink) {
        GstElement *tee = _tee;
        _failStart("gst_element_get_static_pad() failed", {tee});
        return;
    }
    _lastSourceFrameSecs = 0;
    _teeProbeId = gst_pad_add_probe(teeSink, GST_PAD_PROBE_TYPE_BUFFER, GstVideoReceiverCallbacks::teeProbe, this, nullptr);
    gst_object_unref(teeSink);
    if (!_teeProbeId) {
        GstElement *tee = _tee;
        _failStart("gst_pad_add_probe(_teeProbe) failed", {tee});
        return;
    }

    GstElement *decoderQueue = gst_element_factory_make("queue", nullptr);
    GstElement *recorderQueue = gst_element_factory_make("queue", nullptr);
    if (!decoderQueue || !recorderQueue) {
        GstElement *tee = _tee;
        _failStart("gst_element_factory_make('queue') failed", {tee, decoderQueue, recorderQueue});
        return;
    }
    // Oldest dropped: a slow decoder never holds up the tee or the recording.
    g_object_set(decoderQueue, "leaky", 2, "max-size-buffers", decoderQueueBuffers, "max-size-bytes", 0, "max-size-time", guint64(0),
                 nullptr);
    g_object_set(recorderQueue, "leaky", 2, "max-size-buffers", recorderQueueBuffers, "max-size-bytes", 0, "max-size-time",
                 guint64(0), nullptr);
    g_signal_connect(recorderQueue, "overrun", G_CALLBACK(GstVideoReceiverCallbacks::onRecorderQueueOverrun), this);
    g_signal_connect(recorderQueue, "underrun", G_CALLBACK(GstVideoReceiverCallbacks::onRecorderQueueUnderrun), this);
    _recorderQueue = recorderQueue;
    _decoderValve = gst_element_factory_make("valve", nullptr);
    _recorderValve = gst_element_factory_make("valve", nullptr);
    if (!_decoderValve || !_recorderValve) {
        GstElement *tee = _tee, *dv = _decoderValve, *rv = _recorderValve;
        _failStart("gst_element_factory_make('valve') failed", {tee, decoderQueue, recorderQueue, dv, rv});
        return;
    }
    g_object_set(_decoderValve, "drop", TRUE, nullptr);
    g_object_set(_recorderValve, "drop", TRUE, nullptr);
    _decoderGateArmed = false;
    g_signal_connect(decoderQueue, "overrun", G_CALLBACK(GstVideoReceiverCallbacks::onDecoderQueueOverrun), this);
    g_signal_connect(decoderQueue, "underrun", G_CALLBACK(GstVideoReceiverCallbacks::onDecoderQueueUnderrun), this);
    if (GstPad *valveSrc = gst_element_get_static_pad(_decoderValve, "src")) {
        _decoderValveProbeIds[0] =
            gst_pad_add_probe(valveSrc, GST_PAD_PROBE_TYPE_BUFFER, GstVideoReceiverCallbacks::decoderKeyFrameGate, this, nullptr);
        _decoderValveProbeIds[1] =
            gst_pad_add_probe(valveSrc, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, GstVideoReceiverCallbacks::decoderCapsWatch, this, nullptr);
        gst_object_unref(valveSrc);
    }
    GstElement *pipeline = gst_pipeline_new("receiver");
    if (!pipeline) {
        GstElement *tee = _tee, *dv = _decoderValve, *rv = _recorderValve;
        _failStart("gst_pipeline_new() failed", {tee, decoderQueue, recorderQueue, dv, rv});
        return;
    }
    g_object_set(pipeline, "message-forward", TRUE, nullptr);
    {
        const std::lock_guard<std::mutex> locker(_pipelineMutex);
        _pipeline = GST_ELEMENT(gst_object_ref_sink(pipeline));
    }

    const uint32_t mode = _bufferMode < 0 ? 0 : 1;
    const int jitterMs = _rtpJitterLatencyMs.load();
    const GStreamer::SourceFactory::Config config{mode, jitterMs, jitterMs >= 40 && mode != 0, stunServer()};
    _source = GStreamer::SourceFactory::create(sourceUri, config);
    if (!_source) {
        GstElement *tee = _tee, *dv = _decoderValve, *rv = _recorderValve;
        _failStart("SourceFactory::create() failed", {tee, decoderQueue, recorderQueue, dv, rv});
        return;
    }
    gst_bin_add_many(GST_BIN(_pipeline), _source, _tee, decoderQueue, _decoderValve, recorderQueue, _recorderValve, nullptr);
    {
        // From here on the source's streaming threads may complete the branches.
        const std::lock_guard<std::recursive_mutex> locker(_streamingMutex);
        if (GST_ELEMENT(_source)->srcpads) {
            _onNewSourcePad(GST_PAD(GST_ELEMENT(_source)->srcpads->data));
        } else {
            g_signal_connect(_source, "pad-added", G_CALLBACK(GstVideoReceiverCallbacks::onNewPad), this);
        }
    }
    if (!gst_element_link_many(_tee, decoderQueue, _decoderValve, nullptr)) {
        _failStart("Unable to link decoder queue", {});
        return;
    }
    if (!gst_element_link_many(_tee, recorderQueue, _recorderValve, nullptr)) {
        _failStart("Unable to link recorder queue", {});
        return;
    }

    _queueBusMessages = false;
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(_pipeline));
    gst_bus_set_sync_handler(bus, GstVideoReceiverCallbacks::busSync, this, nullptr);
    gst_object_unref(bus);

    _dump("pipeline-initial");
    if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        _failStart(nullptr, {});
        return;
    }
    _dump("pipeline-started");
    qCDebug(GstVideoReceiverLog) << "Started" << _loggedUri();
    _handOver([this] { _startWatchdogTimer(); });
    emit onStartComplete(STATUS_OK);
}

bool GstVideoReceiver::_finaliseRecordingOnStop()
{
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(_pipeline));
    if (!bus) {
        qCCritical(GstVideoReceiverLog) << "gst_pipeline_get_bus() failed";
        return false;
    }
    bool done = true;
    // From here on the messages wait in the queue for this loop; none older than this stop is there.
    _queueBusMessages = true;
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gboolean dropping = TRUE;
    g_object_get(_recorderValve, "drop", &dropping, nullptr);
    if (!dropping) {
        gst_element_send_event(_pipeline, gst_event_new_eos());
        constexpr qint64 budgetMs = 3000;
        // Monotonic: a wall clock set back or forward must not stretch or cut the finalisation.
        const QDeadlineTimer deadline(budgetMs);
        done = false;
        while (!done) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0) {
                break;
            }
            GstMessage *message = gst_bus_timed_pop_filtered(bus, GstClockTime(left) * GST_MSECOND,
                                                             GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT));
            if (!message) {
                break;
            }
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_EOS:
                qCDebug(GstVideoReceiverLog) << "End of stream received (fallback path)";
                done = true;
                break;
            case GST_MESSAGE_ERROR:
                qCCritical(GstVideoReceiverLog) << "Error stopping pipeline!";
                done = true;
                break;
            default:
                if (gst_message_has_name(message, "splitmuxsink-fragment-closed")) {
                    qCDebug(GstVideoReceiverLog) << "splitmuxsink fragment finalized";
                    done = true;
                }
                break;
            }
            gst_message_unref(message);
        }
        if (!done) {
            qCWarning(GstVideoReceiverLog) << "splitmuxsink finalize signal not received within" << budgetMs
                                           << "ms — forcing pipeline NULL (recording may be truncated; "
                                           << "the fragments written so far keep the file playable)";
        }
    }
    gst_object_unref(bus);
    return done;
}

void GstVideoReceiver::stop()
{
    if (!_onWorker()) {
        _worker->postTask([this] { stop(); });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Stopping" << _loggedUri();
    ++_stopGeneration;
    _handOver([this] { _stopWatchdogTimer(); });

    if (_tee && _teeProbeId) {
        GstPad *teeSink = gst_element_get_static_pad(_tee, "sink");
        if (teeSink) {
            gst_pad_remove_probe(teeSink, _teeProbeId);
            gst_object_unref(teeSink);
        }
    }
    _teeProbeId = 0;

    if (_pipeline) {
        if (!_finaliseRecordingOnStop() && _fileSink) {
            // Its streaming thread may never come back: the branch comes down apart from the
            // pipeline, on a pool thread.
            g_object_set(_recorderValve, "drop", TRUE, nullptr);
            if (GstPad *branch = _unlinkBranch(_recorderValve)) {
                gst_object_unref(branch);
            }
            _letRecordingBranchGo();
        }
        const bool down = releaseToNullWithin(_pipeline, pipelineStopBoundMs);
        _detachBus();
        if (!down) {
            qCWarning(GstVideoReceiverLog) << "Pipeline did not stop within" << pipelineStopBoundMs / 1000
                                           << "s: left to stop on its own, cut off from the receiver" << _loggedUri();
            _disownPipeline();
        } else {
            // The streaming threads are idle now; what their handlers wrote is the worker's again.
            const std::lock_guard<std::recursive_mutex> collect(_streamingMutex);
        }
        if (_fileSink || _recording) {
            _shutdownRecordingBranch();
        }
        if (_videoSink) {
            _shutdownDecodingBranch();
        }
        _dump("pipeline-stopped");
        {
            const std::lock_guard<std::mutex> locker(_pipelineMutex);
            gst_object_unref(_pipeline);
            _pipeline = nullptr;
        }
        _pipelineAbandoned = false;
        _recorderValve = _decoderValve = _tee = _source = _recorderQueue = nullptr;
        _lastSourceFrameSecs = 0;
        if (_streaming) {
            _streaming = false;
            qCDebug(GstVideoReceiverLog) << "Streaming stopped" << _loggedUri();
            _handOver([this] { emit streamingChanged(false); });
        } else {
            qCDebug(GstVideoReceiverLog) << "Streaming did not start" << _loggedUri();
        }
    }
    qCDebug(GstVideoReceiverLog) << "Stopped" << _loggedUri();
    const HwBuffers::StatsSummary summary = HwBuffers::statsSummary(true);
    if (summary.total != 0) {
        qCInfo(GstVideoReceiverLog).noquote() << "HW path stats" << _loggedUri()
                                              << summary.text + GstHwPathTelemetry::instance().takeStopReportFields();
    }
    // Emitted on the owner's thread, in order with the rest of the stop: a queued signal's
    // argument would be copied here and read there past Qt's queue lock, which the thread checker
    // cannot see.
    _handOver([this] { emit onStopComplete(STATUS_OK); });
}

void GstVideoReceiver::startDecoding(VideoSinkHandle sink)
{
    if (!sink) {
        qCCritical(GstVideoReceiverLog) << "VideoSink is NULL" << _loggedUri();
        return;
    }
    if (!_onWorker()) {
        // The sink must outlive the queued call.
        gst_object_ref(GST_OBJECT(sink));
        _worker->postTask([this, sink] {
            startDecoding(sink);
            gst_object_unref(GST_OBJECT(sink));
        });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Starting decoding" << _loggedUri();
    if (!_widget) {
        qCDebug(GstVideoReceiverLog) << "Video Widget is NULL" << _loggedUri();
        emit onStartDecodingComplete(STATUS_FAIL);
        return;
    }
    if (!_pipeline && _videoSink) {
        gst_object_unref(_videoSink);
        _videoSink = nullptr;
    }
    if (_videoSink || _decoding) {
        qCDebug(GstVideoReceiverLog) << "Already decoding!" << _loggedUri();
        emit onStartDecodingComplete(STATUS_INVALID_STATE);
        return;
    }
    auto *videoSink = static_cast<GstElement *>(sink);
    GstPad *pad = gst_element_get_static_pad(videoSink, "sink");
    if (!pad) {
        qCCritical(GstVideoReceiverLog) << "Unable to find sink pad of video sink" << _loggedUri();
        emit onStartDecodingComplete(STATUS_FAIL);
        return;
    }
    // The source's pad handler may be completing the decoding branch on a streaming thread at
    // this moment: whichever comes second adds the decoder, exactly once.
    const std::lock_guard<std::recursive_mutex> locker(_streamingMutex);
    _lastVideoFrameSecs = 0;
    _decoderFirstFramePending = true;
    _videoSinkProbeId = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, GstVideoReceiverCallbacks::videoSinkProbe, this, nullptr);
    gst_object_unref(pad);
    _videoSink = GST_ELEMENT(gst_object_ref(videoSink));
    _stopDecodingRequested = false;

    if (!_streaming) {
        emit onStartDecodingComplete(STATUS_OK);
        return;
    }
    _putSinkIntoPipeline();
    if (!_addDecoder(_decoderValve)) {
        qCCritical(GstVideoReceiverLog) << "_addDecoder() failed" << _loggedUri();
        _shutdownDecodingBranch();
        emit onStartDecodingComplete(STATUS_FAIL);
        return;
    }
    g_object_set(_decoderValve, "drop", FALSE, nullptr);
    qCDebug(GstVideoReceiverLog) << "Decoding started" << _loggedUri();
    emit onStartDecodingComplete(STATUS_OK);
}

void GstVideoReceiver::stopDecoding()
{
    if (!_onWorker()) {
        _worker->postTask([this] { stopDecoding(); });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Stopping decoding" << _loggedUri();
    if (!_pipeline || !_videoSink) {
        qCDebug(GstVideoReceiverLog) << "Not decoding!" << _loggedUri();
        emit onStopDecodingComplete(STATUS_INVALID_STATE);
        return;
    }
    g_object_set(_decoderValve, "drop", TRUE, nullptr);
    _stopDecodingRequested = true;
    GstPad *branch = _unlinkBranch(_decoderValve);
    const bool sent = branch && sendEos(branch);
    if (branch) {
        gst_object_unref(branch);
    }
    emit onStopDecodingComplete(sent ? STATUS_OK : STATUS_FAIL);
}

GstElement *GstVideoReceiver::_makeFileSink(const QString &videoFile, FILE_FORMAT format, GstCaps *caps)
{
    static const char *const muxers[] = {"matroskamux", "qtmux", "mp4mux"};
    if (format < FILE_FORMAT_MIN || format > FILE_FORMAT_MAX) {
        qCCritical(GstVideoReceiverLog) << "Unsupported file format";
        return nullptr;
    }
    GstElement *splitmux = gst_element_factory_make("splitmuxsink", nullptr);
    if (!splitmux) {
        qCCritical(GstVideoReceiverLog) << "gst_element_factory_make('splitmuxsink') failed";
        return nullptr;
    }
    g_object_set(splitmux, "muxer-factory", muxers[format], "location", splitmuxLocation(videoFile).constData(), "max-size-time",
                 guint64(0), "max-size-bytes", guint64(0), "async-finalize", TRUE, "message-forward", TRUE, nullptr);
    // What was received must be in the file even when the program dies or the muxer fails before
    // the end is written. A MOV or MP4 muxer otherwise keeps the pictures in a temporary file and
    // writes the target only when it finalises: it is written in fragments of a second as it goes
    // (and made an ordinary file at a clean end); Matroska writes its clusters as it goes anyway.
    // The file sink writes each piece at once rather than holding the last 64 KiB.
    g_signal_connect(splitmux, "muxer-added", G_CALLBACK(GstVideoReceiverCallbacks::onMuxerAdded), nullptr);
    g_signal_connect(splitmux, "sink-added", G_CALLBACK(GstVideoReceiverCallbacks::onFileSinkAdded), nullptr);
    GstElement *bin = gst_bin_new("sinkbin");
    if (!bin) {
        qCCritical(GstVideoReceiverLog) << "gst_bin_new('sinkbin') failed";
        gst_object_unref(gst_object_ref_sink(splitmux));
        return nullptr;
    }
    gst_object_ref_sink(bin);
    // The branch's file sink waits for its first frame as it starts. Told to the pipeline, that
    // wait would take the whole pipeline back to PAUSED until the frame is written: the live
    // source stops, and on a busy machine the jitter buffer comes back from seconds of stored
    // packets with times that jump. The bin keeps the wait to itself.
    g_object_set(bin, "async-handling", TRUE, nullptr);
    GstPad *pad = gst_element_request_pad_simple(splitmux, "video");
    if (!pad) {
        qCCritical(GstVideoReceiverLog) << "gst_element_request_pad_simple(splitmuxsink, video) failed";
        gst_object_unref(gst_object_ref_sink(splitmux));
        gst_object_unref(bin);
        return nullptr;
    }
    if (!gst_bin_add(GST_BIN(bin), splitmux)) {
        qCCritical(GstVideoReceiverLog) << "gst_bin_add(splitmuxsink) failed";
        gst_element_release_request_pad(splitmux, pad);
        gst_object_unref(pad);
        gst_object_unref(gst_object_ref_sink(splitmux));
        gst_object_unref(bin);
        return nullptr;
    }
    // H.264/H.265 come as byte-stream; the containers take avc/hvc1, which the parser makes with
    // codec_data from the parameter sets in front of the first key frame.
    const GstStructure *structure = caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    const char *parserName = !structure                                        ? nullptr
                             : gst_structure_has_name(structure, "video/x-h264") ? "h264parse"
                             : gst_structure_has_name(structure, "video/x-h265") ? "h265parse"
                                                                                 : nullptr;
    const auto codec = !parserName                         ? GstRecordingSampleCheck::Codec::Other
                       : qstrcmp(parserName, "h264parse") == 0 ? GstRecordingSampleCheck::Codec::H264
                                                               : GstRecordingSampleCheck::Codec::H265;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, GstVideoReceiverCallbacks::checkSample, new GstRecordingSampleCheck(codec),
                      +[](gpointer check) { delete static_cast<GstRecordingSampleCheck *>(check); });
    if (parserName) {
        GstElement *parser = gst_element_factory_make(parserName, nullptr);
        GstPad *parserSink = parser ? gst_element_get_static_pad(parser, "sink") : nullptr;
        GstPad *parserSrc = parser ? gst_element_get_static_pad(parser, "src") : nullptr;
        const bool linked = parser && gst_bin_add(GST_BIN(bin), parser) && gst_pad_link(parserSrc, pad) == GST_PAD_LINK_OK;
        if (parserSrc) {
            gst_object_unref(parserSrc);
        }
        gst_object_unref(pad);
        pad = parserSink;
        if (!linked) {
            qCCritical(GstVideoReceiverLog) << "Unable to put" << parserName << "in front of the muxer";
            if (parser && !isIn(parser, bin)) {
                gst_object_unref(gst_object_ref_sink(parser));
            }
            if (pad) {
                gst_object_unref(pad);
            }
            gst_object_unref(bin);
            return nullptr;
        }
    }
    GstPad *ghost = gst_ghost_pad_new("sink", pad);
    gst_object_unref(pad);
    if (!ghost) {
        qCCritical(GstVideoReceiverLog) << "gst_ghost_pad_new() failed";
        gst_object_unref(bin);
        return nullptr;
    }
    if (!gst_element_add_pad(bin, ghost)) {
        qCCritical(GstVideoReceiverLog) << "gst_element_add_pad(ghost) failed";
        gst_object_unref(ghost);
        gst_object_unref(bin);
        return nullptr;
    }
    return bin;
}

void GstVideoReceiver::startRecording(const QString &videoFile, FILE_FORMAT format)
{
    if (!_onWorker()) {
        _worker->postTask([this, videoFile, format] { startRecording(videoFile, format); });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Starting recording" << _loggedUri();
    if (!_pipeline) {
        qCDebug(GstVideoReceiverLog) << "Streaming is not active!" << _loggedUri();
        emit onStartRecordingComplete(STATUS_INVALID_STATE);
        return;
    }
    if (_recording) {
        qCDebug(GstVideoReceiverLog) << "Already recording!" << _loggedUri();
        emit onStartRecordingComplete(STATUS_INVALID_STATE);
        return;
    }
    qCDebug(GstVideoReceiverLog) << "New video file:" << videoFile << _loggedUri();
    GstCaps *caps = nullptr;
    if (GstPad *teeSink = gst_element_get_static_pad(_tee, "sink")) {
        caps = gst_pad_get_current_caps(teeSink);
        if (!caps) {
            // No frame has reached the tee yet, so the muxer could not be given a format: the branch
            // is built when the first caps arrive. Until then the recording counts as started.
            const std::lock_guard<std::mutex> locker(_recordingMutex);
            ++_recordingRequest;
            _pendingRecordingFile = videoFile;
            _pendingRecordingFormat = format;
            _capsProbeId = gst_pad_add_probe(teeSink, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                                             GstVideoReceiverCallbacks::capsWatch, this, nullptr);
        }
        gst_object_unref(teeSink);
    }
    if (!caps) {
        qCDebug(GstVideoReceiverLog) << "Recording waits for the stream's format" << _loggedUri();
        _setVideoFile(videoFile);
        _stopRecordingRequested = false;
        _recording = true;
        emit onStartRecordingComplete(STATUS_OK);
        emit recordingChanged(true);
        return;
    }
    _beginRecording(videoFile, format, caps);
    gst_caps_unref(caps);
}

void GstVideoReceiver::_cancelRecordingWait()
{
    unsigned long probe = 0;
    {
        const std::lock_guard<std::mutex> locker(_recordingMutex);
        ++_recordingRequest;
        _pendingRecordingFile.clear();
        probe = std::exchange(_capsProbeId, 0ul);
    }
    if (probe && _tee) {
        if (GstPad *teeSink = gst_element_get_static_pad(_tee, "sink")) {
            gst_pad_remove_probe(teeSink, probe);
            gst_object_unref(teeSink);
        }
    }
}

void GstVideoReceiver::_beginRecording(const QString &videoFile, FILE_FORMAT format, GstCaps *caps)
{
    // Started at once (the caps were known), or completed now that they are.
    const bool announced = _recording;
    auto fail = [this, announced] {
        if (!announced) {
            emit onStartRecordingComplete(STATUS_FAIL);
        } else {
            _recording = false;
            emit recordingChanged(false);
        }
    };
    if (!_pipeline) {
        return;
    }
    GstElement *fileSink = _makeFileSink(videoFile, format, caps);
    if (!fileSink) {
        qCCritical(GstVideoReceiverLog) << "_makeFileSink() failed" << _loggedUri();
        fail();
        return;
    }
    _fileSink = fileSink;
    _stopRecordingRequested = false;
    gst_bin_add(GST_BIN(_pipeline), _fileSink);
    if (!gst_element_link(_recorderValve, _fileSink)) {
        qCCritical(GstVideoReceiverLog) << "Failed to link valve and file sink" << _loggedUri();
        // Taken out again at once, so that a later startRecording starts from a clean branch.
        gst_bin_remove(GST_BIN(_pipeline), _fileSink);
        releaseToNull(_fileSink);
        gst_object_unref(_fileSink);
        _fileSink = nullptr;
        fail();
        return;
    }
    gst_element_sync_state_with_parent(_fileSink);
    _dump("pipeline-with-filesink");
    GstPad *valveSrc = gst_element_get_static_pad(_recorderValve, "src");
    if (!valveSrc) {
        qCCritical(GstVideoReceiverLog) << "gst_element_get_static_pad() failed" << _loggedUri();
        fail();
        return;
    }
    _setVideoFile(videoFile);
    {
        const std::lock_guard<std::mutex> locker(_recordingMutex);
        _recordingTimeline.reset();
        gst_segment_init(_recordingStreamSegment, GST_FORMAT_UNDEFINED);
    }
    _recordingProbeId = gst_pad_add_probe(valveSrc, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                                          GstVideoReceiverCallbacks::recordingDoor, this, nullptr);
    gst_object_unref(valveSrc);
    g_object_set(_recorderValve, "drop", FALSE, nullptr);
    qCDebug(GstVideoReceiverLog) << "Recording started" << _loggedUri();
    if (!announced) {
        _recording = true;
        emit onStartRecordingComplete(STATUS_OK);
        emit recordingChanged(true);
    }
}

void GstVideoReceiver::stopRecording()
{
    if (!_onWorker()) {
        _worker->postTask([this] { stopRecording(); });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "Stopping recording" << _loggedUri();
    if (!_pipeline || !_recording) {
        qCDebug(GstVideoReceiverLog) << "Not recording!" << _loggedUri();
        emit onStopRecordingComplete(STATUS_INVALID_STATE);
        return;
    }
    if (!_fileSink) {
        // Still waiting for the stream's format: nothing was written.
        _cancelRecordingWait();
        _recording = false;
        emit recordingChanged(false);
        emit onStopRecordingComplete(STATUS_OK);
        return;
    }
    if (_stopRecordingRequested) {
        qCDebug(GstVideoReceiverLog) << "Recording stop already under way" << _loggedUri();
        return;
    }
    _stopRecordingRequested = true;
    _reportStopRecordingOnShutdown = true;
    _armRecordingStopBound(++_recordingStop);
    // What the queue in front of the branch holds came before the stop: it goes into the file
    // (seconds of it on a busy machine), and nothing that comes after.
    GstPad *queueSink = gst_element_get_static_pad(_recorderQueue, "sink");
    _recorderDrainProbeId = gst_pad_add_probe(queueSink, GST_PAD_PROBE_TYPE_BUFFER, GstVideoReceiverCallbacks::refuseWhileDraining,
                                              nullptr, nullptr);
    gst_object_unref(queueSink);
    _recordingDraining = true;
    guint queued = 0;
    g_object_get(_recorderQueue, "current-level-buffers", &queued, nullptr);
    qCDebug(GstVideoReceiverLog) << "Recording stops once" << queued << "queued frames are in the file" << _loggedUri();
    if (queued == 0 && _recordingDraining.exchange(false)) {
        _finishRecordingStop();
    }
}

void GstVideoReceiver::_finishRecordingStop()
{
    if (!_pipeline || !_fileSink || !_stopRecordingRequested) {
        return;
    }
    g_object_set(_recorderValve, "drop", TRUE, nullptr);
    GstPad *branch = _unlinkBranch(_recorderValve);
    if (!branch) {
        _stopRecordingRequested = false;
        _reportStopRecordingOnShutdown = false;
        _endRecorderDrain();
        g_object_set(_recorderValve, "drop", FALSE, nullptr);
        emit onStopRecordingComplete(STATUS_FAIL);
        return;
    }
    // The branch's end of stream is answered on the worker (_handleEOS) when it comes out of the
    // muxer, or the bound lets the branch go.
    gst_element_call_async(_fileSink, sendRecordingBranchEos, branch, gst_object_unref);
}

void GstVideoReceiver::_endRecorderDrain()
{
    _recordingDraining = false;
    const unsigned long probe = std::exchange(_recorderDrainProbeId, 0ul);
    if (probe && _recorderQueue) {
        if (GstPad *queueSink = gst_element_get_static_pad(_recorderQueue, "sink")) {
            gst_pad_remove_probe(queueSink, probe);
            gst_object_unref(queueSink);
        }
    }
}

void GstVideoReceiver::_armRecordingStopBound(quint64 stop)
{
    // On the receiver's thread, where the program's clock drives timers.
    _handOver([this, stop] {
        OBKTimer::singleShot(recordingStopBoundMs, this, [this, stop] {
            _worker->postTask([this, stop] { _abandonRecordingStop(stop); });
        });
    });
}

void GstVideoReceiver::_abandonRecordingStop(quint64 stop)
{
    if (stop != _recordingStop || !_stopRecordingRequested || !_fileSink || !_pipeline) {
        return;
    }
    qCWarning(GstVideoReceiverLog) << "Recording stop did not finish within" << recordingStopBoundMs / 1000
                                   << "s: abandoned; the file keeps what was written before" << videoFile() << _loggedUri();
    // Told before the branch's recordingChanged(false), as a failed recording is: the file's end
    // may be missing.
    _reportStopRecordingOnShutdown = false;
    emit onStopRecordingComplete(STATUS_FAIL);
    // Still linked when the queue in front of it never drained.
    g_object_set(_recorderValve, "drop", TRUE, nullptr);
    if (GstPad *valveSrc = gst_element_get_static_pad(_recorderValve, "src")) {
        const bool linked = gst_pad_is_linked(valveSrc);
        gst_object_unref(valveSrc);
        if (linked) {
            if (GstPad *branch = _unlinkBranch(_recorderValve)) {
                gst_object_unref(branch);
            }
        }
    }
    _letRecordingBranchGo();
    _shutdownRecordingBranch();
}

void GstVideoReceiver::_letRecordingBranchGo()
{
    GstElement *branch = std::exchange(_fileSink, nullptr);
    if (isIn(branch, _pipeline)) {
        gst_bin_remove(GST_BIN(_pipeline), branch);
    }
    // Brought down (its file closed) once the stuck thread lets go, however long that takes; the
    // call keeps this reference.
    gst_element_call_async(branch, releaseRecordingBranch, branch, gst_object_unref);
}

void GstVideoReceiver::_abandonStalledRecording()
{
    if (!_pipeline || !_fileSink || _stopRecordingRequested) {
        return;
    }
    qCCritical(GstVideoReceiverLog) << "Recording took in nothing while" << recorderQueueBuffers
                                    << "frames came: ended; the stream goes on without it, and the file keeps what was written"
                                    << _loggedUri();
    _reportStopRecordingOnShutdown = false;
    emit onStopRecordingComplete(STATUS_FAIL);
    if (GstPad *branch = _unlinkBranch(_recorderValve)) {
        gst_object_unref(branch);
    }
    _letRecordingBranchGo();
    _shutdownRecordingBranch();
}

void GstVideoReceiver::_disownPipeline()
{
    _pipelineAbandoned = true;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(_pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        g_signal_handlers_disconnect_by_data(g_value_get_object(&item), this);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (GstPad *valveSrc = _decoderValve ? gst_element_get_static_pad(_decoderValve, "src") : nullptr) {
        for (unsigned long &id : _decoderValveProbeIds) {
            if (id) {
                gst_pad_remove_probe(valveSrc, std::exchange(id, 0ul));
            }
        }
        gst_object_unref(valveSrc);
    }
}

void GstVideoReceiver::_abortRecording()
{
    if (!_pipeline || !_fileSink) {
        return;
    }
    qCCritical(GstVideoReceiverLog) << "Recording failed; the stream goes on without it" << _loggedUri();
    g_object_set(_recorderValve, "drop", TRUE, nullptr);
    // Told before the branch's recordingChanged(false), so the owner knows why it ended; a stop
    // that was under way is answered by this failure.
    _reportStopRecordingOnShutdown = false;
    emit onStopRecordingComplete(STATUS_FAIL);
    if (GstPad *valveSrc = gst_element_get_static_pad(_recorderValve, "src")) {
        if (GstPad *peer = gst_pad_get_peer(valveSrc)) {
            gst_pad_unlink(valveSrc, peer);
            gst_object_unref(peer);
        }
        gst_object_unref(valveSrc);
    }
    _shutdownRecordingBranch();
}

void GstVideoReceiver::takeScreenshot(const QString &imageFile)
{
    if (!_onWorker()) {
        _worker->postTask([this, imageFile] { takeScreenshot(imageFile); });
        return;
    }
    qCDebug(GstVideoReceiverLog) << "taking screenshot" << _loggedUri();
    emit onTakeScreenshotComplete(STATUS_NOT_IMPLEMENTED);
}

void GstVideoReceiver::dumpPipelineGraph()
{
    dumpPipelineGraph(QStringLiteral("manual"));
}

void GstVideoReceiver::dumpPipelineGraph(const QString &tag)
{
    _worker->postTask([this, tag] {
        GstElement *pipeline = _pipelineRef();
        if (!pipeline) {
            qCDebug(GstVideoReceiverLog) << "dumpPipelineGraph: pipeline not running";
            return;
        }
        const QByteArray name = tag.toLatin1();
        GST_DEBUG_BIN_TO_DOT_FILE(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL, name.constData());
        const QString path = GStreamer::writePipelineDot(pipeline, name.constData());
        if (!path.isEmpty()) {
            qCInfo(GstVideoReceiverLog) << "Pipeline graph saved to" << path;
        }
        gst_object_unref(pipeline);
    });
}

void GstVideoReceiver::_onNewSourcePad(GstPad *pad)
{
    if (!gst_element_link(_source, _tee)) {
        qCCritical(GstVideoReceiverLog) << "Unable to link source";
        return;
    }
    if (!_streaming) {
        _streaming = true;
        qCDebug(GstVideoReceiverLog) << "Streaming started" << _loggedUri();
        emit streamingChanged(true);
    }
    _sourceEosProbeId = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, GstVideoReceiverCallbacks::eosProbe, this, nullptr);
    _sourcePad = GST_PAD(gst_object_ref(pad));
    if (!_videoSink) {
        return;
    }
    _dump("pipeline-with-new-source-pad");
    _putSinkIntoPipeline();
    if (!_addDecoder(_decoderValve)) {
        qCCritical(GstVideoReceiverLog) << "_addDecoder() failed";
        _shutdownDecodingBranch();
        return;
    }
    g_object_set(_decoderValve, "drop", FALSE, nullptr);
    qCDebug(GstVideoReceiverLog) << "Decoding started" << _loggedUri();
}

void GstVideoReceiver::_putSinkIntoPipeline()
{
    if (!_videoSink || !_pipeline) {
        return;
    }
    GstObject *parent = gst_object_get_parent(GST_OBJECT(_videoSink));
    if (parent) {
        gst_object_unref(parent);
        return;
    }
    // In low-latency mode frames are shown as they come, not on the clock.
    g_object_set(_videoSink, "sync", gboolean(_bufferMode >= 0), nullptr);
    gst_bin_add(GST_BIN(_pipeline), _videoSink);
    gst_element_set_state(_videoSink, GST_STATE_PAUSED);
}

bool GstVideoReceiver::_addDecoder(GstElement *src)
{
    GstElement *decoder = gst_element_factory_make("decodebin3", nullptr);
    if (!decoder) {
        qCCritical(GstVideoReceiverLog) << "gst_element_factory_make('decodebin3') failed";
        qCCritical(GstVideoReceiverLog) << "_makeDecoder() failed";
        return false;
    }
    _decoder = GST_ELEMENT(gst_object_ref(decoder));
    gst_bin_add(GST_BIN(_pipeline), _decoder);
    gst_element_sync_state_with_parent(_decoder);
    _dump("pipeline-with-decoder");
    if (!gst_element_link(src, _decoder)) {
        qCCritical(GstVideoReceiverLog) << "Unable to link decoder";
        releaseToNull(_decoder);
        gst_bin_remove(GST_BIN(_pipeline), _decoder);
        gst_object_unref(_decoder);
        _decoder = nullptr;
        return false;
    }
    _decoderGateBudget = decoderGateBudgetFrames;
    _decoderGateArmed = true;
    if (GstPad *valveSink = gst_element_get_static_pad(src, "sink")) {
        if (GstPad *queueSrc = gst_pad_get_peer(valveSink)) {
            if (GstElement *queue = gst_pad_get_parent_element(queueSrc)) {
                _decoderQueueWide = true;
                g_object_set(queue, "max-size-buffers", decoderQueueStartBuffers, nullptr);
                gst_object_unref(queue);
            }
            gst_object_unref(queueSrc);
        }
        gst_object_unref(valveSink);
    }
    if (GST_ELEMENT(_decoder)->srcpads) {
        _onNewDecoderPad(GST_PAD(GST_ELEMENT(_decoder)->srcpads->data));
    } else {
        g_signal_connect(_decoder, "pad-added", G_CALLBACK(GstVideoReceiverCallbacks::onNewPad), this);
    }
    return true;
}

void GstVideoReceiver::_onNewDecoderPad(GstPad *pad)
{
    qCDebug(GstVideoReceiverLog) << "_onNewDecoderPad" << _loggedUri();
    _dump("pipeline-with-new-decoder-pad");
    _logDecodebin3SelectedCodec(_decoder);
    if (!_addVideoSink(pad)) {
        qCCritical(GstVideoReceiverLog) << "_addVideoSink() failed";
    }
}

void GstVideoReceiver::_logDecodebin3SelectedCodec(GstElement *bin)
{
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) {
            const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
            const QString feature = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
            const guint rank = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory));
            const gchar *plugin = gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory));
            qCDebug(GstVideoReceiverLog) << "Decodebin3 selected codec:rank -" << (plugin ? QString::fromUtf8(plugin) : feature) << "/"
                                         << feature << "-" << klass
                                         << (GStreamer::isHardwareDecoderFactory(factory) ? "(HW)" : "(SW)") << ":" << rank;
            bool changed = false;
            {
                const std::lock_guard<std::mutex> locker(_statsMutex);
                changed = _decoderName != feature;
                _decoderName = feature;
            }
            if (changed) {
                emit decoderStatsChanged();
            }
            // Under load a decoder with QoS skips frames; we would rather fall behind and catch up.
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "qos")) {
                g_object_set(element, "qos", FALSE, nullptr);
            }
            qCDebug(GstVideoReceiverLog) << "Disabled QoS on internal decoder" << feature;
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

bool GstVideoReceiver::_addVideoSink(GstPad *pad)
{
    _putSinkIntoPipeline();
    GstPad *sinkPad = gst_element_get_static_pad(_videoSink, "sink");
    const GstPadLinkReturn result = sinkPad ? gst_pad_link(pad, sinkPad) : GstPadLinkReturn(-1);
    if (sinkPad) {
        gst_object_unref(sinkPad);
    }
    if (result != GST_PAD_LINK_OK) {
        qCCritical(GstVideoReceiverLog) << "Unable to link decoder pad to video sink, result:" << int(result);
        if (isIn(_videoSink, _pipeline)) {
            releaseToNull(_videoSink);
            gst_bin_remove(GST_BIN(_pipeline), _videoSink);
        }
        return false;
    }
    gst_element_sync_state_with_parent(_videoSink);
    _dump("pipeline-with-videosink");

    QSize size(-1, -1);
    if (!_decoderValve) {
        qCCritical(GstVideoReceiverLog) << "Unable to determine video size - _decoderValve is NULL" << _loggedUri();
    } else if (GstPad *valveSrc = gst_element_get_static_pad(_decoderValve, "src"); !valveSrc) {
        qCCritical(GstVideoReceiverLog) << "gst_element_get_static_pad() failed";
    } else {
        // Read and told under the lock the caps watch takes: a size it tells is never
        // overtaken by an older one told here.
        const std::lock_guard<std::mutex> locker(_videoSizeMutex);
        // What was negotiated, when it was: a query answers with what could be, which need not
        // carry the picture's size.
        GstCaps *caps = gst_pad_get_current_caps(valveSrc);
        if (!caps) {
            caps = gst_pad_query_caps(valveSrc, nullptr);
        }
        gst_object_unref(valveSrc);
        if (!caps) {
            qCCritical(GstVideoReceiverLog) << "gst_pad_query_caps() failed";
        } else {
            if (gst_caps_is_empty(caps)) {
                qCCritical(GstVideoReceiverLog) << "Unable to determine video size - structure is NULL" << _loggedUri();
            } else {
                size = videoSizeOf(caps);
            }
            gst_caps_unref(caps);
        }
        _videoSizeTold = true;
        _toldVideoSize = size;
        emit videoSizeChanged(size);
        return true;
    }
    emit videoSizeChanged(size);
    return true;
}

GstPad *GstVideoReceiver::_unlinkBranch(GstElement *valve)
{
    GstPad *src = gst_element_get_static_pad(valve, "src");
    if (!src) {
        qCCritical(GstVideoReceiverLog) << "gst_element_get_static_pad() failed";
        return nullptr;
    }
    GstPad *peer = gst_pad_get_peer(src);
    if (!peer) {
        qCCritical(GstVideoReceiverLog) << "gst_pad_get_peer() failed";
        gst_object_unref(src);
        return nullptr;
    }
    // Only the pads' object locks: a buffer still on its way into the branch finishes, and the
    // dropping valve swallows what the unlinked pad answers.
    const bool unlinked = gst_pad_unlink(src, peer);
    gst_object_unref(src);
    if (!unlinked) {
        qCCritical(GstVideoReceiverLog) << "gst_pad_unlink() failed";
        gst_object_unref(peer);
        return nullptr;
    }
    return peer;
}

void GstVideoReceiver::_handleEOS()
{
    if (!_pipeline) {
        return;
    }
    if (_sourceEndOfStream) {
        stop();
    } else if (_decoding && _stopDecodingRequested) {
        _shutdownDecodingBranch();
    } else if (_recording && _stopRecordingRequested) {
        _shutdownRecordingBranch();
    }
}

void GstVideoReceiver::_shutdownDecodingBranch()
{
    if (_decoder) {
        if (!_pipelineAbandoned && isIn(_decoder, _pipeline)) {
            gst_bin_remove(GST_BIN(_pipeline), _decoder);
            releaseToNull(_decoder);
        }
        gst_object_unref(_decoder);
        _decoder = nullptr;
    }
    if (_videoSinkProbeId && _videoSink) {
        if (GstPad *pad = gst_element_get_static_pad(_videoSink, "sink")) {
            gst_pad_remove_probe(pad, _videoSinkProbeId);
            gst_object_unref(pad);
        }
    }
    _videoSinkProbeId = 0;
    if (_sourcePad) {
        if (_sourceEosProbeId) {
            gst_pad_remove_probe(_sourcePad, _sourceEosProbeId);
        }
        gst_object_unref(_sourcePad);
        _sourcePad = nullptr;
    }
    _sourceEosProbeId = 0;
    _lastVideoFrameSecs = 0;
    if (_videoSink) {
        if (_pipeline && !_pipelineAbandoned && isIn(_videoSink, _pipeline)) {
            gst_bin_remove(GST_BIN(_pipeline), _videoSink);
            releaseToNull(_videoSink);
        }
        gst_object_unref(_videoSink);
        _videoSink = nullptr;
    }
    _stopDecodingRequested = false;
    {
        const std::lock_guard<std::mutex> locker(_videoSizeMutex);
        _videoSizeTold = false;
    }
    if (_decoding.exchange(false)) {
        qCDebug(GstVideoReceiverLog) << "Decoding stopped";
        emit decodingChanged(false);
    }
    _dump("pipeline-decoding-stopped");
}

void GstVideoReceiver::_shutdownRecordingBranch()
{
    _cancelRecordingWait();
    _endRecorderDrain();
    const unsigned long doorProbe = std::exchange(_recordingProbeId, 0ul);
    if (doorProbe && _recorderValve) {
        if (GstPad *pad = gst_element_get_static_pad(_recorderValve, "src")) {
            gst_pad_remove_probe(pad, doorProbe);
            gst_object_unref(pad);
        }
    }
    if (_fileSink) {
        if (_pipelineAbandoned) {
            // Comes down with the pipeline, whenever that is.
        } else {
            if (_pipeline && isIn(_fileSink, _pipeline)) {
                gst_bin_remove(GST_BIN(_pipeline), _fileSink);
            }
            releaseToNull(_fileSink);
        }
        gst_object_unref(_fileSink);
        _fileSink = nullptr;
    }
    _stopRecordingRequested = false;
    if (_recording) {
        _recording = false;
        qCDebug(GstVideoReceiverLog) << "Recording stopped";
        emit recordingChanged(false);
    }
    if (_reportStopRecordingOnShutdown) {
        _reportStopRecordingOnShutdown = false;
        emit onStopRecordingComplete(STATUS_OK);
    }
    _dump("pipeline-recording-stopped");
}

gboolean GstVideoReceiverCallbacks::onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *self = static_cast<GstVideoReceiver *>(data);
    if (!message || !self) {
        qCCritical(GstVideoReceiverLog) << "Invalid parameters in _onBusMessage: msg=" << message << "data=" << data;
        return TRUE;
    }
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        GstElementFactory *factory = GST_IS_ELEMENT(GST_MESSAGE_SRC(message))
                                         ? gst_element_get_factory(GST_ELEMENT(GST_MESSAGE_SRC(message)))
                                         : nullptr;
        // H.265 PACI packets: rtph265depay cannot take them apart, and the stream goes on without them.
        const bool ignored = error && error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_FORMAT && debug
                             && strstr(debug, "NAL unit type 50 not supported yet") && factory
                             && qstrcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "rtph265depay") == 0;
        if (debug) {
            qCDebug(GstVideoReceiverLog) << "GStreamer debug:" << redactedText(debug);
        }
        const QString text = redactedText(error ? error->message : "");
        if (ignored) {
            qCWarning(GstVideoReceiverLog) << "Ignoring unsupported H.265 RTP PACI packet from rtph265depay:" << text;
        } else {
            qCCritical(GstVideoReceiverLog) << "GStreamer error:" << text;
        }
        g_clear_error(&error);
        g_free(debug);
        if (ignored) {
            break;
        }
        // A recording that cannot be written (a muxer refusing a buffer, a full disk) ends the
        // recording alone: the picture goes on, and the file keeps what was written before.
        if (isInRecordingBin(GST_MESSAGE_SRC(message))) {
            // Closed here, on the posting thread: the failing element hands its error back up
            // right after posting it, and an open valve would pass it to the tee and the source,
            // which would stop the live stream before the worker gets to the abort.
            if (self->_recorderValve) {
                g_object_set(self->_recorderValve, "drop", TRUE, nullptr);
            }
            self->_worker->postTask([self] { self->_abortRecording(); });
            break;
        }
        HwBuffers::checkDeviceLoss(message);
        // The graph reads every element's properties under their locks: on the worker, never on
        // the posting thread, which may hold one of them while it posts. A source that fails often
        // posts several errors for one loss: only the first stops the run it belongs to, and none
        // reaches a later run (each stop is one report, and its owner would retry once per report).
        self->_worker->postTask([self, run = self->_run.load()] {
            if (!self->_pipeline || run != self->_run.load()) {
                qCDebug(GstVideoReceiverLog) << "Error of a run already stopped: nothing more to do";
                return;
            }
            GST_DEBUG_BIN_TO_DOT_FILE(GST_BIN(self->_pipeline), GST_DEBUG_GRAPH_SHOW_ALL, "pipeline-error");
            const QString path = GStreamer::writePipelineDot(self->_pipeline, "pipeline-error");
            if (!path.isEmpty()) {
                qCInfo(GstVideoReceiverLog) << "Pipeline graph saved to" << path;
            }
            qCDebug(GstVideoReceiverLog) << "Stopping because of error";
            self->_scheduleReconnect("pipeline error");
        });
        break;
    }
    case GST_MESSAGE_WARNING: {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_warning(message, &error, &debug);
        qCWarning(GstVideoReceiverLog) << "GStreamer warning:" << (error ? redactedText(error->message) : QStringLiteral("(no message)"))
                                       << "debug:" << (debug ? redactedText(debug) : QStringLiteral("(none)"));
        g_clear_error(&error);
        g_free(debug);
        break;
    }
    case GST_MESSAGE_EOS:
        self->_worker->postTask([self, run = self->_run.load()] {
            qCDebug(GstVideoReceiverLog) << "Received EOS";
            if (run == self->_run.load()) {
                self->_handleEOS();
            }
        });
        break;
    case GST_MESSAGE_STATE_CHANGED: {
        // Only compared, never dereferenced: the posting thread may hold element locks that the
        // latency query takes, so the query runs on the worker, which owns the pipeline.
        GstElement *pipeline = self->_pipelineRef();
        const bool fromPipeline = pipeline && GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline);
        if (pipeline) {
            gst_object_unref(pipeline);
        }
        if (!fromPipeline) {
            break;
        }
        GstState oldState = GST_STATE_NULL;
        GstState newState = GST_STATE_NULL;
        gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
        if (newState == GST_STATE_PLAYING && oldState != GST_STATE_PLAYING) {
            self->_worker->postTask([self] {
                if (!self->_pipeline) {
                    return;
                }
                GstQuery *query = gst_query_new_latency();
                GstClockTime minLatency = 0;
                GstClockTime maxLatency = 0;
                if (gst_element_query(self->_pipeline, query)) {
                    gst_query_parse_latency(query, nullptr, &minLatency, &maxLatency);
                }
                gst_query_unref(query);
                const QString decoder = self->decoderName();
                qCDebug(GstVideoReceiverLog) << "Pipeline PLAYING:" << self->_loggedUri() << "decoder:"
                                             << (decoder.isEmpty() ? QStringLiteral("(pending)") : decoder) << "min-latency:"
                                             << minLatency / 1000000 << "ms" << "max-latency:" << maxLatency / 1000000 << "ms";
            });
        }
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        const GstStructure *structure = gst_message_get_structure(message);
        if (structure && gst_structure_has_name(structure, "obk-caps-info")) {
            const QString format = QString::fromUtf8(gst_structure_get_string(structure, "format"));
            gint width = 0;
            gint height = 0;
            gst_structure_get_int(structure, "width", &width);
            gst_structure_get_int(structure, "height", &height);
            // Only compared, never dereferenced, on the receiver's thread.
            const auto element = reinterpret_cast<quintptr>(GST_MESSAGE_SRC(message));
            const QSize size(width, height);
            self->_handOver([self, element, format, size] { self->_applySinkNegotiation(element, format, size); });
        } else if (structure && gst_structure_has_name(structure, "GstBinForwarded")) {
            GstMessage *inner = nullptr;
            gst_structure_get(structure, "message", GST_TYPE_MESSAGE, &inner, nullptr);
            if (inner) {
                if (GST_MESSAGE_TYPE(inner) == GST_MESSAGE_EOS) {
                    self->_worker->postTask([self] {
                        qCDebug(GstVideoReceiverLog) << "Received branch EOS";
                        self->_handleEOS();
                    });
                }
                gst_message_unref(inner);
            }
        }
        break;
    }
    case GST_MESSAGE_LATENCY:
        self->_worker->postTask([self] {
            if (self->_pipeline) {
                gst_bin_recalculate_latency(GST_BIN(self->_pipeline));
            }
        });
        self->_handOver([self] { self->_refreshSinkLatency(); });
        break;
    case GST_MESSAGE_QOS: {
        guint64 processed = 0;
        guint64 dropped = 0;
        gint64 jitter = 0;
        gdouble proportion = 1.0;
        gint quality = 1000000;
        gst_message_parse_qos_stats(message, nullptr, &processed, &dropped);
        gst_message_parse_qos_values(message, &jitter, &proportion, &quality);
        self->_processedFrames = processed;
        self->_droppedFrames = dropped;
        self->_currentJitterNs = jitter;
        self->_qosProportion = proportion;
        self->_qosQuality = quality;
        self->_statsDirty = true;
        break;
    }
    case GST_MESSAGE_STREAM_COLLECTION: {
        GstStreamCollection *collection = nullptr;
        gst_message_parse_stream_collection(message, &collection);
        if (!collection) {
            break;
        }
        GList *ids = nullptr;
        for (guint i = 0; i < gst_stream_collection_get_size(collection); ++i) {
            GstStream *stream = gst_stream_collection_get_stream(collection, i);
            if (gst_stream_get_stream_type(stream) & GST_STREAM_TYPE_VIDEO) {
                ids = g_list_append(ids, const_cast<gchar *>(gst_stream_get_stream_id(stream)));
            }
        }
        if (ids) {
            gst_element_send_event(GST_ELEMENT(GST_MESSAGE_SRC(message)), gst_event_new_select_streams(ids));
            g_list_free(ids);
        }
        gst_object_unref(collection);
        break;
    }
    default:
        break;
    }
    return TRUE;
}

void GstVideoReceiver::_noteTeeFrame()
{
    _lastSourceFrameSecs = nowSecs();
    if (_reconnectAttempts != 0) {
        _handOver([this] { _resetReconnectAttempts(); });
    }
    const quint64 count = ++_teeFrameCount;
    if (count == 1) {
        qCInfo(GstVideoReceiverLog) << "Source receiving frames (tee):" << _loggedUri();
    }
    if (count % 300 == 0) {
        qCDebug(GstVideoReceiverLog) << "Source flow: teeFrames=" << count << "decoding=" << _decoding.load() << _loggedUri();
    }
}

void GstVideoReceiver::_noteVideoSinkFrame()
{
    _decoderFirstFramePending = false;
    _lastVideoFrameSecs = nowSecs();
    if (!_decoding.exchange(true)) {
        qCDebug(GstVideoReceiverLog) << "Decoding started";
        emit decodingChanged(true);
    }
}

void GstVideoReceiver::_watchdog()
{
    _worker->postTask([this] { _watchdogTask(); });
}

void GstVideoReceiver::_watchdogTask()
{
    if (!_pipeline) {
        return;
    }
    const qint64 now = nowSecs();
    if (_lastSourceFrameSecs == 0) {
        _lastSourceFrameSecs = now;
    }
    if (++_watchdogTicks >= 10) {
        _watchdogTicks = 0;
        const HwBuffers::StatsSummary summary = HwBuffers::statsSummary(false);
        if (summary.total != 0) {
            qCDebug(GstVideoReceiverLog).noquote() << "HW path live" << _loggedUri() << summary.text;
        }
    }
    if (_statsDirty.exchange(false)) {
        emit decoderStatsChanged();
    }
    const qint64 sourceIdle = now - _lastSourceFrameSecs;
    if (sourceIdle > qint64(_timeout)) {
        qCDebug(GstVideoReceiverLog) << "Stream timeout, no frames for" << sourceIdle << _loggedUri();
        _dump("pipeline-watchdog-timeout");
        emit timeout();
        _scheduleReconnect("source watchdog");
        return;
    }
    if (_decoding && !_stopDecodingRequested) {
        if (_lastVideoFrameSecs == 0) {
            _lastVideoFrameSecs = now;
        }
        // The source sends (its stall was looked at above): a decoder without pictures has fallen
        // behind on a busy machine, and the queue in front of it drops what it cannot take. A
        // restart would cut the recording and lose more than the decoder does; the picture comes
        // back as soon as it catches up.
        const qint64 decoderIdle = now - _lastVideoFrameSecs;
        if (decoderIdle > 2 * qint64(_timeout) && !std::exchange(_decoderBehindTold, true)) {
            qCWarning(GstVideoReceiverLog) << "Video decoder falls behind: no pictures for" << decoderIdle
                                           << "s while the source sends; frames are dropped in front of it, the stream and its recording go on"
                                           << _loggedUri();
            emit decoderFellBehind();
        }
    }
}

void GstVideoReceiver::_scheduleReconnect(const char *reason)
{
    stop();
    if (_lifecycleManaged) {
        return;
    }
    if (!_autoReconnect) {
        qCDebug(GstVideoReceiverLog) << "Auto-reconnect disabled — not retrying after" << reason;
        return;
    }
    const QString sourceUri = uri();
    if (sourceUri.isEmpty()) {
        return;
    }
    const uint32_t restartTimeout = _timeout ? _timeout : 8;
    const QByteArray why(reason);
    _handOver([this, restartTimeout, sourceUri, why] { _armReconnect(restartTimeout, sourceUri, why); });
}

void GstVideoReceiver::_handOver(std::function<void()> task)
{
    if (_handedOver.push(std::move(task))) {
        QMetaObject::invokeMethod(this, "_runHandedOver", Qt::QueuedConnection);
    }
}

void GstVideoReceiver::_runHandedOver()
{
    _handedOver.runAll();
}

void GstVideoReceiver::_startWatchdogTimer()
{
    _watchdogTimer.start(1000);
}

void GstVideoReceiver::_stopWatchdogTimer()
{
    _watchdogTimer.stop();
}

void GstVideoReceiver::_applySinkNegotiation(quintptr element, const QString &format, QSize size)
{
    for (OBKQVideoSinkController *controller : findChildren<OBKQVideoSinkController *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!controller->isReleased() && reinterpret_cast<quintptr>(controller->sinkElement()) == element) {
            controller->updateNegotiation(format, size);
        }
    }
}

void GstVideoReceiver::_refreshSinkLatency()
{
    for (OBKQVideoSinkController *controller : findChildren<OBKQVideoSinkController *>(QString(), Qt::FindDirectChildrenOnly)) {
        controller->refreshLatency();
    }
}

void GstVideoReceiver::_resetReconnectAttempts()
{
    _reconnectAttempts = 0;
}

void GstVideoReceiver::_armReconnect(uint32_t restartTimeout, const QString &uri, const QByteArray &why)
{
    const int previous = _reconnectAttempts;
    const int attempt = std::min(previous + 1, 30);
    _reconnectAttempts = attempt;
    const int delay = reconnectDelaySecs(previous);
    qCInfo(GstVideoReceiverLog).nospace() << "Scheduling reconnect #" << attempt << " in " << delay << " s after " << why.constData()
                                          << " " << GStreamer::loggableUri(uri);
    const quint64 generation = _stopGeneration.load();
    OBKTimer::singleShot(delay * 1000, this, [this, generation, restartTimeout, uri, attempt] {
        if (_stopGeneration.load() != generation) {
            return;
        }
        {
            const std::lock_guard<std::mutex> locker(_pipelineMutex);
            if (_pipeline) {
                return;
            }
        }
        if (uri.isEmpty()) {
            return;
        }
        qCInfo(GstVideoReceiverLog) << "Reconnecting (attempt" << attempt << ")" << GStreamer::loggableUri(uri);
        start(restartTimeout);
    });
}
