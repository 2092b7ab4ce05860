/*
 * Chooses the single effective video source and drives the receivers that play, record and
 * photograph it. Changes of settings, links, vehicle or camera queue one
 * _recomputeEffectiveSource, which compares the new choice with the stored effective values, hands
 * it to the receivers and restarts or stops them. Starting and stopping are asynchronous: requests
 * wait in pending sets and are settled in _onStartComplete and _onStopComplete, where the source
 * generation shows whether a newer source has come meanwhile. Receivers are made once the back
 * end's start and the QML scene have both reported, in either order, through _initState. A
 * recording is kept as a request that outlives a lost stream and goes on in a new file when
 * decoding returns.
 */
#include "VideoManager.h"

#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "SubtitleWriter.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"
#include "VideoManager/VideoReceiver/GStreamer/GStreamer.h"
#include "VideoManager/VideoReceiver/GStreamer/GstDecoderPreference.h"
#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"
#include "VideoManager/VideoReceiver/VideoLog.h"
#include "VideoRetrySchedule.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QMetaEnum>
#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <gst/gst.h>

#include <algorithm>
#include <limits>

OBK_LOGGING_CATEGORY(VideoManagerLog, "Video.VideoManager")

namespace {

// The names do double duty: _initVideoReceiver looks up the QML item whose object name equals the
// receiver's name, and _isMainReceiver tells the two apart by it. The thermal name also ends up in
// the file name of a thermal recording, so renaming one touches the QML scene and the files on
// disk.
const QString kMainName = QStringLiteral("videoContent");
const QString kThermalName = QStringLiteral("thermalVideo");

// Set through setReceiverFactory and read by the lambdas of defaultBackend at the moment of the
// call, so the factory may also be set after the manager exists, as long as it is there before
// _createVideoReceivers runs. While it is empty, a null receiver comes back and that name is
// skipped.
std::function<VideoReceiver *(QObject *)> s_createReceiver;
std::function<VideoSinkHandle(QQuickItem *, VideoReceiver *)> s_createSink;

// A value that is not in the enum gives a null key from valueToKey, which becomes an empty string
// in the log rather than a crash.
QString statusName(VideoReceiver::STATUS status)
{
    return QString::fromLatin1(QMetaEnum::fromType<VideoReceiver::STATUS>().valueToKey(status));
}

const char *yesNo(bool value)
{
    return value ? "yes" : "no";
}

// QUrl::port() gives -1 for an address without a port, so this test also refuses addresses that
// leave the port out, besides 0 and numbers above 65535.
bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

} // namespace

// The working result of one _recomputeEffectiveSource pass; a default one means that there is no
// source. "configured" says there is something to open and "enabled" that it may play now. They
// are kept apart because a disarmed vehicle clears the second and leaves the first. "overridden"
// marks a link's or Sarvo source, "fromCamera" one announced by the vehicle's camera.
struct VideoManager::Candidate
{
    VideoSourceSpec spec;
    QString uri;
    QString uvcDevice;
    bool enabled = false;
    bool configured = false;
    bool overridden = false;
    bool fromCamera = false;
    QString description;
};

void VideoManager::setReceiverFactory(std::function<VideoReceiver *(QObject *)> createReceiver,
                                      std::function<VideoSinkHandle(QQuickItem *, VideoReceiver *)> createSink)
{
    s_createReceiver = std::move(createReceiver);
    s_createSink = std::move(createSink);
}

// Builds the production set of hooks. Callers test most of the hooks for emptiness before use, so
// a back end that fills in a part of them still works: an empty hook means that the feature is
// left out.
VideoManager::Backend VideoManager::defaultBackend()
{
    Backend backend;
    backend.createReceiver = [](QObject *parent) { return s_createReceiver ? s_createReceiver(parent) : nullptr; };
    backend.createSink = [](QQuickItem *widget, VideoReceiver *receiver) {
        return s_createSink ? s_createSink(widget, receiver) : nullptr;
    };
    backend.attachSink = [](VideoReceiver *receiver, VideoSinkHandle sink, QQuickItem *widget) {
        GStreamer::attachAppSink(receiver, sink, widget);
    };
    backend.mainWindowReady = [](QQuickWindow *window) { GStreamer::onMainWindowReady(window); };
    // Works in two steps on two threads. The environment and the program arguments are collected
    // here, on the thread that calls startVideoBackendInit, and the returned function, which
    // carries copies of both, does the long initialisation on a pool thread.
    backend.prepareRuntime = []() -> std::function<bool()> {
        const GStreamer::Environment::ValidationResult environment = GStreamer::Environment::prepareEnvironment();
        const QStringList args = QCoreApplication::arguments();
        return [args, environment] { return GStreamer::initRuntime(args, environment); };
    };
    backend.availableDecoderOptions = [] { return GStreamer::availableDecoderOptions(); };
    backend.setCodecPriorities = [](int option) { GStreamer::setCodecPriorities(option); };
    backend.setDebugLevel = [](int level) { GStreamer::setDebugLevel(level); };
    backend.whepSupported = [] {
        // The find call hands out a reference that has to be given back. After that the pointer is
        // compared with null and no longer followed.
        GstElementFactory *factory = gst_element_factory_find("whepclientsrc");
        if (factory) {
            gst_object_unref(factory);
        }
        return factory != nullptr;
    };
    backend.localCameraExists = [](const QString &name) { return UVCReceiver::deviceExists(name); };
    backend.localCamerasPresent = [] { return UVCReceiver::enabled(); };
    backend.checkCameraPermission = [] { UVCReceiver::checkPermission(); };
    backend.finishBackgroundWork = [](std::chrono::milliseconds bound) { return GStreamer::waitForDecoderPreload(bound); };
    backend.recordingHoldsFrames = [](const QString &path) { return GStreamer::recordingHoldsFrames(path); };
    return backend;
}

// Makes the manager on first use as a child of the application, which deletes it. QPointer then
// reads null, and applicationGone keeps a late call from making a second manager while the
// application goes down. Callers therefore have to expect null before the application exists and
// after it has gone.
VideoManager *VideoManager::instance()
{
    static QMutex mutex;
    static QPointer<VideoManager> manager;
    static bool applicationGone = false;
    QMutexLocker locker(&mutex);
    if (!manager && !applicationGone && QCoreApplication::instance()) {
        // The constructor runs with the mutex held, and QMutex is not recursive: code reached from
        // the constructor must not call instance() on the same thread, or it waits for itself.
        manager = new VideoManager(defaultBackend(), QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { applicationGone = true; });
    }
    return manager;
}

VideoManager::VideoManager(Backend backend, QObject *parent)
    : QObject(parent)
    , _backend(std::move(backend))
    , _subtitleWriter(new SubtitleWriter(this))
{
    // Comes first because the connections below already ask the settings for their facts.
    SettingsManager::instance()->init();
    (void) qRegisterMetaType<VideoReceiver::STATUS>("STATUS");

    // These facts feed the choice of source. Changing several of them in a row costs one
    // recompute, since _scheduleSourceUpdate merges requests. Facts that matter once a window
    // exists are connected in _connectSettings instead.
    for (Fact *fact : {_settings()->videoSource(), _settings()->udpUrl(), _settings()->tcpUrl(),
                       _settings()->rtspUrl(), _settings()->whepUrl(), _settings()->whepStunServer(),
                       _settings()->streamEnabled(), _settings()->disableWhenDisarmed()}) {
        (void) connect(fact, &Fact::rawValueChanged, this, &VideoManager::_scheduleSourceUpdate);
    }
    (void) connect(_settings(), &VideoSettings::manualSourceApplied, this, &VideoManager::_scheduleSourceUpdate);
    (void) connect(LinkManager::instance(), &LinkManager::connectedLinksChanged, this, &VideoManager::_scheduleSourceUpdate);
    (void) connect(MultiVehicleManager::instance(), &MultiVehicleManager::activeVehicleChanged, this,
                   &VideoManager::_setActiveVehicle);

    // The signal reports later changes; a vehicle that is active already has to be taken over by
    // hand.
    _setActiveVehicle(MultiVehicleManager::instance()->activeVehicle());

    // The environment variable overrides skipInit, so a test run can ask for the real
    // initialisation.
    _skipBackendInit = _backend.skipInit && !qEnvironmentVariableIsSet("OBK_TEST_ENABLE_GSTREAMER");
    if (_skipBackendInit) {
        qCInfo(VideoManagerLog) << "Skipping video backend initialization for unit tests";
    }
}

VideoManager::~VideoManager() = default;

VideoSettings *VideoManager::_settings()
{
    // Asked each time: the manager lives for the process, the settings may be made again.
    return SettingsManager::instance()->videoSettings();
}

QList<void *> VideoManager::videoSinks() const
{
    QList<void *> sinks;
    for (const VideoReceiver *receiver : _videoReceivers) {
        sinks.append(receiver->sink());
    }
    return sinks;
}

// ---- Start-up handshake ----

void VideoManager::startVideoBackendInit()
{
    // No worker is started in this mode; the state is set as if the video half of the handshake
    // had finished. If the scene has reported, the receivers are made right here, otherwise
    // _initAfterQmlIsReady finds VideoReadyAwaitingQml and makes them.
    if (_skipBackendInit) {
        qCInfo(VideoManagerLog) << "video initialization disabled for unit tests";
        if (_qmlSceneReady) {
            _initState = VideoInitState::Ready;
            _createVideoReceivers();
        } else {
            _initState = VideoInitState::VideoReadyAwaitingQml;
        }
        return;
    }

    // shutdown() sets _shutDown under the same mutex. Either this function sees the flag and
    // starts nothing, or shutdown() gets the lock after _initFuture is set and waits for the
    // worker. Without the lock a worker could begin after shutdown() had found no future to wait
    // for.
    QMutexLocker locker(&_initMutex);
    if (_shutDown.load()) {
        qCDebug(VideoManagerLog) << "video init not started: shutting down";
        return;
    }
    VideoInitState expected = VideoInitState::NotStarted;
    // Lets one caller through. A second start, whatever stage the first has reached, finds another
    // state than NotStarted and leaves with the warning.
    if (!_initState.compare_exchange_strong(expected, VideoInitState::Initializing)) {
        qCWarning(VideoManagerLog) << "video init already started";
        return;
    }
    if (_qmlSceneReady) {
        // Started after the first frame: the scene's report came while nothing was starting.
        _initState = VideoInitState::QmlReadyAwaitingVideo;
    }

    // prepareRuntime runs here, on the calling thread, and what it returns runs on the pool. A
    // back end without it, or one that returns an empty function, counts as a failed start,
    // because the worker then answers false.
    const std::function<bool()> worker = _backend.prepareRuntime ? _backend.prepareRuntime() : std::function<bool()>();
    _initFuture = QtConcurrent::run(QThreadPool::globalInstance(), [worker] { return worker ? worker() : false; });
    // A watcher rather than a continuation: a continuation still queued when this object goes
    // cancels its own promise on the way out, and the cancel handler then finds its context gone
    // (an assertion in debug builds). A watcher's queued report simply goes with it.
    auto *watcher = new QFutureWatcher<bool>(this);
    (void) connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // The result is read after checking that there is one: a cancelled or empty future has
        // none, and is reported as a failure.
        const QFuture<bool> future = watcher->future();
        _onBackendInitComplete(!future.isCanceled() && future.resultCount() > 0 && future.result());
    });
    watcher->setFuture(_initFuture);
}

