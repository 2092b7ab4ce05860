#pragma once

#include "GstRecordingTimeline.h"
#include "Utilities/OBKTaskHandOver.h"
#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _GstCaps GstCaps;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;
typedef struct _GstSegment GstSegment;
class GstVideoWorker;

// The receiver on a GStreamer pipeline: source bin → tee, with a decoding branch
// into the display sink and a recording branch into a container file, each behind
// a valve. Every operation runs on the receiver's own worker thread.
class GstVideoReceiver : public VideoReceiver
{
    Q_OBJECT
    Q_PROPERTY(QString decoderName READ decoderName NOTIFY decoderStatsChanged)
    Q_PROPERTY(qulonglong processedFrames READ processedFrames NOTIFY decoderStatsChanged)
    Q_PROPERTY(qulonglong droppedFrames READ droppedFrames NOTIFY decoderStatsChanged)
    Q_PROPERTY(qlonglong currentJitterNs READ currentJitterNs NOTIFY decoderStatsChanged)
    Q_PROPERTY(double qosProportion READ qosProportion NOTIFY decoderStatsChanged)
    Q_PROPERTY(int qosQuality READ qosQuality NOTIFY decoderStatsChanged)

public:
    explicit GstVideoReceiver(QObject *parent = nullptr);
    ~GstVideoReceiver() override;

    QString decoderName() const;
    qulonglong processedFrames() const { return _processedFrames.load(); }
    qulonglong droppedFrames() const { return _droppedFrames.load(); }
    qlonglong currentJitterNs() const { return _currentJitterNs.load(); }
    double qosProportion() const { return _qosProportion.load(); }
    int qosQuality() const { return _qosQuality.load(); }
    // Frames the source has handed to the tee since the pipeline started.
    quint64 sourceFrames() const { return _teeFrameCount.load(); }

    void shutdown() override;
    bool waitForShutdown(std::chrono::milliseconds bound) override;

public slots:
    void start(uint32_t timeout) override;
    void stop() override;
    void startDecoding(VideoSinkHandle sink) override;
    void stopDecoding() override;
    void startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format) override;
    void stopRecording() override;
    void takeScreenshot(const QString &imageFile) override;
    void dumpPipelineGraph(const QString &tag);
    void dumpPipelineGraph();
    void _watchdog();
    void _handleEOS();

private slots:
    void _runHandedOver();

signals:
    void decoderStatsChanged();

