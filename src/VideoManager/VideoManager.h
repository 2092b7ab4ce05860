#pragma once

#include "Settings/VideoSource.h"
#include "VideoManager/RecordingJournal.h"
#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class LinkConfiguration;
class LinkInterface;
class OBKVideoStreamInfo;
class QQuickItem;
class QQuickWindow;
class SubtitleWriter;
class Vehicle;
class VideoRetrySchedule;
class VideoSettings;
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

// The owner of live video: it prepares the back end, creates the two receivers once both the
// back end and the QML scene are ready, chooses what they play (tower override, link, camera
// stream, manual source), starts, stops and restarts them, records with telemetry subtitles and
// publishes the video state to QML.
class VideoManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(bool autoStreamConfigured READ autoStreamConfigured NOTIFY autoStreamConfiguredChanged)
    Q_PROPERTY(bool decoding READ decoding NOTIFY decodingChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen WRITE setFullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool hasThermal READ hasThermal NOTIFY hasThermalChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)
    Q_PROPERTY(bool isStreamSource READ isStreamSource NOTIFY isStreamSourceChanged)
    Q_PROPERTY(bool isUvc READ isUvc NOTIFY isUvcChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
    // The main stream stopped on its own (a stall, an error, its end) or could not be started,
    // while it should play: what is on screen is the last picture, not live video.
    Q_PROPERTY(bool videoLost READ videoLost NOTIFY videoLostChanged)
    // What the operator is told of the video and its recording (lost, cut, going on, cut off by
    // the last run's end) without being asked anything: shown beside the controls, never in
    // front of them, and a newer notice takes its place.
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(double hfov READ hfov NOTIFY aspectRatioChanged)
    Q_PROPERTY(double thermalAspectRatio READ thermalAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(double thermalHfov READ thermalHfov NOTIFY aspectRatioChanged)
    Q_PROPERTY(QSize videoSize READ videoSize NOTIFY videoSizeChanged)
    Q_PROPERTY(QString imageFile READ imageFile NOTIFY imageFileChanged)
    Q_PROPERTY(QString uvcVideoSourceID READ uvcVideoSourceID NOTIFY uvcVideoSourceIDChanged)
    Q_PROPERTY(bool videoSourceOverridden READ videoSourceOverridden NOTIFY videoSourceOverriddenChanged)
    // True once the receivers are made: the video outputs exist from then on. Each output starts
    // Qt Multimedia (its own GStreamer set-up and device monitor), which a start without video
    // need not pay for.
    Q_PROPERTY(bool outputsNeeded READ outputsNeeded NOTIFY outputsNeededChanged)
    Q_PROPERTY(QString videoSourceOverrideDescription READ videoSourceOverrideDescription NOTIFY
                   videoSourceOverrideDescriptionChanged)

public:
    enum class VideoInitState : quint8 {
        NotStarted = 0,
        Initializing,
        VideoReadyAwaitingQml,
        QmlReadyAwaitingVideo,
        Ready,
        Failed,
    };

    // What the manager needs of the layers around it. The core plug-in installs the receiver
    // and sink factories at start-up; the rest defaults to the GStreamer runtime. Tests replace
    // them all.
    struct Backend
    {
        std::function<VideoReceiver *(QObject *parent)> createReceiver;
        std::function<VideoSinkHandle(QQuickItem *widget, VideoReceiver *receiver)> createSink;
        std::function<void(VideoReceiver *receiver, VideoSinkHandle sink, QQuickItem *widget)> attachSink;
        std::function<void(QQuickWindow *window)> mainWindowReady;
        // Prepares the environment on the calling (GUI) thread and returns the worker that
        // brings the runtime up on a pool thread; the worker gives true when receivers can run.
        std::function<std::function<bool()>()> prepareRuntime;
        // The decoder options present on this machine and the preference to apply.
        std::function<QList<int>()> availableDecoderOptions;
        std::function<void(int option)> setCodecPriorities;
        std::function<void(int level)> setDebugLevel;
        // Whether the runtime has the WebRTC (WHEP) source element.
        std::function<bool()> whepSupported;
        // Whether a local camera of exactly this name exists, and any at all.
        std::function<bool(const QString &name)> localCameraExists;
        std::function<bool()> localCamerasPresent;
        std::function<void()> checkCameraPermission;
        // Waits, at most until the deadline, for the runtime's own work on pool threads (the
        // decoder preload); true when it is over.
        std::function<bool(std::chrono::milliseconds bound)> finishBackgroundWork;
        // Whether a recording's file gives a player a frame; called on a pool thread.
        std::function<bool(const QString &path)> recordingHoldsFrames;
        bool skipInit = false;
    };
    // The receiver and sink factories of the core plug-in, for the process-wide manager.
    static void setReceiverFactory(std::function<VideoReceiver *(QObject *)> createReceiver,
                                   std::function<VideoSinkHandle(QQuickItem *, VideoReceiver *)> createSink);
    static Backend defaultBackend();

    // The process-wide manager; it goes with the application object.
    static VideoManager *instance();

    explicit VideoManager(Backend backend, QObject *parent = nullptr);
    ~VideoManager() override;

    // When the runtime comes up: at once, or when first needed (the main window's first frame
    // shown, a source configured, a camera stream announced or the video page opened).
    enum class BackendStart : quint8 { Now, WhenNeeded };

    void startVideoBackendInit();
    bool waitForVideoBackendReady(std::chrono::milliseconds timeout);
    void init(QQuickWindow *mainWindow, BackendStart start = BackendStart::Now);
    // Starts the runtime unless it has started already; for the pages that show what it offers.
    Q_INVOKABLE void requestVideoBackend() { _backendNeeded("asked for"); }
    // Before the application goes: no runtime start from now on, a start in flight is waited
    // for, with the work it handed to the pool (a pool thread still bringing GStreamer up while
    // the application object goes reads settings and logs through it), and every receiver stops
    // and ends its threads. Bounded: work still running past the bound is logged and left to
    // the process's end (ShutdownWatchdog::noteAbandoned).
    void shutdown();

    void activateSarvoVideoOverride(const QUrl &url, const QString &label);
    void clearSarvoVideoOverride();
    bool sarvoVideoOverrideActive() const { return _sarvoOverrideActive; }

    // The video sink of every receiver, for the core plug-in to release at shut-down.
    QList<void *> videoSinks() const;
    QList<VideoReceiver *> receivers() const { return _videoReceivers; }
    VideoInitState initState() const { return _initState.load(); }
    quint64 sourceGeneration() const { return _sourceGeneration; }
    SubtitleWriter *subtitleWriter() const { return _subtitleWriter; }

    bool autoStreamConfigured() const { return _autoStreamConfigured; }
    bool sourceConfigured() const { return _sourceConfigured; }
    bool decoding() const { return _decoding; }
    bool fullScreen() const { return _fullScreen; }
    void setFullScreen(bool fullScreen);
    bool hasThermal() const;
    bool hasVideo() const { return _sourceEnabled && _sourceConfigured; }
    bool isStreamSource() const;
    bool isUvc() const;
    // Also while a recording cut by a lost stream waits for the video to come back.
    bool recording() const { return _recording || _recordingResumePending(); }
    bool streaming() const { return _streaming; }
    bool videoLost() const { return _videoLost; }
    QString notice() const { return _notice; }
    Q_INVOKABLE void dismissNotice() { _setNotice(QString(), false); }
    double aspectRatio() const;
    double hfov() const;
    double thermalAspectRatio() const;
    double thermalHfov() const;
    QSize videoSize() const { return _videoSize; }
    QString imageFile() const { return _imageFile; }
    QString uvcVideoSourceID() const { return _uvcVideoSourceID; }
    bool videoSourceOverridden() const { return _videoSourceOverridden; }
    QString videoSourceOverrideDescription() const { return _videoSourceOverrideDescription; }
    bool outputsNeeded() const { return _outputsNeeded; }

    Q_INVOKABLE void startVideo();
    Q_INVOKABLE void stopVideo();
    Q_INVOKABLE void startRecording(const QString &videoFile);
    Q_INVOKABLE void startRecording() { startRecording(QString()); }
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void grabImage(const QString &imageFile);
    Q_INVOKABLE void grabImage() { grabImage(QString()); }

    static bool isWhepScheme(const QString &scheme);
    // A camera stream's address in the receiver's form; a bare port (when allowed) listens on all hosts.
    static QString normalizeStreamAddress(const QString &text, const QString &expectedScheme, bool allowBarePort);
    static QString normalizeWhepUrl(const QString &text);
    static QString sourceUri(const VideoSourceSpec &spec);
    // The receiver URI of a camera stream, and its spec; empty when it cannot be played.
    static QString uriFromStreamInfo(const OBKVideoStreamInfo *info, VideoSourceSpec *spec = nullptr);

signals:
    void aspectRatioChanged();
    void autoStreamConfiguredChanged();
    void decodingChanged();
    void fullScreenChanged();
    void hasThermalChanged();
    void hasVideoChanged();
    void imageFileChanged(const QString &filename);
    void isAutoStreamChanged();
    void isStreamSourceChanged();
    void isUvcChanged();
    void recordingChanged(bool recording);
    void streamingChanged();
    void uvcVideoSourceIDChanged();
    void videoSizeChanged();
    void videoSourceOverriddenChanged();
    void videoSourceOverrideDescriptionChanged();
    void outputsNeededChanged();
    void videoLostChanged();
    void noticeChanged();

public slots:
    void _communicationLostChanged(bool communicationLost);
    void _setActiveVehicle(Vehicle *vehicle);
    void _videoSourceChanged();
    void _scheduleSourceUpdate();

private slots:
    void _initAfterQmlIsReady();
    void _onBackendInitComplete(bool ok);

private:
    static VideoSettings *_settings();
    struct Candidate;

    void _createVideoReceivers();
    void _initVideoReceiver(VideoReceiver *receiver, QQuickWindow *window);
    void _connectReceiverLifecycle(VideoReceiver *receiver);
    void _connectReceiverState(VideoReceiver *receiver);
    void _connectSettings();
    bool _shouldStartReceiver(VideoReceiver *receiver) const;
    void _startReceiver(VideoReceiver *receiver);
    // `markStopped`: the operator stopped video; not started again until startVideo or a restart pass.
    void _stopReceiver(VideoReceiver *receiver, bool markStopped);
    void _restartVideo(VideoReceiver *receiver);
    void _restartAll();
    void _onStartComplete(VideoReceiver *receiver, VideoReceiver::STATUS status);
    void _onStopComplete(VideoReceiver *receiver, VideoReceiver::STATUS status);
    void _updatePendingRestart(VideoReceiver *receiver);
    void _stopNow(VideoReceiver *receiver);
    // The next automatic restart of a receiver whose stream went away or would not start: one
    // schedule per receiver, whose delay grows with each attempt that brings no picture.
    void _scheduleRetry(VideoReceiver *receiver);
    void _retryDue(VideoReceiver *receiver);
    void _resetRetries();
    void _setVideoLost(bool lost);
    // `ofRecording`: a notice about the operator's recording, which goes when it ends.
    void _setNotice(const QString &text, bool ofRecording);
    // "Disable video when disarmed" is on and the active vehicle is disarmed: no source plays.
    bool _heldWhileDisarmed() const;

    void _recomputeEffectiveSource();
    bool _resolveLinkVideoSource(VideoSourceSpec &spec, QString &description);
    bool _linkVideoSourceUsable(const std::shared_ptr<LinkInterface> &link) const;
    bool _updateSettings(VideoReceiver *receiver, const VideoSourceSpec &spec, const QString &uri, const QString &uvcDevice);
    bool _updateVideoUri(VideoReceiver *receiver, const QString &uri);
    bool _updateUVC(const QString &uvcDevice);
    void _refreshStreamInfo(VideoReceiver *receiver);
    OBKVideoStreamInfo *_wantedStreamInfo(const VideoReceiver *receiver) const;
    bool _isManualSourceValid(const VideoSourceSpec &spec) const;

    void _cleanupOldVideos();
    QString _recordingPath(const QString &baseName, int format, const VideoReceiver *receiver) const;
    bool _recordingResumePending() const;
    void _onRecordingChanged(VideoReceiver *receiver, bool active);
    void _onRecordingFailed(VideoReceiver *receiver, bool wasWriting);
    // Tells the operator what a failed recording left on disk, once its file is closed.
    void _tellRecordingFailed(VideoReceiver *receiver);
    void _resumeRecording(VideoReceiver *receiver);
    void _endRecordingRequest();
    void _backendNeeded(const char *why);
    static bool _isMainReceiver(const VideoReceiver *receiver);
    const OBKVideoStreamInfo *_mainStreamInfo() const;
    const OBKVideoStreamInfo *_thermalStreamInfo() const;

    Backend _backend;
    QList<VideoReceiver *> _videoReceivers;
    SubtitleWriter *_subtitleWriter = nullptr;
    QQuickWindow *_mainWindow = nullptr;
    Vehicle *_activeVehicle = nullptr;
    std::atomic<VideoInitState> _initState{VideoInitState::NotStarted};
    QMutex _initMutex;
    QFuture<bool> _initFuture;
    bool _initialized = false;
    bool _skipBackendInit = false;
    // The main window's scene has been synchronised once: set even before the back end starts.
    bool _qmlSceneReady = false;
    bool _outputsNeeded = false;
    std::atomic<bool> _shutDown{false};
    bool _fullScreen = false;
    bool _decoding = false;
    bool _recording = false;
    bool _streaming = false;
    QSize _videoSize{-1, -1};
    QString _imageFile;
    QString _uvcVideoSourceID;
    QString _sarvoOverrideUrl;
    QString _sarvoOverrideLabel;
    bool _sarvoOverrideActive = false;
    bool _sourceUpdatePending = false;
    bool _videoSourceOverridden = false;
    bool _sourceConfigured = false;
    bool _sourceEnabled = false;
    bool _autoStreamConfigured = false;
    QString _videoSourceOverrideDescription;
    QString _effectiveSourceType;
    QString _effectiveUri;
    QString _effectiveStunServer;
    QString _effectiveUvcDevice;
    std::weak_ptr<LinkConfiguration> _lastLinkVideoConfig;
    quint64 _sourceGeneration = 0;
    QHash<VideoReceiver *, quint64> _pendingStarts;
    QSet<VideoReceiver *> _lifecycleReceivers;
    QSet<VideoReceiver *> _pendingRestarts;
    QSet<VideoReceiver *> _discardAfterStop;
    QSet<VideoReceiver *> _pendingStops;
    QSet<VideoReceiver *> _stoppedReceivers;
    // Automatic restarts since the receiver last showed a picture, and the one pending.
    QHash<VideoReceiver *, VideoRetrySchedule *> _retries;
    bool _videoLost = false;
    QString _notice;
    bool _noticeOfRecording = false;
    RecordingJournal _recordingJournal;
    // The last source choice found the video held while disarmed.
    bool _disarmedHold = false;

    // The operator's recording: it stands until stopped, and a receiver whose stream went away
    // while recording records again, into a new file, once its pictures come back.
    struct RecordingRequest
    {
        bool active = false;
        QString name;
        int format = VideoReceiver::FILE_FORMAT_MP4;
    };
    RecordingRequest _recordingRequest;
    // Cut by a lost stream and not recording again yet; of those, the ones asked to record again.
    QSet<VideoReceiver *> _recordingCut;
    QSet<VideoReceiver *> _recordingResuming;
    // The file each receiver last began writing frames to (its first key frame went in).
    QHash<VideoReceiver *, QString> _recordingWithFrames;
    // Recordings that failed and whose receiver has yet to report them ended: the operator is
    // told what is on disk once the file is closed.
    QSet<VideoReceiver *> _recordingFailed;
};