// Blocks the caller, with a nested event loop, until the back end has started, failed or run out
// of time, and starts it if nobody has. True means that the back end is usable, not that receivers
// exist: in VideoReadyAwaitingQml they still wait for the scene. Because events go on being
// handled, other slots of this object can run before it returns.
bool VideoManager::waitForVideoBackendReady(std::chrono::milliseconds timeout)
{
    if (_skipBackendInit) {
        return true;
    }
    if (_initState.load() == VideoInitState::NotStarted) {
        startVideoBackendInit();
    }
    const VideoInitState state = _initState.load();
    if (state == VideoInitState::NotStarted) {
        return false; // shutting down
    }
    if (state == VideoInitState::VideoReadyAwaitingQml || state == VideoInitState::Ready) {
        return true;
    }
    if (state == VideoInitState::Failed) {
        return false;
    }

    // Copied under the lock that startVideoBackendInit holds while it assigns the future; the copy
    // shares the same result, so the wait itself needs no lock.
    QFuture<bool> future;
    {
        QMutexLocker locker(&_initMutex);
        future = _initFuture;
    }
    if (!future.isValid()) {
        qCCritical(VideoManagerLog) << "waitForVideoBackendReady: no valid future";
        return false;
    }

    QEventLoop loop;
    OBKTimer timer;
    timer.setSingleShot(true);
    QFutureWatcher<bool> watcher;
    (void) connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    (void) connect(&timer, &OBKTimer::timeout, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!watcher.isFinished()) {
        // Either signal ends the loop, and isFinished() below tells whether it was the worker or
        // the clock.
        timer.start(timeout);
        loop.exec();
    }

    if (watcher.isFinished()) {
        // This local watcher can report before the one made in startVideoBackendInit, and then the
        // state still says that the start is going on. The completion is done here so that the
        // caller gets a settled answer. When the other report follows, neither
        // compare-and-exchange matches any more and no second set of receivers is made.
        const VideoInitState now = _initState.load();
        if (now == VideoInitState::Initializing || now == VideoInitState::QmlReadyAwaitingVideo) {
            _onBackendInitComplete(!future.isCanceled() && future.result());
        }
        return _initState.load() != VideoInitState::Failed;
    }
    qCCritical(VideoManagerLog) << "Timed out waiting for video init";
    return false;
}

// Several events may be the first to need video: the window, its first frame, a camera's stream or
// a configured source. Each calls here, and the state check turns the later calls into nothing.
void VideoManager::_backendNeeded(const char *why)
{
    if (_initState.load() != VideoInitState::NotStarted || _shutDown.load()) {
        return;
    }
    qCDebug(VideoManagerLog) << "Starting the video back end:" << why;
    startVideoBackendInit();
}

void VideoManager::shutdown()
{
    {
        QMutexLocker locker(&_initMutex);
        _shutDown = true;
    }
    // One bound for the whole of it: a pipeline that does not reach NULL (a source or sink stuck
    // in a streaming thread) must not keep the program from ending.
    const auto deadline = std::chrono::steady_clock::now() + ShutdownWatchdog::stepBound();
    // Gives each step what is left of the common bound, and not less than zero. With a bound of 5
    // seconds, for example, a back-end start that takes 2 leaves 3 for the receivers and the
    // decoder preload together.
    const auto left = [&deadline] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    };
    const auto abandon = [](const QString &what) { (void) ShutdownWatchdog::giveUp(qPrintable(what)); };

    // Not cancellable once running: GStreamer's start is one call.
    if (_initFuture.isValid() && !_initFuture.isFinished()) {
        qCDebug(VideoManagerLog) << "Waiting for the video back end's start before shutting down";
        // If the time runs out here the rest is skipped. Receivers are made after this start has
        // completed, so there are none to stop yet.
        if (!ShutdownWatchdog::waitFor([this] { return _initFuture.isFinished(); }, left())) {
            abandon(QStringLiteral("The video back end's start"));
            return;
        }
    }
    // Each receiver's stop runs on its own worker: all are asked at once, then waited for.
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        receiver->shutdown();
    }
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        if (!receiver->waitForShutdown(left())) {
            abandon(QStringLiteral("Video receiver %1 (%2)").arg(receiver->name(), VideoLog::loggableUri(receiver->uri())));
        }
    }
    // With the state still at NotStarted no decoder work was begun and there is nothing to wait
    // for.
    if (_initState.load() != VideoInitState::NotStarted && _backend.finishBackgroundWork
        && !_backend.finishBackgroundWork(left())) {
        abandon(QStringLiteral("The video decoders' preload"));
    }
}

// Binds the manager to its window, once. A null window leaves _initialized unset, so a later call
// with a real one still works. The start argument decides whether the back end starts now or after
// the first frame; the QML side of the handshake is set up in both cases.
void VideoManager::init(QQuickWindow *mainWindow, BackendStart start)
{
    if (_initialized) {
        qCDebug(VideoManagerLog) << "Video Manager already initialized";
        return;
    }
    if (!mainWindow) {
        qCCritical(VideoManagerLog) << "Failed To Init Video Manager - mainWindow is NULL";
        return;
    }

    _mainWindow = mainWindow;
    if (_backend.mainWindowReady) {
        _backend.mainWindowReady(mainWindow);
    }
    _connectSettings();

    if (start == BackendStart::Now) {
        _backendNeeded("bound to the main window");
    } else {
        // frameSwapped comes from the render thread: queued, and only the first one.
        (void) connect(mainWindow, &QQuickWindow::frameSwapped, this, [this] { _backendNeeded("first frame shown"); },
                       static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    // The first synchronisation tells us the QML scene exists; the render thread only posts back.
    QPointer<VideoManager> self(this);
    mainWindow->scheduleRenderJob(QRunnable::create([self] {
                                      if (self) {
                                          // The slot is called by its name, so
                                          // _initAfterQmlIsReady has to stay known to the
                                          // meta-object system under exactly this spelling; a
                                          // rename would compile and then fail when the program
                                          // runs.
                                          QMetaObject::invokeMethod(self, "_initAfterQmlIsReady", Qt::QueuedConnection);
                                      }
                                  }),
                                  QQuickWindow::AfterSynchronizingStage);
    // Start-up binds the manager after the first frame: a still window draws no other by itself.
    mainWindow->update();

    _initialized = true;
    // The notice is passed as not belonging to a recording, so _endRecordingRequest does not wipe
    // it when the video is stopped during start-up.
    const QStringList cutOff = _recordingJournal.takeCutOff();
    if (!cutOff.isEmpty()) {
        _setNotice(RecordingJournal::cutOffNotice(cutOff), false);
    }
    _scheduleSourceUpdate();
}

void VideoManager::_connectSettings()
{
    (void) connect(_settings()->rtpJitterLatencyMs(), &Fact::rawValueChanged, this, &VideoManager::_scheduleSourceUpdate);
    (void) connect(_settings()->lowLatencyMode(), &Fact::rawValueChanged, this, &VideoManager::_restartAll);
    (void) connect(_settings()->rtspAutoReconnect(), &Fact::rawValueChanged, this, [this](const QVariant &value) {
        // Handed over at once without a restart: the flag matters when a stream fails, so a
        // running stream need not be interrupted for it.
        for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
            receiver->setAutoReconnect(value.toBool());
        }
    });
    (void) connect(_settings()->aspectRatio(), &Fact::rawValueChanged, this, &VideoManager::aspectRatioChanged);
    (void) connect(SettingsManager::instance()->appSettings()->gstDebugLevel(), &Fact::rawValueChanged, this,
                   [this](const QVariant &value) {
                       if (_backend.setDebugLevel) {
                           _backend.setDebugLevel(value.toInt());
                       }
                   });
}

// The QML half of the handshake. If the back end is still starting, it leaves a mark and
// _onBackendInitComplete makes the receivers; if the back end was first, the receivers are made
// here. Each transition is one compare-and-exchange, so one of the two halves makes them.
void VideoManager::_initAfterQmlIsReady()
{
    if (_shutDown.load()) {
        return;
    }
    if (!_mainWindow) {
        qCCritical(VideoManagerLog) << "_initAfterQmlIsReady called with NULL mainWindow";
        return;
    }
    // Stored apart from the state, because a back end that has not been started has no state in
    // which to note the scene. startVideoBackendInit reads it later and goes straight to
    // QmlReadyAwaitingVideo.
    _qmlSceneReady = true;
    VideoInitState expected = VideoInitState::Initializing;
    if (_initState.compare_exchange_strong(expected, VideoInitState::QmlReadyAwaitingVideo)) {
        qCDebug(VideoManagerLog) << "QML ready, waiting for video";
        return;
    }
    // A failed exchange writes the actual state into "expected", so it has to be set again before
    // the second try. After that try fails as well, the tests below read the actual state from it.
    expected = VideoInitState::VideoReadyAwaitingQml;
    if (_initState.compare_exchange_strong(expected, VideoInitState::Ready)) {
        qCDebug(VideoManagerLog) << "QML ready, video already done — creating receivers";
        _createVideoReceivers();
        return;
    }
    if (expected == VideoInitState::Failed) {
        qCWarning(VideoManagerLog) << "QML ready but video init failed";
        return;
    }
    if (expected == VideoInitState::NotStarted) {
        qCDebug(VideoManagerLog) << "QML ready, video back end not started yet";
        return;
    }
    qCWarning(VideoManagerLog) << "_initAfterQmlIsReady: unexpected state" << int(expected);
}

// The video half of the handshake, run on this object's thread. Before it settles the state it
// trims the settings to what this machine can do, so that the receivers, made last, start with
// valid choices. A failure is final: with the state at Failed nothing in this class starts the
// back end again.
void VideoManager::_onBackendInitComplete(bool ok)
{
    if (_shutDown.load()) {
        return; // no receivers for a window that is going
    }
    if (!ok) {
        _initState = VideoInitState::Failed;
        qCCritical(VideoManagerLog) << "video initialization failed";
        return;
    }

    // Offer only the decoder families this machine has; a stored choice that went away falls back to default.
    Fact *forceDecoder = _settings()->forceVideoDecoder();
    const QList<int> available = _backend.availableDecoderOptions ? _backend.availableDecoderOptions() : QList<int>();
    bool removed = false;
    // Takes out the options that the back end did not report. If it reports 2 and 5, then 3, 4, 6
    // and 7 go; an empty report removes all six. Options 0 and 1 are not in the list and so stay
    // on offer.
    for (int option : {2, 3, 4, 5, 6, 7}) {
        if (!available.contains(option) && forceDecoder->enumValues().contains(QVariant(option))) {
            forceDecoder->metaData()->removeEnumInfo(option);
            removed = true;
        }
    }
    if (removed) {
        emit forceDecoder->enumsChanged();
    }
    // Follows the trimming, so that a stored value that was just removed is noticed: a stored 3
    // that is gone becomes 0. The priorities below are then set from a value that is still on
    // offer.
    if (!forceDecoder->enumValues().contains(forceDecoder->rawValue())) {
        forceDecoder->setRawValue(0);
    }
    if (_backend.setCodecPriorities) {
        _backend.setCodecPriorities(forceDecoder->rawValue().toInt());
    }

    // Without a WHEP source element a WebRTC stream cannot play: it is not offered.
    Fact *videoSource = _settings()->videoSource();
    // Without a whepSupported hook nothing is known, and the option stays.
    if (_backend.whepSupported && !_backend.whepSupported()
        && videoSource->enumValues().contains(QVariant(_settings()->webrtcVideoSource()))) {
        qCInfo(VideoManagerLog) << "WebRTC video sources not offered: this GStreamer has no whepclientsrc";
        videoSource->metaData()->removeEnumInfo(_settings()->webrtcVideoSource());
        emit videoSource->enumsChanged();
    }

    VideoInitState expected = VideoInitState::Initializing;
    if (_initState.compare_exchange_strong(expected, VideoInitState::VideoReadyAwaitingQml)) {
        qCDebug(VideoManagerLog) << "video ready, waiting for QML";
        return;
    }
    expected = VideoInitState::QmlReadyAwaitingVideo;
    if (_initState.compare_exchange_strong(expected, VideoInitState::Ready)) {
        qCDebug(VideoManagerLog) << "video ready, QML already done — creating receivers";
        _createVideoReceivers();
        return;
    }
    qCWarning(VideoManagerLog) << "_onBackendInitComplete: unexpected state" << int(expected);
}

// ---- Vehicle ----

void VideoManager::_setActiveVehicle(Vehicle *vehicle)
{
    qCDebug(VideoManagerLog) << "active vehicle" << vehicle << "was" << _activeVehicle;
    // The old vehicle is let go before _activeVehicle is overwritten, since the disconnections and
    // the request to its camera go through it. Leaving a connection in place would let the vehicle
    // in the background go on changing the source.
    if (_activeVehicle) {
        (void) disconnect(_activeVehicle, &Vehicle::armedChanged, this, nullptr);
        VehicleLinkManager *links = _activeVehicle->vehicleLinkManager();
        (void) disconnect(links, nullptr, this, nullptr);
        if (OBKCameraManager *cameras = _activeVehicle->cameraManager()) {
            if (MavlinkCameraControlInterface *camera = cameras->currentCameraInstance()) {
                camera->stopStream();
            }
            (void) disconnect(cameras, &OBKCameraManager::streamChanged, this, nullptr);
        }
        // The stream info comes from the old vehicle's camera. It has to be cleared here:
        // _recomputeEffectiveSource refreshes it while there is an active vehicle, and would
        // otherwise keep the old stream as the camera source after the last vehicle has gone.
        for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
            receiver->setVideoStreamInfo(nullptr);
        }
    }

    _activeVehicle = vehicle;

    if (_activeVehicle) {
        (void) connect(_activeVehicle, &Vehicle::armedChanged, this, &VideoManager::_scheduleSourceUpdate);
        VehicleLinkManager *links = _activeVehicle->vehicleLinkManager();
        (void) connect(links, &VehicleLinkManager::primaryLinkChanged, this, &VideoManager::_scheduleSourceUpdate);
        (void) connect(links, &VehicleLinkManager::linkNamesChanged, this, &VideoManager::_scheduleSourceUpdate);
        (void) connect(links, &VehicleLinkManager::communicationLostChanged, this, &VideoManager::_communicationLostChanged);
        if (OBKCameraManager *cameras = _activeVehicle->cameraManager()) {
            (void) connect(cameras, &OBKCameraManager::streamChanged, this, &VideoManager::_videoSourceChanged);
            if (MavlinkCameraControlInterface *camera = cameras->currentCameraInstance()) {
                camera->resumeStream();
            }
        }
        for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
            receiver->setVideoStreamInfo(_wantedStreamInfo(receiver));
        }
    } else if (_fullScreen) {
        // Full screen is given up when no vehicle is left. Changing straight from one vehicle to
        // another keeps it.
        _fullScreen = false;
        emit fullScreenChanged();
    }

    _scheduleSourceUpdate();
}