private:
    bool _onWorker() const;
    QString _loggedUri() const;
    // A reference to the running pipeline, or null: what code off the worker uses.
    GstElement *_pipelineRef() const;
    void _dump(const char *tag);
    void _failStart(const char *message, std::initializer_list<GstElement *> loose);
    void _onNewSourcePad(GstPad *pad);
    void _onNewDecoderPad(GstPad *pad);
    void _putSinkIntoPipeline();
    bool _addDecoder(GstElement *src);
    void _detachBus();
    bool _addVideoSink(GstPad *pad);
    void _logDecodebin3SelectedCodec(GstElement *bin);
    // Unlinks the branch behind the valve; its former sink pad (a reference), or null.
    GstPad *_unlinkBranch(GstElement *valve);
    GstElement *_makeFileSink(const QString &videoFile, FILE_FORMAT format, GstCaps *caps);
    void _beginRecording(const QString &videoFile, FILE_FORMAT format, GstCaps *caps);
    void _cancelRecordingWait();
    // The queue in front of a stopping recording has drained: the branch gets its end of stream.
    void _finishRecordingStop();
    void _endRecorderDrain();
    void _shutdownDecodingBranch();
    void _shutdownRecordingBranch();
    // The recording branch failed: it is closed and taken out, and the stream goes on.
    void _abortRecording();
    // The recording's stop did not end within its bound: the branch is let go off the worker.
    void _abandonRecordingStop(quint64 stop);
    void _armRecordingStopBound(quint64 stop);
    // Takes the recording branch out of the pipeline and brings it down on a pool thread.
    void _letRecordingBranchGo();
    // The recording queue overran: the branch takes in nothing, and is let go.
    void _abandonStalledRecording();
    // The pipeline did not come down within its bound: nothing in it reaches this receiver again.
    void _disownPipeline();
    // False when an open recording did not write its end within the bound.
    bool _finaliseRecordingOnStop();
    void _watchdogTask();
    void _scheduleReconnect(const char *reason);
    void _noteTeeFrame();
    void _noteVideoSinkFrame();

    // Work for the receiver's own thread from the worker and the GStreamer threads. It passes
    // through a standard lock the receiver's thread takes to run it, not through Qt's event
    // queue alone: the thread checker sees that order, and not the queue's.
    void _handOver(std::function<void()> task);
    void _startWatchdogTimer();
    void _stopWatchdogTimer();
    void _applySinkNegotiation(quintptr element, const QString &format, QSize size);
    void _refreshSinkLatency();
    void _resetReconnectAttempts();
    void _armReconnect(uint32_t restartTimeout, const QString &uri, const QByteArray &why);

    // The GStreamer callbacks (pad handlers, probes, bus handler) reach the members through it.
    friend struct GstVideoReceiverCallbacks;

    GstElement *_decoder = nullptr;
    GstElement *_decoderValve = nullptr;
    GstElement *_fileSink = nullptr;
    GstElement *_pipeline = nullptr;
    mutable std::mutex _pipelineMutex;
    // Held by the source's and decoder's pad handlers on streaming threads, and by the worker
    // where it builds the same branches or reads what the handlers wrote. Recursive: the source's
    // handler completes the decoder's in the same call.
    std::recursive_mutex _streamingMutex;
    GstElement *_recorderValve = nullptr;
    GstElement *_source = nullptr;
    GstElement *_tee = nullptr;
    GstElement *_videoSink = nullptr;
    GstVideoWorker *_worker = nullptr;
    // Written on the receiver's thread, read by the source probe on a streaming thread.
    std::atomic<int> _reconnectAttempts{0};
    std::atomic<quint64> _stopGeneration{0};
    // Counts the starts: what a pipeline's bus hands to the worker belongs to the run it was read in.
    std::atomic<quint64> _run{0};
    std::atomic<quint64> _teeFrameCount{0};
    // Set by the source pad's end-of-stream probe on a streaming thread.
    std::atomic<bool> _sourceEndOfStream{false};
    // A decoder that falls behind is told of once a run (worker only).
    bool _decoderBehindTold = false;
    // The decoder starts from a key frame: delta frames are held back until one passes, and every
    // drop in front of the decoder arms the gate again. Each wait holds back a bounded number of
    // frames, so a stream without periodic key frames is still shown.
    std::atomic<bool> _decoderGateArmed{false};
    std::atomic<int> _decoderGateBudget{0};
    // The queue in front of the decoder holds more while a new decoder starts.
    std::atomic<bool> _decoderQueueWide{false};
    unsigned long _teeProbeId = 0;
    unsigned long _decoderValveProbeIds[2] = {0, 0};
    // Set while a stop lets go a pipeline that did not come down in time.
    bool _pipelineAbandoned = false;
    unsigned long _videoSinkProbeId = 0;
    unsigned long _sourceEosProbeId = 0;
    GstPad *_sourcePad = nullptr;
    // The recording branch's door (a probe on the recorder valve's source pad) keeps the file's
    // times, and what it learnt of the stream's segment, under this lock.
    std::mutex _recordingMutex;
    unsigned long _recordingProbeId = 0;
    GstRecordingTimeline _recordingTimeline;
    GstSegment *_recordingStreamSegment = nullptr;
    // The queue in front of the recording branch (the pipeline owns it); while a recording stops,
    // a probe on its input refuses new frames until it has drained.
    GstElement *_recorderQueue = nullptr;
    unsigned long _recorderDrainProbeId = 0;
    std::atomic<bool> _recordingDraining{false};
    // A recording asked for before the stream's format is known waits for the first caps at the
    // tee: the probe's id (cleared by the probe as it goes), and a count that tells a stale
    // hand-over from the request it was made for.
    unsigned long _capsProbeId = 0;
    quint64 _recordingRequest = 0;
    QString _pendingRecordingFile;
    FILE_FORMAT _pendingRecordingFormat = FILE_FORMAT_MIN;
    bool _reportStopRecordingOnShutdown = false;
    // Counts the recording's stops, so that a bound that falls due late leaves a later one alone.
    quint64 _recordingStop = 0;
    // The last size told since the video sink was linked, for the caps watch in front of the decoder.
    std::mutex _videoSizeMutex;
    bool _videoSizeTold = false;
    QSize _toldVideoSize;
    mutable std::mutex _statsMutex;
    QString _decoderName;
    // Written by the bus handler on a streaming thread, read from QML on the GUI thread.
    std::atomic<quint64> _processedFrames{0};
    std::atomic<quint64> _droppedFrames{0};
    std::atomic<qint64> _currentJitterNs{0};
    std::atomic<double> _qosProportion{1.0};
    std::atomic<int> _qosQuality{1000000};
    std::atomic<bool> _statsDirty{false};
    // Set while a stop finalises the recording: bus messages are then queued for the stop to read
    // instead of handled. At any other time none is queued, so the stop never reads an old one.
    std::atomic<bool> _queueBusMessages{false};
    OBKTaskHandOver _handedOver;
};