void VideoManager::_videoSourceChanged()
{
    // The recompute finds a camera's stream through the receivers, and these do not exist before
    // the back end has started. So the announcement itself has to start it, or a camera as the
    // sole source would never be seen. An empty URI is no reason to start.
    if (_initialized && _activeVehicle && _activeVehicle->cameraManager()) {
        const MavlinkCameraControlInterface *camera = _activeVehicle->cameraManager()->currentCameraInstance();
        const OBKVideoStreamInfo *stream = camera ? camera->currentStreamInstance() : nullptr;
        if (stream && !stream->uri().isEmpty()) {
            _backendNeeded("camera stream announced");
        }
    }
    _scheduleSourceUpdate();
}

void VideoManager::_communicationLostChanged(bool communicationLost)
{
    // A lost vehicle must not leave the operator in a full-screen picture. The return of
    // communication does not bring full screen back.
    if (communicationLost && _fullScreen) {
        _fullScreen = false;
        emit fullScreenChanged();
    }
}

void VideoManager::setFullScreen(bool fullScreen)
{
    // A request that cannot be granted is turned into its opposite rather than ignored. Asking for
    // full screen without a vehicle, or with communication lost, therefore also leaves a full
    // screen that is still on.
    if (fullScreen && (!_activeVehicle || _activeVehicle->vehicleLinkManager()->communicationLost())) {
        fullScreen = false;
    }
    if (fullScreen == _fullScreen) {
        return;
    }
    _fullScreen = fullScreen;
    emit fullScreenChanged();
}

// The stream that a receiver should show according to the camera now in use: the thermal receiver
// gets the camera's thermal stream, another one the current stream. Null when the vehicle, its
// camera manager or the camera is absent.
OBKVideoStreamInfo *VideoManager::_wantedStreamInfo(const VideoReceiver *receiver) const
{
    if (!_activeVehicle || !_activeVehicle->cameraManager()) {
        return nullptr;
    }
    const MavlinkCameraControlInterface *camera = _activeVehicle->cameraManager()->currentCameraInstance();
    if (!camera) {
        return nullptr;
    }
    return receiver->name() == kThermalName ? camera->thermalStreamInstance() : camera->currentStreamInstance();
}

// ---- Geometry ----

bool VideoManager::_isMainReceiver(const VideoReceiver *receiver)
{
    return receiver->name() != kThermalName;
}

// Both tests are needed: the main receiver carries whichever stream is current on the camera, and
// if that is a thermal one its geometry must not be given out as that of the normal picture.
const OBKVideoStreamInfo *VideoManager::_mainStreamInfo() const
{
    for (const VideoReceiver *receiver : _videoReceivers) {
        const OBKVideoStreamInfo *info = receiver->videoStreamInfo();
        if (_isMainReceiver(receiver) && info && !info->isThermal()) {
            return info;
        }
    }
    return nullptr;
}

const OBKVideoStreamInfo *VideoManager::_thermalStreamInfo() const
{
    for (const VideoReceiver *receiver : _videoReceivers) {
        const OBKVideoStreamInfo *info = receiver->videoStreamInfo();
        if (!_isMainReceiver(receiver) && info && info->isThermal()) {
            return info;
        }
    }
    return nullptr;
}

// Goes from the surest source to the weakest: the size of the decoded picture, then what the
// camera announced, then the user's setting. A picture of 1920 by 1080 gives about 1.78. The
// isEmpty test keeps a zero height out of the division.
double VideoManager::aspectRatio() const
{
    if (_videoSize.isValid() && !_videoSize.isEmpty()) {
        return double(_videoSize.width()) / double(_videoSize.height());
    }
    if (const OBKVideoStreamInfo *info = _mainStreamInfo()) {
        return info->aspectRatio();
    }
    return _settings()->aspectRatio()->rawValue().toDouble();
}

double VideoManager::hfov() const
{
    const OBKVideoStreamInfo *info = _mainStreamInfo();
    return info ? info->hfov() : 1.0;
}

double VideoManager::thermalAspectRatio() const
{
    const OBKVideoStreamInfo *info = _thermalStreamInfo();
    return info ? info->aspectRatio() : 1.0;
}

double VideoManager::thermalHfov() const
{
    const OBKVideoStreamInfo *info = _thermalStreamInfo();
    return info ? info->hfov() : 1.0;
}

// An override replaces the vehicle's video as a whole, so the thermal picture is not offered
// beside it; _updateSettings empties the thermal receiver's URI in the same case.
bool VideoManager::hasThermal() const
{
    for (const VideoReceiver *receiver : _videoReceivers) {
        if (!_isMainReceiver(receiver)) {
            return !_videoSourceOverridden && !receiver->uri().isEmpty();
        }
    }
    return false;
}

// Tells the kind of source, not whether it plays: a network source that is held or switched off
// still counts as a stream.
bool VideoManager::isStreamSource() const
{
    return !_effectiveSourceType.isEmpty() && _effectiveSourceType != QLatin1String("uvc");
}

bool VideoManager::isUvc() const
{
    return !_uvcVideoSourceID.isEmpty() && _backend.localCamerasPresent && _backend.localCamerasPresent() && hasVideo();
}

// ---- Source selection ----

void VideoManager::_scheduleSourceUpdate()
{
    // Merges requests. A vehicle change, for instance, touches several receivers and connections
    // and ends in one recompute, after the current event has been handled. Running it later also
    // means that the recompute sees the final values and not a half-made change.
    if (_sourceUpdatePending) {
        return;
    }
    _sourceUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the recompute, so that a change caused by it can queue another pass
            // instead of being swallowed.
            _sourceUpdatePending = false;
            _recomputeEffectiveSource();
        },
        Qt::QueuedConnection);
}

// http and https count as well, because WHEP addresses are commonly written that way;
// normalizeWhepUrl turns them into the schemes that the receivers get.
bool VideoManager::isWhepScheme(const QString &scheme)
{
    for (const char *whep : {"whep", "wheps", "http", "https"}) {
        if (scheme.compare(QLatin1String(whep), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Brings an address to host, port and optional query, without the scheme. With a scheme the text
// is checked strictly and a mismatch gives an empty string. A bare port such as 5600 is put behind
// the address that listens on all interfaces, if allowBarePort permits it. Other text comes back
// unchanged, so the caller still has to check the result.
QString VideoManager::normalizeStreamAddress(const QString &text, const QString &expectedScheme, bool allowBarePort)
{
    if (text.contains(QLatin1String("://"))) {
        const QUrl url(text.trimmed(), QUrl::TolerantMode);
        // A path is refused even if it is a lone slash, as are user names, fragments and a missing
        // port: the result has room for host, port and query, and dropping a part silently would
        // open something other than what was typed.
        if (!url.isValid() || url.scheme().compare(expectedScheme, Qt::CaseInsensitive) != 0
            || url.host(QUrl::FullyDecoded).isEmpty() || !url.path(QUrl::FullyDecoded).isEmpty()
            || !url.userInfo().isEmpty() || !url.fragment().isEmpty() || !validPort(url.port())) {
            return {};
        }
        QString address = url.authority(QUrl::FullyEncoded);
        if (!url.query().isEmpty()) {
            address += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        }
        return address;
    }

    // The query is split off before the number is read, so that a port followed by options is
    // still seen as a bare port; the options are put back behind it. A number out of range, such
    // as 70000, is not taken as a port, and the text goes back as it came.
    const qsizetype queryAt = text.indexOf(QLatin1Char('?'));
    bool ok = false;
    const uint port = text.left(queryAt < 0 ? text.size() : queryAt).trimmed().toUInt(&ok, 10);
    if (allowBarePort && ok && validPort(int(port))) {
        return QStringLiteral("0.0.0.0:%1%2").arg(port).arg(queryAt < 0 ? QString() : text.mid(queryAt));
    }
    return text;
}

// Changes the scheme and leaves the rest of the address as it is: http becomes whep, https becomes
// wheps. An address that has one of those already passes through, so applying this twice does no
// harm.
QString VideoManager::normalizeWhepUrl(const QString &text)
{
    QUrl url(text.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        url.setScheme(QStringLiteral("whep"));
    } else if (scheme == QLatin1String("https")) {
        url.setScheme(QStringLiteral("wheps"));
    }
    return url.toString();
}

// Turns a source description into the URI that a receiver opens. For rtsp and whep the address is
// a complete URI; the udp, tcp and mpegts types hold an address without a scheme and get one here,
// which is how H.265 over UDP is told from H.264. An empty result means that there is nothing for
// a receiver to open, as for an invalid spec, a local camera or an unknown type.
QString VideoManager::sourceUri(const VideoSourceSpec &spec)
{
    if (!spec.isValid()) {
        return {};
    }
    const QString &type = spec.type;
    if (type == QLatin1String("rtsp") || type == QLatin1String("whep")) {
        return spec.address;
    }
    if (type == QLatin1String("udp-h264")) {
        return QStringLiteral("udp://%1").arg(spec.address);
    }
    if (type == QLatin1String("udp-h265")) {
        return QStringLiteral("udp265://%1").arg(spec.address);
    }
    if (type == QLatin1String("tcp-mpeg")) {
        return QStringLiteral("tcp://%1").arg(spec.address);
    }
    if (type == QLatin1String("mpegts")) {
        return QStringLiteral("mpegts://%1").arg(spec.address);
    }
    static const QHash<QString, QString> presets = {
        {QStringLiteral("preset.3dr-solo"), QStringLiteral("udp://0.0.0.0:5600")},
        {QStringLiteral("preset.parrot-discovery"), QStringLiteral("udp://0.0.0.0:8888")},
        {QStringLiteral("preset.yuneec-mantis-g"), QStringLiteral("rtsp://192.168.42.1:554/live")},
        {QStringLiteral("preset.herelink-airunit"), QStringLiteral("rtsp://192.168.0.10:8554/H264Video")},
        {QStringLiteral("preset.herelink-hotspot"), QStringLiteral("rtsp://192.168.43.1:8554/fpv_stream")},
    };
    // "uvc" has no URI: a local camera is shown by the QML video item, not by a receiver.
    return presets.value(type);
}

// Translates what a camera announces into a URI and, if asked, the matching source description.
// The spec is written after the candidate has proved valid, so on an empty result the caller's
// spec is untouched. An unknown stream type gives an empty result.
QString VideoManager::uriFromStreamInfo(const OBKVideoStreamInfo *info, VideoSourceSpec *spec)
{
    if (!info || info->uri().isEmpty()) {
        return {};
    }
    const QString uri = info->uri();
    VideoSourceSpec candidate;
    switch (info->type()) {
    case 0:
        candidate.type = QStringLiteral("rtsp");
        candidate.address = uri;
        break;
    case 1:
        if (info->encoding() == OBKVideoStreamInfo::EncodingH265) {
            candidate.type = QStringLiteral("udp-h265");
            candidate.address = normalizeStreamAddress(uri, QStringLiteral("udp265"), true);
        } else {
            candidate.type = QStringLiteral("udp-h264");
            candidate.address = normalizeStreamAddress(uri, QStringLiteral("udp"), true);
        }
        break;
    case 2:
        candidate.type = QStringLiteral("tcp-mpeg");
        candidate.address = normalizeStreamAddress(uri, QStringLiteral("tcp"), false);
        break;
    case 3:
        candidate.type = QStringLiteral("mpegts");
        candidate.address = normalizeStreamAddress(uri, QStringLiteral("mpegts"), true);
        break;
    default:
        return {};
    }
    // The camera's text is judged by its normalised form even where the original text is returned
    // below, so a malformed address does not slip through.
    if (!candidate.isValid()) {
        return {};
    }
    if (spec) {
        *spec = candidate;
    }
    // A complete URI from the camera is passed on as announced. If the camera sent just a port or
    // an address, the scheme that belongs to its type is put in front by sourceUri.
    if (info->type() == 0 || uri.contains(QLatin1String("://"))) {
        return uri;
    }
    return sourceUri(candidate);
}

bool VideoManager::_isManualSourceValid(const VideoSourceSpec &spec) const
{
    return _settings()->_isManualSourceValid(spec);
}

// A link can supply video when it is connected and its configuration names a source that passes
// the same check as a manual one. With an active vehicle the link must also belong to that
// vehicle; without one, a connected link is enough.
bool VideoManager::_linkVideoSourceUsable(const std::shared_ptr<LinkInterface> &link) const
{
    if (!link || !link->isConnected()) {
        return false;
    }
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    if (!config) {
        return false;
    }
    const VideoSourceSpec spec = VideoSourceSpec::fromVariantMap(config->videoSource());
    if (!spec.isValid() || !_isManualSourceValid(spec)) {
        return false;
    }
    return !_activeVehicle || _activeVehicle->vehicleLinkManager()->containsLink(link.get());
}

// Picks a link in three steps: the vehicle's primary link, then the link used last time, then the
// first usable one in the list. Both output values are written on success and left alone on false,
// when the caller goes on to the camera and the manual source.
bool VideoManager::_resolveLinkVideoSource(VideoSourceSpec &spec, QString &description)
{
    const QList<SharedLinkInterfacePtr> links = LinkManager::instance()->links();

    SharedLinkInterfacePtr chosen;
    if (_activeVehicle) {
        const SharedLinkInterfacePtr primary = _activeVehicle->vehicleLinkManager()->primaryLink();
        if (_linkVideoSourceUsable(primary)) {
            chosen = primary;
        }
    }
    if (!chosen) {
        // Without this step, another link coming up earlier in the list could take the picture
        // away from a link that still works. The configuration is compared instead of the link, so
        // a link made again from the same configuration still matches. It is held weakly: a
        // deleted configuration simply no longer matches.
        if (const SharedLinkConfigurationPtr last = _lastLinkVideoConfig.lock()) {
            for (const SharedLinkInterfacePtr &link : links) {
                if (link && link->linkConfiguration() == last && _linkVideoSourceUsable(link)) {
                    chosen = link;
                    break;
                }
            }
        }
    }
    if (!chosen) {
        for (const SharedLinkInterfacePtr &link : links) {
            if (_linkVideoSourceUsable(link)) {
                chosen = link;
                break;
            }
        }
    }
    if (!chosen) {
        // Forgotten when no link is usable, so that the next choice starts from the list again.
        _lastLinkVideoConfig.reset();
        return false;
    }
    const SharedLinkConfigurationPtr config = chosen->linkConfiguration();
    spec = VideoSourceSpec::fromVariantMap(config->videoSource());
    description = QStringLiteral("Link: %1").arg(config->name());
    _lastLinkVideoConfig = config;
    return true;
}

void VideoManager::_refreshStreamInfo(VideoReceiver *receiver)
{
    OBKVideoStreamInfo *wanted = _wantedStreamInfo(receiver);
    // The comparison keeps a recompute from causing the next one, since a change of stream info
    // queues another source update.
    if (receiver->videoStreamInfo() != wanted) {
        receiver->setVideoStreamInfo(wanted);
    }
}

// Chooses in a fixed order: Sarvo override, link, the vehicle's camera, manual setting. The rest
// compares that choice with the stored one, stores it, updates the receivers, restarts or stops
// them and finally sends the signals. It can run again with nothing changed, and then neither
// restarts nor signals.
void VideoManager::_recomputeEffectiveSource()
{
    if (_activeVehicle) {
        for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
            _refreshStreamInfo(receiver);
        }
    }

    Candidate candidate;
    VideoSourceSpec linkSpec;
    QString linkDescription;
    if (_sarvoOverrideActive) {
        const QUrl url(_sarvoOverrideUrl, QUrl::TolerantMode);
        const bool whep = isWhepScheme(url.scheme());
        candidate.spec.type = whep ? QStringLiteral("whep") : QStringLiteral("rtsp");
        candidate.spec.address = _sarvoOverrideUrl;
        candidate.uri = whep ? normalizeWhepUrl(_sarvoOverrideUrl) : _sarvoOverrideUrl;
        candidate.description = QStringLiteral("Sarvo stream");
        // The three flags follow validity together. The link, camera and manual branches are not
        // tried while the override is active, so an address that is not valid would show nothing
        // rather than another source.
        candidate.enabled = candidate.configured = candidate.overridden = candidate.spec.isValid();
    } else if (_resolveLinkVideoSource(linkSpec, linkDescription)) {
        candidate.spec = linkSpec;
        candidate.uri = sourceUri(linkSpec);
        if (linkSpec.type == QLatin1String("whep")) {
            candidate.uri = normalizeWhepUrl(candidate.uri);
        }
        if (linkSpec.type == QLatin1String("uvc")) {
            candidate.uvcDevice = linkSpec.address;
        }
        candidate.enabled = true;
        // A local camera has no URI, so its device name decides whether there is something to
        // show.
        candidate.configured = linkSpec.type == QLatin1String("uvc") ? !candidate.uvcDevice.isEmpty() : !candidate.uri.isEmpty();
        candidate.overridden = true;
        candidate.description = linkDescription;
    } else {
        bool fromCamera = false;
        // Works on the receivers' stream infos, which were refreshed above, so a camera's stream
        // can be chosen once the main receiver exists.
        for (const VideoReceiver *receiver : std::as_const(_videoReceivers)) {
            const OBKVideoStreamInfo *info = receiver->videoStreamInfo();
            if (!_isMainReceiver(receiver) || !info || info->isThermal() || info->uri().isEmpty()) {
                continue;
            }
            VideoSourceSpec spec;
            const QString uri = uriFromStreamInfo(info, &spec);
            if (!uri.isEmpty()) {
                candidate.spec = spec;
                candidate.uri = uri;
                candidate.enabled = candidate.configured = candidate.fromCamera = true;
                fromCamera = true;
                break;
            }
        }
        if (!fromCamera) {
            candidate.spec = VideoSourceSpec::fromVariantMap(_settings()->manualSource());
            if (candidate.spec.isValid()) {
                candidate.uri = sourceUri(candidate.spec);
                if (candidate.spec.type == QLatin1String("whep")) {
                    candidate.uri = normalizeWhepUrl(candidate.uri);
                }
                if (candidate.spec.type == QLatin1String("uvc")) {
                    candidate.uvcDevice = candidate.spec.address;
                }
                candidate.configured = candidate.spec.type == QLatin1String("uvc") ? !candidate.uvcDevice.isEmpty()
                                                                                   : !candidate.uri.isEmpty();
                // The user's stream switch applies to the manual source. A camera, a link or a
                // Sarvo override sets its own enabled flag and is not turned off by it.
                candidate.enabled = _settings()->streamEnabled()->rawValue().toBool();
            }
        }
    }

    // Every origin is held, not only the manual source: a camera's, a link's or a tower's stream
    // would otherwise go on playing on the ground.
    const bool held = _heldWhileDisarmed();
    if (held != _disarmedHold) {
        _disarmedHold = held;
        qCDebug(VideoManagerLog) << (held ? "Video held while the vehicle is disarmed" : "Video no longer held: vehicle armed or option off");
    }
    // Clears "enabled" alone. The source stays configured and keeps its type and URI, so arming
    // the vehicle shows up as a change of this one value and starts the video again.
    if (held) {
        candidate.enabled = false;
    }

    // Starts the back end for a source that is to play now; a source that is held or switched off
    // does not cause the start. The receivers then come later, and _initVideoReceiver runs this
    // method again for them.
    if (_initialized && candidate.configured && candidate.enabled) {
        _backendNeeded("video source configured");
    }

    // Dropped for the other types, so that a server left over in a stored spec is not taken for a
    // change of source and does not restart the stream.
    const QString stunServer =
        candidate.spec.type == QLatin1String("whep") ? candidate.spec.stunServer.trimmed() : QString();
    const bool sourceChanged = candidate.spec.type != _effectiveSourceType || candidate.uri != _effectiveUri
                               || stunServer != _effectiveStunServer || candidate.uvcDevice != _effectiveUvcDevice
                               || candidate.enabled != _sourceEnabled;
    // These are computed from the members that are overwritten below, so they have to be read
    // first; the signals at the end compare against them.
    const bool oldHasVideo = hasVideo();
    const bool oldIsStreamSource = isStreamSource();
    const bool oldAutoStream = _autoStreamConfigured;
    const bool oldHasThermal = hasThermal();
    const bool oldOverridden = _videoSourceOverridden;

    QString description;
    if (candidate.overridden) {
        if (_sarvoOverrideActive) {
            description = _sarvoOverrideLabel.isEmpty() ? QStringLiteral("Sarvo stream")
                                                        : tr("Sarvo terminal: %1").arg(_sarvoOverrideLabel);
        } else {
            description = candidate.description;
        }
    }
    const bool descriptionChanged = description != _videoSourceOverrideDescription;

    if (sourceChanged || candidate.overridden != oldOverridden || descriptionChanged) {
        QString origin = QStringLiteral("Manual");
        if (candidate.fromCamera) {
            origin = QStringLiteral("Camera");
        }
        // Depends on the prefix that _resolveLinkVideoSource writes into the description; if the
        // wording changes there, this log line would call the link "Manual".
        if (candidate.overridden && description.startsWith(QLatin1String("Link:"))) {
            origin = QStringLiteral("Link");
        }
        if (_sarvoOverrideActive) {
            origin = QStringLiteral("Sarvo");
        }
        qCDebug(VideoManagerLog).noquote() << "Effective video source changed" << origin << candidate.spec.type
                                           << VideoLog::loggableUri(candidate.uri);
    }

    // Stored before the receivers are updated, because _updateSettings and _updateUVC read
    // _videoSourceOverridden and _sourceEnabled and must see the new values.
    _effectiveSourceType = candidate.spec.type;
    _effectiveUri = candidate.uri;
    _effectiveStunServer = stunServer;
    _effectiveUvcDevice = candidate.uvcDevice;
    _sourceEnabled = candidate.enabled;
    _sourceConfigured = candidate.configured;
    _autoStreamConfigured = candidate.fromCamera;
    _videoSourceOverridden = candidate.overridden;
    _videoSourceOverrideDescription = description;
    if (candidate.overridden != oldOverridden) {
        emit videoSourceOverriddenChanged();
    }
    if (descriptionChanged) {
        emit videoSourceOverrideDescriptionChanged();
    }

    VideoSourceSpec effective = candidate.spec;
    effective.stunServer = stunServer;
    bool settingsChanged = false;
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        // The call stands on the left of the "or" on purpose: the other way round, the first
        // change would keep the remaining receivers from being updated.
        settingsChanged = _updateSettings(receiver, effective, candidate.uri, candidate.uvcDevice) || settingsChanged;
    }

    if (sourceChanged || settingsChanged) {
        // Marks starts still under way as belonging to an older source: one requested at
        // generation 4 that completes at 5 is stopped and started again. The numbers are compared
        // for equality, so a second increment in stopVideo does no harm.
        ++_sourceGeneration;
        // A new source starts afresh: neither the old one's loss nor its retries carry over.
        _resetRetries();
        _setVideoLost(false);
        if (hasVideo()) {
            _restartAll();
        } else {
            stopVideo();
        }
    }

    // Sent after the members, the receivers and the restarts are in place, so that a slot which
    // reads the properties gets the new state.
    if (oldHasVideo != hasVideo()) {
        emit hasVideoChanged();
    }
    if (oldIsStreamSource != isStreamSource()) {
        emit isStreamSourceChanged();
    }
    if (oldAutoStream != _autoStreamConfigured) {
        emit autoStreamConfiguredChanged();
        emit isAutoStreamChanged();
    }
    if (oldHasThermal != hasThermal()) {
        emit hasThermalChanged();
    }
}

// Copies the current settings into one receiver and returns whether something changed that needs a
// restart. Values are compared first, so an unchanged setting does not interrupt the picture.
// Automatic reconnection is set without being reported, since it takes effect without a restart.
bool VideoManager::_updateSettings(VideoReceiver *receiver, const VideoSourceSpec &spec, const QString &uri,
                                   const QString &uvcDevice)
{
    if (!receiver) {
        qCDebug(VideoManagerLog) << "VideoReceiver is NULL";
        return false;
    }
    bool changed = false;
    const bool lowLatency = _settings()->lowLatencyMode()->rawValue().toBool();
    if (receiver->lowLatency() != lowLatency) {
        receiver->setLowLatency(lowLatency);
        changed = true;
    }
    const uint jitter = _settings()->rtpJitterLatencyMs()->rawValue().toUInt();
    // The setting is unsigned and the receiver takes an int. A value of 4000000000 is cut to
    // 2147483647 instead of turning negative.
    const int jitterMs = int(qMin<uint>(jitter, uint(std::numeric_limits<int>::max())));
    if (receiver->rtpJitterLatencyMs() != jitterMs) {
        receiver->setRtpJitterLatencyMs(jitterMs);
        changed = true;
    }
    const QString stun = spec.stunServer.trimmed();
    if (receiver->stunServer() != stun) {
        receiver->setStunServer(stun);
        changed = true;
    }
    receiver->setAutoReconnect(_settings()->rtspAutoReconnect()->rawValue().toBool());

    if (!_isMainReceiver(receiver)) {
        // The thermal receiver does not follow the effective source; its address comes from its
        // own stream info, and is empty during an override, which stops it.
        const QString thermalUri = _videoSourceOverridden ? QString() : uriFromStreamInfo(receiver->videoStreamInfo());
        return _updateVideoUri(receiver, thermalUri) || changed;
    }
    // Kept in a variable so that it runs in any case, and _updateVideoUri stands first in the "or"
    // below for the same reason: both have effects beyond their answer.
    const bool uvcChanged = _updateUVC(uvcDevice);
    return _updateVideoUri(receiver, uri) || uvcChanged || changed;
}

bool VideoManager::_updateVideoUri(VideoReceiver *receiver, const QString &uri)
{
    if (!receiver) {
        qCDebug(VideoManagerLog) << "VideoReceiver is NULL";
        return false;
    }
    if (receiver->uri() == uri) {
        return false;
    }
    qCDebug(VideoManagerLog).noquote() << "New Video URI" << VideoLog::loggableUri(uri);
    receiver->setUri(uri);
    return true;
}

// Settles which local camera the QML item shows. The result is empty unless local cameras are
// supported, the source is enabled and the named device is present, so a held source or an
// unplugged camera also clears it. The permission is asked for when a new camera is chosen, not on
// each recompute. It is reached through the main receiver's update.
bool VideoManager::_updateUVC(const QString &uvcDevice)
{
    const bool present = _backend.localCamerasPresent && _backend.localCamerasPresent();
    const QString wanted = present && _sourceEnabled && !uvcDevice.isEmpty() && _backend.localCameraExists
                                   && _backend.localCameraExists(uvcDevice)
                               ? uvcDevice
                               : QString();
    if (wanted == _uvcVideoSourceID) {
        return false;
    }
    qCDebug(VideoManagerLog).noquote() << "UVC changed from [" << _uvcVideoSourceID << "] to [" << wanted << "]";
    _uvcVideoSourceID = wanted;
    if (!wanted.isEmpty() && _backend.checkCameraPermission) {
        _backend.checkCameraPermission();
    }
    emit uvcVideoSourceIDChanged();
    emit isUvcChanged();
    return true;
}

// Puts a Sarvo stream in front of the other sources. The address is checked before anything is
// stored, so a refused one leaves an override that is already running as it was. The change itself
// takes place in the queued recompute.
void VideoManager::activateSarvoVideoOverride(const QUrl &url, const QString &label)
{
    VideoSourceSpec spec;
    spec.type = isWhepScheme(url.scheme()) ? QStringLiteral("whep") : QStringLiteral("rtsp");
    spec.address = url.toString();
    if (!spec.isValid() || !_isManualSourceValid(spec)) {
        qCWarning(VideoManagerLog).noquote() << "activateSarvoVideoOverride: ignoring invalid or unsupported source"
                                             << VideoLog::loggableUri(spec.address);
        return;
    }
    _sarvoOverrideUrl = spec.address;
    _sarvoOverrideLabel = VideoLog::loggableUri(label.trimmed());
    _sarvoOverrideActive = true;
    _scheduleSourceUpdate();
}

void VideoManager::clearSarvoVideoOverride()
{
    // Without an active override there is nothing to undo, and no recompute is queued.
    if (!_sarvoOverrideActive) {
        return;
    }
    _sarvoOverrideActive = false;
    _sarvoOverrideUrl.clear();
    _sarvoOverrideLabel.clear();
    _scheduleSourceUpdate();
}

// ---- Receivers ----

void VideoManager::_createVideoReceivers()
{
    if (!_outputsNeeded) {
        // The Fly view makes its outputs while this is told, so the receivers below find them.
        _outputsNeeded = true;
        emit outputsNeededChanged();
    }
    for (const QString &name : {kMainName, kThermalName}) {
        // Makes what is not there yet, so a repeated call does not give a second receiver of the
        // same name.
        const bool exists = std::any_of(_videoReceivers.cbegin(), _videoReceivers.cend(),
                                        [&name](const VideoReceiver *receiver) { return receiver->name() == name; });
        if (exists || !_backend.createReceiver) {
            continue;
        }
        VideoReceiver *receiver = _backend.createReceiver(this);
        if (!receiver) {
            continue;
        }
        // Has to come before _initVideoReceiver: the name finds the widget there and decides
        // whether this is the main or the thermal receiver.
        receiver->setName(name);
        _initVideoReceiver(receiver, _mainWindow);
    }
}

// Ties a new receiver to its QML item and sink, then registers it. If the item or the sink cannot
// be had, the receiver is deleted before it is connected or listed, so the rest of the class does
// not meet a half-made one.
void VideoManager::_initVideoReceiver(VideoReceiver *receiver, QQuickWindow *window)
{
    if (_videoReceivers.contains(receiver)) {
        qCWarning(VideoManagerLog) << "Receiver already initialized";
        return;
    }
    QQuickItem *widget = window ? window->findChild<QQuickItem *>(receiver->name()) : nullptr;
    // findChild follows object ownership, and an item may hang below the window's content item
    // rather than below the window itself, so both are searched.
    if (!widget && window && window->contentItem()) {
        widget = window->contentItem()->findChild<QQuickItem *>(receiver->name());
    }
    if (!widget) {
        qCCritical(VideoManagerLog) << "stream widget not found" << receiver->name();
        receiver->deleteLater();
        return;
    }
    receiver->setWidget(widget);

    const VideoSinkHandle sink = _backend.createSink ? _backend.createSink(receiver->widget(), receiver) : nullptr;
    if (!sink) {
        qCCritical(VideoManagerLog) << "createVideoSink() failed" << receiver->name();
        receiver->deleteLater();
        return;
    }
    receiver->setSink(sink);
    if (_backend.attachSink) {
        _backend.attachSink(receiver, sink, widget);
    }

    // The receiver joins _videoReceivers in this call, and the recompute at the end walks that
    // list. In the other order the new receiver would get neither address nor start.
    _connectReceiverLifecycle(receiver);
    _connectReceiverState(receiver);
    _refreshStreamInfo(receiver);
    // Run directly and not queued. The source itself may be the same as before, but the new
    // receiver's empty URI differs from it; that counts as a change of settings and starts the
    // receiver.
    _recomputeEffectiveSource();
}

void VideoManager::_connectReceiverLifecycle(VideoReceiver *receiver)
{
    // Completions are queued even from a receiver on this thread: the handlers must never run
    // inside the request that caused them.
    (void) connect(receiver, &VideoReceiver::onStartComplete, this,
                   [this, receiver](VideoReceiver::STATUS status) { _onStartComplete(receiver, status); }, Qt::QueuedConnection);
    (void) connect(receiver, &VideoReceiver::onStopComplete, this,
                   [this, receiver](VideoReceiver::STATUS status) { _onStopComplete(receiver, status); }, Qt::QueuedConnection);
    receiver->setLifecycleManaged(true);
    auto *retry = new VideoRetrySchedule(receiver->name(), this);
    (void) connect(retry, &VideoRetrySchedule::due, this, [this, receiver] { _retryDue(receiver); });
    _retries.insert(receiver, retry);
    // Membership decides whether starts and stops are entered in the pending sets. The connections
    // above must exist by then, because their completions are what take the entries out again.
    _lifecycleReceivers.insert(receiver);
    _videoReceivers.append(receiver);
}

void VideoManager::_connectReceiverState(VideoReceiver *receiver)
{
    // Settled once and captured by value in the handlers below, so the receiver's name must not
    // change after this point.
    const bool main = _isMainReceiver(receiver);
    const QString name = receiver->name();
    (void) connect(receiver, &VideoReceiver::streamingChanged, this, [this, main, name](bool active) {
        qCDebug(VideoManagerLog) << "Video" << name << "streaming changed, active:" << yesNo(active);
        // The public streaming and decoding properties describe the main picture; the thermal
        // receiver's changes are logged and do not touch them.
        if (main) {
            _streaming = active;
            emit streamingChanged();
        }
    });
    (void) connect(receiver, &VideoReceiver::decodingChanged, this, [this, receiver, main, name](bool active) {
        qCDebug(VideoManagerLog) << "Video" << name << "decoding changed, active:" << yesNo(active);
        if (active) {
            // Pictures again: the next loss starts its retries from the shortest delay.
            if (VideoRetrySchedule *retry = _retries.value(receiver)) {
                retry->reset();
            }
            _resumeRecording(receiver);
        }
        if (main) {
            _decoding = active;
            if (active) {
                _setVideoLost(false);
            }
            emit decodingChanged();
        }
    });
    (void) connect(receiver, &VideoReceiver::decoderFellBehind, this, [this, main] {
        // The stream is not restarted for it (that would cut the recording), so the operator is
        // told why the picture may stand still.
        if (main) {
            _setNotice(tr("Video decoding falls behind on this computer: the picture lags or stands still while "
                          "frames are dropped. The stream and its recording go on."), false);
        }
    });
    (void) connect(receiver, &VideoReceiver::recordingChanged, this, [this, receiver, name](bool active) {
        qCDebug(VideoManagerLog) << "Video" << name << "recording changed, active:" << yesNo(active);
        _onRecordingChanged(receiver, active);
    });
    (void) connect(receiver, &VideoReceiver::onStartRecordingComplete, this, [this, receiver](VideoReceiver::STATUS status) {
        // A failure ends the recording request. Another refusal just takes the receiver off the
        // resuming list, so that _resumeRecording may try again.
        if (status == VideoReceiver::STATUS_FAIL) {
            _onRecordingFailed(receiver, false);
        } else if (status != VideoReceiver::STATUS_OK) {
            // Not streaming (any more), or recording already: a cut recording waits for the next pictures.
            _recordingResuming.remove(receiver);
        }
    });
    // Only a failure matters here: the branch could not be written and was closed by the receiver.
    (void) connect(receiver, &VideoReceiver::onStopRecordingComplete, this, [this, receiver](VideoReceiver::STATUS status) {
        if (status == VideoReceiver::STATUS_FAIL) {
            _onRecordingFailed(receiver, true);
        }
    });
    (void) connect(receiver, &VideoReceiver::recordingStarted, this, [this, receiver, main, name](const QString &filename) {
        qCDebug(VideoManagerLog) << "Video" << name << "recording started";
        // Remembered so that a later failure can be matched to this very file. A recording resumed
        // after a cut comes through here too, and so gets its own journal entry and its own
        // subtitle file.
        _recordingWithFrames.insert(receiver, filename);
        _recordingJournal.opened(filename);
        if (main) {
            _subtitleWriter->startCapturingTelemetry(filename, _videoSize);
        }
    });
    (void) connect(receiver, &VideoReceiver::videoSizeChanged, this, [this, main, name](QSize size) {
        qCDebug(VideoManagerLog) << "Video" << name << "resized. New resolution:" << size.width() << "x" << size.height();
        if (main) {
            // Also the size given to the subtitle writer when the next recording starts, and the
            // first choice in aspectRatio(), hence the second signal.
            _videoSize = size;
            emit videoSizeChanged();
            emit aspectRatioChanged();
            qCDebug(VideoManagerLog) << "Video" << name << "aspect ratio" << aspectRatio();
        }
    });
    (void) connect(receiver, &VideoReceiver::onTakeScreenshotComplete, this, [name](VideoReceiver::STATUS status) {
        if (status == VideoReceiver::STATUS_OK) {
            qCDebug(VideoManagerLog) << "Video" << name << "screenshot taken";
        } else {
            qCWarning(VideoManagerLog) << "Video" << name << "screenshot failed";
        }
    });
    (void) connect(receiver, &VideoReceiver::videoStreamInfoChanged, this, [this, receiver, name] {
        qCDebug(VideoManagerLog) << "Video" << name << "stream info:" << (receiver->videoStreamInfo() ? "received" : "lost");
        _scheduleSourceUpdate();
    });
}

// The one test for whether a receiver ought to be running; starts, retries and restarts all ask
// it. An empty URI keeps the thermal receiver idle when there is no thermal stream, and
// _stoppedReceivers keeps a receiver down that was stopped on purpose.
bool VideoManager::_shouldStartReceiver(VideoReceiver *receiver) const
{
    return receiver && _sourceEnabled && _sourceConfigured && !receiver->uri().isEmpty()
           && !_stoppedReceivers.contains(receiver);
}

void VideoManager::_startReceiver(VideoReceiver *receiver)
{
    if (!receiver) {
        qCDebug(VideoManagerLog) << "VideoReceiver is NULL";
        return;
    }
    // A stop under way has to finish first. The request is not stored here: a caller that wants
    // the receiver back puts it in _pendingRestarts, as _restartVideo does.
    if (_pendingStops.contains(receiver)) {
        qCDebug(VideoManagerLog) << "Waiting for receiver stop acknowledgement" << receiver->name();
        return;
    }
    if (receiver->started()) {
        qCDebug(VideoManagerLog) << "VideoReceiver is already started" << receiver->name();
        return;
    }
    if (_shouldStartReceiver(receiver) && !_pendingStarts.contains(receiver)) {
        const uint32_t timeout = _settings()->rtspTimeout()->rawValue().toUInt();
        if (_lifecycleReceivers.contains(receiver)) {
            // The generation at the time of the request is kept with it. _onStartComplete compares
            // it with the current one and so notices that the source was changed while the
            // receiver was still connecting. The entry also blocks a second start.
            _pendingStarts.insert(receiver, _sourceGeneration);
        }
        receiver->start(timeout);
        return;
    }
    if (_pendingStarts.contains(receiver)) {
        qCDebug(VideoManagerLog) << "Start remains pending for" << receiver->name();
    }
}

// Sends the stop without asking whether the receiver has started. A second request while one is
// unanswered is dropped, so one completion answers one stop.
void VideoManager::_stopNow(VideoReceiver *receiver)
{
    if (_pendingStops.contains(receiver)) {
        return;
    }
    if (_lifecycleReceivers.contains(receiver)) {
        _pendingStops.insert(receiver);
    }
    receiver->stop();
}

// With markStopped the receiver stays down: a waiting restart is cancelled, and
// _shouldStartReceiver refuses it until startVideo or a restart clears the mark. Without it the
// stop is one half of a restart.
void VideoManager::_stopReceiver(VideoReceiver *receiver, bool markStopped)
{
    if (markStopped) {
        _pendingRestarts.remove(receiver);
        _stoppedReceivers.insert(receiver);
    }
    if (!receiver) {
        qCDebug(VideoManagerLog) << "VideoReceiver is NULL";
        return;
    }
    // A start that has not been answered can be stopped as well; a receiver with neither has
    // nothing to stop.
    if (!receiver->started() && !_pendingStarts.contains(receiver)) {
        return;
    }
    _stopNow(receiver);
}

// Decided again at each request, so an earlier wish to restart is withdrawn when the receiver
// should no longer run, for instance when the thermal URI has become empty.
void VideoManager::_updatePendingRestart(VideoReceiver *receiver)
{
    if (_shouldStartReceiver(receiver)) {
        _pendingRestarts.insert(receiver);
    } else {
        _pendingRestarts.remove(receiver);
    }
}

// Brings a receiver to the current source from whichever state it is in. While a stop is pending,
// the restart is noted for _onStopComplete; a running receiver is stopped first with the same
// note; an idle one starts at once. It also lifts the mark left by stopVideo.
void VideoManager::_restartVideo(VideoReceiver *receiver)
{
    if (!receiver) {
        qCDebug(VideoManagerLog) << "VideoReceiver is NULL";
        return;
    }
    _stoppedReceivers.remove(receiver);
    if (_pendingStops.contains(receiver)) {
        _updatePendingRestart(receiver);
        return;
    }
    if (receiver->started()) {
        _updatePendingRestart(receiver);
        _stopReceiver(receiver, false);
        return;
    }
    // If a start is pending, this call does nothing. The running attempt is left to finish, and
    // _onStartComplete replaces it when the generation has moved on.
    _startReceiver(receiver);
}

void VideoManager::_restartAll()
{
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        _restartVideo(receiver);
    }
}

void VideoManager::startVideo()
{
    qCDebug(VideoManagerLog) << "startVideo";
    if (!hasVideo()) {
        qCDebug(VideoManagerLog) << "Stream not enabled/configured";
        return;
    }
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        _stoppedReceivers.remove(receiver);
    }
    _resetRetries();
    _restartAll();
}

void VideoManager::stopVideo()
{
    // A start that is still under way now counts as out of date.
    ++_sourceGeneration;
    // Not lost: no retry is left to start it again.
    for (VideoRetrySchedule *retry : std::as_const(_retries)) {
        retry->cancel();
    }
    // Stopped on purpose (by the operator, a disabled source, a disarmed vehicle): not lost, and
    // a recording ends here rather than waiting for pictures that are not asked for.
    _setVideoLost(false);
    // Before the receivers are stopped, so that their reports of a finished recording find no
    // active request and are not taken for a lost stream.
    _endRecordingRequest();
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        _stopReceiver(receiver, true);
    }
}

void VideoManager::_scheduleRetry(VideoReceiver *receiver)
{
    if (VideoRetrySchedule *retry = _retries.value(receiver)) {
        retry->schedule(receiver->uri());
    }
}

void VideoManager::_retryDue(VideoReceiver *receiver)
{
    // Asked again because time has passed: the source may have been disabled, or automatic
    // reconnection switched off, while the delay ran.
    if (!_shouldStartReceiver(receiver) || !receiver->autoReconnect()) {
        return;
    }
    _startReceiver(receiver);
}

void VideoManager::_resetRetries()
{
    for (VideoRetrySchedule *retry : std::as_const(_retries)) {
        retry->reset();
    }
}

void VideoManager::_setVideoLost(bool lost)
{
    if (_videoLost == lost) {
        return;
    }
    _videoLost = lost;
    qCDebug(VideoManagerLog) << (lost ? "video lost" : "video no longer lost");
    emit videoLostChanged();
}

void VideoManager::_setNotice(const QString &text, bool ofRecording)
{
    // Set before the early return, since the same text can come again with a different origin. The
    // flag decides whether _endRecordingRequest may clear the notice; an empty notice belongs to
    // nobody.
    _noticeOfRecording = ofRecording && !text.isEmpty();
    if (_notice == text) {
        return;
    }
    _notice = text;
    if (!text.isEmpty()) {
        qCInfo(VideoManagerLog).noquote() << "Notice:" << text;
    }
    emit noticeChanged();
}

bool VideoManager::_heldWhileDisarmed() const
{
    // Without an active vehicle there is nothing to be disarmed, and the video is not held.
    return _activeVehicle && !_activeVehicle->armed() && _settings()->disableWhenDisarmed()->rawValue().toBool();
}

// Settles a start request. The outcome depends on the status, on whether the receiver should still
// run and on whether the source is the one the start was asked for. Depending on these it begins
// decoding, stops, restarts with the newer source or schedules a retry.
void VideoManager::_onStartComplete(VideoReceiver *receiver, VideoReceiver::STATUS status)
{
    // A report still queued when shut-down stopped the receivers: its answer would start work on a
    // receiver whose worker has ended, with a video sink the application may have released.
    if (_shutDown.load()) {
        qCDebug(VideoManagerLog) << "Ignoring a start report after shut-down" << receiver->name();
        return;
    }
    const auto pending = _pendingStarts.constFind(receiver);
    // A start that nobody is waiting for is undone. The mark in _discardAfterStop makes
    // _onStopComplete end early, so this stop leads neither to a restart nor to a retry.
    if (pending == _pendingStarts.cend()) {
        qCWarning(VideoManagerLog) << "Ignoring unrequested receiver start completion" << receiver->name();
        _pendingRestarts.remove(receiver);
        _discardAfterStop.insert(receiver);
        receiver->stop();
        return;
    }
    const quint64 requested = pending.value();
    // Removed before anything else is decided: _startReceiver refuses a receiver that still has a
    // pending start. The generation was copied out first, as erasing ends the iterator.
    _pendingStarts.erase(pending);
    const bool shouldStart = _shouldStartReceiver(receiver);
    const quint64 current = _sourceGeneration;
    qCDebug(VideoManagerLog).noquote() << "Video" << receiver->name() << "Start complete, status:" << statusName(status)
                                       << "generation:" << requested << "current:" << current;

    // The delayed starts below run after this handler, when the receiver may have been deleted;
    // the guard then reads null, which _startReceiver accepts.
    QPointer<VideoReceiver> guard(receiver);
    switch (status) {
    case VideoReceiver::STATUS_OK:
        receiver->setStarted(true);
        if (!shouldStart) {
            _pendingRestarts.remove(receiver);
            _stopReceiver(receiver, false);
        } else if (requested == current) {
            if (receiver->sink()) {
                receiver->startDecoding(receiver->sink());
            }
        } else {
            // Started, but for an older source. It cannot simply be given the new one, so it is
            // stopped, and the note makes _onStopComplete start it again.
            _pendingRestarts.insert(receiver);
            _stopReceiver(receiver, false);
        }
        return;
    case VideoReceiver::STATUS_INVALID_STATE:
        if (requested != current && shouldStart) {
            _pendingRestarts.insert(receiver);
        } else {
            // With the source unchanged no immediate restart is noted. The stop that follows then
            // ends in _scheduleRetry, if automatic reconnection is on, so a receiver in a wrong
            // state is not started in a tight loop.
            _pendingRestarts.remove(receiver);
        }
        // Called directly because the receiver may not count as started, and _stopReceiver would
        // then send nothing.
        _stopNow(receiver);
        return;
    case VideoReceiver::STATUS_INVALID_URL:
        receiver->setStarted(false);
        // The same address would be refused again, so no retry is scheduled. A start is worth
        // another try if the source has changed since this one was asked for.
        if (requested == current || !shouldStart) {
            return;
        }
        OBKTimer::singleShot(0, this, [this, guard] { _startReceiver(guard); });
        return;
    default:
        receiver->setStarted(false);
        if (!shouldStart) {
            return;
        }
        // The failure concerns an older source: the current one gets its chance at once, without a
        // retry delay and without the video being called lost.
        if (requested != current) {
            OBKTimer::singleShot(0, this, [this, guard] { _startReceiver(guard); });
            return;
        }
        // The video counts as lost whether or not a retry follows, so the operator also sees it
        // with automatic reconnection off.
        if (_isMainReceiver(receiver)) {
            _setVideoLost(true);
        }
        if (receiver->autoReconnect()) {
            _scheduleRetry(receiver);
        }
        return;
    }
}

// Settles a stop, whether asked for or not. A noted restart begins as soon as this handler is
// done; a receiver that ought to run but has no such note goes through the retry delay, provided
// automatic reconnection is on; otherwise it stays down.
void VideoManager::_onStopComplete(VideoReceiver *receiver, VideoReceiver::STATUS status)
{
    if (_shutDown.load()) {
        return; // nothing restarts after shut-down (see _onStartComplete)
    }
    qCDebug(VideoManagerLog).noquote() << "Stop complete" << receiver->name() << VideoLog::loggableUri(receiver->uri())
                                       << ", status:" << statusName(status);
    // The sets are emptied before the decisions below: _startReceiver refuses a receiver with a
    // pending stop, and a restart note left behind would start it again after a later stop.
    const bool requested = _pendingStops.remove(receiver);
    receiver->setStarted(false);
    const bool wasPendingRestart = _pendingRestarts.remove(receiver);
    if (_discardAfterStop.remove(receiver)) {
        return;
    }
    if (!requested && _isMainReceiver(receiver) && _shouldStartReceiver(receiver)) {
        // The receiver gave up by itself: its stream stalled, failed or ended.
        _setVideoLost(true);
    }
    if (!_shouldStartReceiver(receiver) || (!wasPendingRestart && !receiver->autoReconnect())) {
        return;
    }
    if (!wasPendingRestart) {
        _scheduleRetry(receiver);
        return;
    }
    QPointer<VideoReceiver> guard(receiver);
    const quint64 generation = _sourceGeneration;
    // Checked once more when the timer fires, because the source may have been disabled in
    // between. A different generation is no obstacle: the receiver has been given the newer
    // address by then, and the number just goes into the log.
    OBKTimer::singleShot(0, this, [this, guard, generation] {
        if (!guard || !_shouldStartReceiver(guard)) {
            return;
        }
        if (generation != _sourceGeneration) {
            qCDebug(VideoManagerLog) << "Restarting receiver for latest source generation" << guard->name();
        }
        _startReceiver(guard);
    });
}

// ---- Recording and stills ----

void VideoManager::startRecording(const QString &videoFile)
{
    const int format = _settings()->recordingFormat()->rawValue().toInt();
    // The number is later used as an index into the list of file extensions in _recordingPath, so
    // a stored setting outside the range is stopped here.
    if (format < VideoReceiver::FILE_FORMAT_MIN || format > VideoReceiver::FILE_FORMAT_MAX) {
        showAppMessage(tr("Invalid video format defined."));
        return;
    }
    if (_settings()->enableStorageLimit()->rawValue().toBool()) {
        _cleanupOldVideos();
    }
    const QString videoDir = SettingsManager::instance()->appSettings()->videoSavePath();
    if (videoDir.isEmpty()) {
        showAppMessage(tr("Unabled to record video. Video save path must be specified in Settings."));
        return;
    }

    const QString baseName = videoFile.isEmpty()
                                 ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"))
                                 : videoFile;
    bool asked = false;
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        if (!receiver->started()) {
            qCDebug(VideoManagerLog) << "Video receiver is not ready.";
            continue;
        }
        receiver->startRecording(_recordingPath(baseName, format, receiver), VideoReceiver::FILE_FORMAT(format));
        asked = true;
    }
    // The request is remembered if at least one receiver was asked, and is what lets a recording
    // go on after a lost stream. The name is kept as given: left empty, a resumed recording is
    // named by its own time. Leftovers of an earlier cut are cleared, since this is a new
    // recording.
    if (asked) {
        _recordingRequest = {true, videoFile, format};
        _recordingCut.clear();
        _recordingResuming.clear();
    }
}

// With the base name "flight" and format 0, the main receiver writes flight.mkv and the thermal
// one flight.thermalVideo.mkv, so the two do not overwrite each other. The format must be within
// the range checked in startRecording.
QString VideoManager::_recordingPath(const QString &baseName, int format, const VideoReceiver *receiver) const
{
    static const char *const extensions[] = {"mkv", "mov", "mp4"};
    const QString videoDir = SettingsManager::instance()->appSettings()->videoSavePath();
    const QString infix = receiver->name() == kMainName ? QString() : receiver->name() + QLatin1Char('.');
    return videoDir + QLatin1Char('/') + baseName + QLatin1Char('.') + infix + QLatin1String(extensions[format]);
}

// True while the main recording waits for its stream to return. A cut thermal recording alone does
// not count, as the recording state follows the main receiver.
bool VideoManager::_recordingResumePending() const
{
    if (!_recordingRequest.active) {
        return false;
    }
    for (VideoReceiver *receiver : _recordingCut) {
        if (_isMainReceiver(receiver)) {
            return true;
        }
    }
    return false;
}

// Follows the start and end of a receiver's file. An end is one of three things: asked for, caused
// by a lost stream, or the end of a failed recording, whose request _onRecordingFailed has cleared
// already. Just the second keeps the request alive and marks the receiver as cut.
void VideoManager::_onRecordingChanged(VideoReceiver *receiver, bool active)
{
    const bool main = _isMainReceiver(receiver);
    if (!active) {
        _recordingJournal.closed(_recordingWithFrames.value(receiver));
    }
    if (active) {
        // The removal stands first in the condition because it must happen for the thermal
        // receiver too; the notice is for the main one.
        if (_recordingCut.remove(receiver) && main && _recordingRequest.active) {
            _setNotice(tr("The video is back: recording goes on in %1.").arg(QDir::toNativeSeparators(receiver->videoFile())), true);
        }
        _recordingResuming.remove(receiver);
    } else if (_recordingRequest.active) {
        // A stop this manager asked for (another source, video stopped) ends the recording; a
        // receiver that stopped by itself lost its stream, and records again once it is back.
        const bool stoppedHere = _pendingStops.contains(receiver) || _stoppedReceivers.contains(receiver) || !hasVideo();
        if (stoppedHere) {
            if (main) {
                _endRecordingRequest();
            } else {
                // The thermal recording ends alone; the request and the main recording go on.
                _recordingCut.remove(receiver);
            }
        } else if (!_recordingCut.contains(receiver)) {
            _recordingCut.insert(receiver);
            _recordingResuming.remove(receiver);
            qCInfo(VideoManagerLog) << "Video" << receiver->name() << "recording cut by the lost stream; it goes on when the video returns";
            // A notice, not a dialog: the record control stays free to stop the recording, and a
            // stream lost again replaces it rather than stacking another.
            if (main) {
                _setNotice(tr("Video lost while recording. What was recorded is saved in %1; recording goes on in a new "
                              "file when the video returns.")
                               .arg(QDir::toNativeSeparators(receiver->videoFile())),
                           true);
            }
        }
    }
    if (!main) {
        return;
    }
    _recording = active;
    if (!active) {
        // The subtitle capture ends before a failure is dealt with, because _tellRecordingFailed
        // may remove the subtitle file.
        _subtitleWriter->stopCapturingTelemetry();
        if (_recordingFailed.remove(receiver)) {
            _tellRecordingFailed(receiver);
        }
    }
    emit recordingChanged(recording());
}

// Ends the request before the receiver reports that it no longer records, so that
// _onRecordingChanged does not take the failure for a lost stream. A failure of the thermal
// recording alone leaves the request in place.
void VideoManager::_onRecordingFailed(VideoReceiver *receiver, bool wasWriting)
{
    qCWarning(VideoManagerLog) << "Video" << receiver->name() << (wasWriting ? "recording failed" : "recording could not start");
    _recordingCut.remove(receiver);
    _recordingResuming.remove(receiver);
    if (!_isMainReceiver(receiver) || !_recordingRequest.active) {
        return;
    }
    // Not tried again: a file that cannot be written now is unlikely to be writable a moment later.
    _endRecordingRequest();
    if (!wasWriting) {
        // The notice, as a recording that stops: nothing to answer, and the record button stays free.
        _setNotice(tr("Video recording could not start."), false);
        return;
    }
    // What the file holds is known once the receiver has closed it and says it no longer records.
    _recordingFailed.insert(receiver);
}

void VideoManager::_tellRecordingFailed(VideoReceiver *receiver)
{
    const QString file = receiver->videoFile();
    const QString name = receiver->name();
    // The file name is compared because the map still holds the entry of the previous recording:
    // frames in an older file say nothing about this one.
    const bool reached = !file.isEmpty() && _recordingWithFrames.value(receiver) == file && QFileInfo(file).size() > 0;
    // A player's look into the file reads it, which a disk in trouble may hold up: off this thread.
    auto *watcher = new QFutureWatcher<bool>(this);
    (void) connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, file, name] {
        watcher->deleteLater();
        const QFileInfo info(file);
        // Told in the notice, as the video's other troubles are: it asks nothing of the operator,
        // and a dialog in front of the controls held the record button away from the next try.
        if (watcher->result()) {
            _setNotice(tr("Video recording stopped: the file could not be written. What was recorded is in %1.")
                           .arg(QDir::toNativeSeparators(file)),
                       false);
            return;
        }
        // No frame reached the file, or it holds a header only: it plays nothing, so it is not
        // offered as a recording, and goes with the subtitles begun for it.
        if (!file.isEmpty()) {
            (void) QFile::remove(file);
            (void) QFile::remove(info.dir().filePath(info.completeBaseName() + QStringLiteral(".ass")));
        }
        qCWarning(VideoManagerLog).noquote() << "Video" << name << "recording failed before a frame was written:" << file;
        _setNotice(tr("Video recording stopped: the file could not be written, and nothing was recorded."), false);
    });
    // Without a way to look, a file that frames reached is kept: never removed on a guess.
    const auto holdsFrames = _backend.recordingHoldsFrames;
    // Started after the finished signal is connected. The lambda holds copies and does not touch
    // this object, which may go while the disk is slow. A file that no frames reached is not
    // opened at all; one that frames reached is looked into if the back end can do so, and kept if
    // it cannot.
    watcher->setFuture(QtConcurrent::run([reached, holdsFrames, file] { return reached && (!holdsFrames || holdsFrames(file)); }));
}

// Continues a cut recording once the receiver decodes again. It does nothing unless the request is
// active, the receiver has started, its recording was cut and no attempt is already under way, so
// repeated decoding reports do not open several files.
void VideoManager::_resumeRecording(VideoReceiver *receiver)
{
    if (!_recordingRequest.active || !receiver->started() || !_recordingCut.contains(receiver)
        || _recordingResuming.contains(receiver)) {
        return;
    }
    // Still cut until the receiver reports it records: the operator goes on seeing a recording.
    _recordingResuming.insert(receiver);
    // A file of its own: the one before holds what came until the stream was lost. A recording the
    // operator named keeps the name, followed by the time it goes on.
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    // A recording named "survey" goes on as "survey_" followed by the time; an unnamed one gets
    // the time alone. The time keeps the new file from overwriting the part before the cut.
    const QString baseName = _recordingRequest.name.isEmpty() ? time : _recordingRequest.name + QLatin1Char('_') + time;
    qCInfo(VideoManagerLog) << "Video" << receiver->name() << "recording goes on after the lost stream";
    receiver->startRecording(_recordingPath(baseName, _recordingRequest.format, receiver),
                             VideoReceiver::FILE_FORMAT(_recordingRequest.format));
}

// Ends the wish to record, not the writing itself, which the receivers are told separately. The
// state is read before and after, so the signal is sent if dropping the request changes it, as
// when a cut recording was waiting. A notice about something else stays.
void VideoManager::_endRecordingRequest()
{
    const bool before = recording();
    _recordingRequest.active = false;
    _recordingCut.clear();
    _recordingResuming.clear();
    if (_noticeOfRecording) {
        _setNotice(QString(), false);
    }
    if (before != recording()) {
        emit recordingChanged(recording());
    }
}

// Makes room before a new recording by deleting the oldest videos. Files are matched by extension
// in the save folder, so thermal recordings and videos put there by other means count too.
void VideoManager::_cleanupOldVideos()
{
    const QString videoDir = SettingsManager::instance()->appSettings()->videoSavePath();
    if (videoDir.isEmpty()) {
        return;
    }
    QDir dir(videoDir);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.mkv"), QStringLiteral("*.mov"), QStringLiteral("*.mp4")},
                          QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::Writable, QDir::Time);
    if (files.isEmpty()) {
        return;
    }
    quint64 total = 0;
    for (const QFileInfo &info : files) {
        total += quint64(info.size());
    }
    // The setting is in units of 1048576 bytes: 1024 makes a limit of 1073741824 bytes. A limit of
    // 0 removes all matched files, as the total is then never below it.
    const quint64 limit = quint64(_settings()->maxVideoSize()->rawValue().toDouble() * 1048576.0);
    QFileInfoList remaining = files;
    while (total >= limit && !remaining.isEmpty()) {
        // QDir::Time lists the newest first, so the last entry is the oldest. With files of 600,
        // 300 and 200 units, newest first, and a limit of 1000, the total of 1100 falls to 900
        // after the first removal and the loop ends.
        const QFileInfo oldest = remaining.takeLast();
        total -= quint64(oldest.size());
        qCDebug(VideoManagerLog) << "Removing old video file:" << oldest.filePath();
        (void) QFile::remove(oldest.filePath());
    }
}

void VideoManager::stopRecording()
{
    // The request goes first; otherwise a receiver's report that it stopped could be taken for a
    // cut, and the recording would begin again with the next pictures.
    _endRecordingRequest();
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        receiver->stopRecording();
    }
}

void VideoManager::grabImage(const QString &imageFile)
{
    // A name given by the caller is used as it stands. A generated one includes milliseconds, so
    // that two pictures taken within one second get different names.
    if (imageFile.isEmpty()) {
        const QString photoDir = SettingsManager::instance()->appSettings()->photoSavePath();
        if (photoDir.isEmpty()) {
            // Without a folder the picture would go to the file-system root.
            showAppMessage(tr("Unable to save the image. Photo save path must be specified in Settings."));
            return;
        }
        _imageFile = photoDir + QLatin1Char('/')
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss.zzz"))
                     + QStringLiteral(".jpg");
    } else {
        _imageFile = imageFile;
    }
    // Announces the path before the picture is taken. The file may not exist yet when a slot runs;
    // success or failure is reported later through onTakeScreenshotComplete.
    emit imageFileChanged(_imageFile);
    for (VideoReceiver *receiver : std::as_const(_videoReceivers)) {
        receiver->takeScreenshot(_imageFile);
    }
}
