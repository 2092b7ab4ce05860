/*
 * Brings the GStreamer runtime up, checks that its plug-ins are there, loads decoders ahead of
 * need and joins a receiver's sink bin to a Qt Quick video output. A start runs through
 * initRuntime into completeInit, which registers the obk plug-in before verifying it and reports
 * failure as false with a critical log entry. The decoder preload and the debug level do nothing
 * until GStreamer is initialised. On the display side, attachAppSink has setupQVideoSinkElement
 * make a controller as a child of the receiver, then switches it on and off with the visibility of
 * the window that shows the output. recordingHoldsFrames stands apart: it runs a short pipeline of
 * its own over a finished file.
 */
#include "GStreamer.h"

#include "GStreamerLogging.h"
#include "HwBuffers/GstGlBridge.h"
#include "HwBuffers/HwBuffers.h"
#include "OBKQVideoSinkController.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Platform/TestHold.h"
#include "gstobk/GstObkQVideoSink.h"
#include "gstobk/GstObkVideoSinkBin.h"
#include "gstobk/gstobkplugin.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QThreadPool>
#include <QtGui/private/qrhi_p.h>
#include <QtMultimedia/QVideoSink>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

#include <algorithm>
#include <mutex>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

OBK_LOGGING_CATEGORY(GStreamerLog, "Video.GStreamer.GStreamer")
OBK_LOGGING_CATEGORY(DecoderRanksLog, "Video.GStreamer.DecoderRanks")
OBK_LOGGING_CATEGORY(GStreamerDebugLevelLog, "Video.GStreamer.GStreamerLogging")

namespace GStreamer {

// Cleared at the start of initRuntime and read at the end of completeInit, so a failure noted
// anywhere in between fails the start. completeInit called by itself does not clear it, and an
// earlier failure then still counts.
std::atomic<bool> externalPluginLoaderFailed{false};

namespace {

// "mpegtsdemux" and "videoparsersbad" carry tsdemux and h265parse, which the
// transport-stream and H.265 sources cannot do without.
constexpr const char *requiredPlugins[] = {"obk", "coreelements", "isomp4", "matroska", "multifile", "opengl", "playback",
                                           "rtp", "rtpmanager", "rtsp", "tcp", "udp", "mpegtsdemux", "videoparsersbad"};

// Tells whether the registry knows the plug-in, which does not mean that its library is loaded.
// The lookup hands over a reference, which has to be given back here.
bool hasPlugin(GstRegistry *registry, const char *name)
{
    GstPlugin *plugin = gst_registry_find_plugin(registry, name);
    if (plugin) {
        gst_object_unref(plugin);
        return true;
    }
    return false;
}

// Goes through the whole list of required plug-ins instead of stopping at the first one missing,
// so a single failed start names them all in the log.
bool verifyPlugins()
{
    GstRegistry *registry = gst_registry_get();
    if (!registry) {
        qCCritical(GStreamerLog) << "Failed to get GStreamer registry";
        qCCritical(GStreamerLog) << "Plugin verification failed";
        return false;
    }
    // The list holds a reference to each plug-in and is walked a second time when something is
    // missing, so it is freed only at the end.
    GList *plugins = gst_registry_get_plugin_list(registry);
    qCDebug(GStreamerLog) << "Installed GStreamer plugins:";
    for (GList *node = plugins; node; node = node->next) {
        GstPlugin *plugin = GST_PLUGIN(node->data);
        qCDebug(GStreamerLog).noquote() << "  " << gst_plugin_get_name(plugin) << gst_plugin_get_version(plugin);
    }

    bool ok = true;
    for (const char *name : requiredPlugins) {
        if (!hasPlugin(registry, name)) {
            qCCritical(GStreamerLog) << "Required GStreamer plugin not found:" << name;
            ok = false;
        }
    }
    // Conversion and scaling come as one plug-in or as two, depending on the GStreamer release.
    // Either form will do, but videoconvert without videoscale counts as missing.
    const bool convertScale = hasPlugin(registry, "videoconvertscale")
                              || (hasPlugin(registry, "videoconvert") && hasPlugin(registry, "videoscale"));
    if (!convertScale) {
        qCCritical(GStreamerLog) << "Required GStreamer plugin not found: videoconvertscale (or videoconvert+videoscale)";
        ok = false;
    }

    if (!ok) {
        for (GList *node = plugins; node; node = node->next) {
            GstPlugin *plugin = GST_PLUGIN(node->data);
            const gchar *description = gst_plugin_get_description(plugin);
            if (description && g_str_has_prefix(description, "BLACKLIST")) {
                const gchar *file = gst_plugin_get_filename(plugin);
                qCWarning(GStreamerLog) << "Blacklisted plugin:" << gst_plugin_get_name(plugin) << "file:" << (file ? file : "(null)");
            }
        }
        Environment::logDiagnostics();
        qCCritical(GStreamerLog) << "Plugin verification failed";
    }
    gst_plugin_list_free(plugins);
    return ok;
}

// Saved settings arrive here unchecked, so the level is brought into GStreamer's range first: 12
// becomes 9 and -3 becomes 0.
void applyThreshold(int level)
{
    gst_debug_set_default_threshold(static_cast<GstDebugLevel>(std::clamp(level, 0, 9)));
}

} // namespace

// Takes the arguments with the program name first, as GStreamer does not read the first entry as
// an option. False means that no receiver can run; the reason is in the log.
bool initRuntime(const QStringList &args, const Environment::ValidationResult &environment)
{
    // A new attempt must not fail because of what an earlier one left in the flag.
    externalPluginLoaderFailed.store(false);
    installGLibHandlers();
    // Null stands for GStreamer's own default log function. Taking it out before initialisation
    // keeps messages from being printed by it as well as by the function that completeInit
    // installs.
    gst_debug_remove_log_function(nullptr);

    // This has to come before gst_init_check, which scans for plug-ins using the paths found in
    // the environment.
    if (!environment.valid) {
        qCCritical(GStreamerLog) << "Invalid GStreamer environment configuration:" << environment.error;
        return false;
    }

    TestHold::at("video-backend");
    // This list owns the bytes that argv points into, so it has to outlive the gst_init_check
    // call.
    QList<QByteArray> utf8;
    for (const QString &arg : args) {
        utf8.append(arg.toUtf8());
    }
    QList<char *> argv;
    for (QByteArray &arg : utf8) {
        argv.append(arg.data());
    }
    // C code expects a null entry after the last argument, and the count leaves it out: two
    // arguments give three entries and an argc of 2.
    argv.append(nullptr);
    int argc = int(utf8.size());
    // gst_init_check takes out the options it knows and may change both the count and the pointer,
    // so it gets variables of its own to write to.
    char **argvData = argv.data();
    GError *error = nullptr;
    if (!gst_init_check(&argc, &argvData, &error)) {
        qCCritical(GStreamerLog) << "Failed to initialize GStreamer:" << (error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    return completeInit();
}

// The second half of a start, which needs only that gst_init has run, whoever called it. It may
// run more than once: the plug-in registration happens the first time, the checks each time.
bool completeInit()
{
    if (!gst_is_initialized()) {
        qCCritical(GStreamerLog) << "completeInit called but gst_init() has not been called";
        return false;
    }
    installGstLogFunction();

    // A GST_DEBUG in the environment wins over the saved level; set but empty, it counts as not
    // set. With neither present the threshold stays as GStreamer has it.
    if (qEnvironmentVariable("GST_DEBUG").isEmpty()) {
        const QSettings settings;
        if (settings.contains(QStringLiteral("gstDebugLevel"))) {
            applyThreshold(settings.value(QStringLiteral("gstDebugLevel")).toInt());
        }
    }

    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    qCDebug(GStreamerLog).nospace() << "GStreamer initialized: " << major << "." << minor << "." << micro;
    // A different major or minor number is only warned about and the start goes on; a different
    // micro number passes without a warning.
    if (major != GST_VERSION_MAJOR || minor != GST_VERSION_MINOR) {
        qCWarning(GStreamerLog).nospace() << "GStreamer version mismatch: built against " << GST_VERSION_MAJOR << "."
                                          << GST_VERSION_MINOR << " but runtime is " << major << "." << minor << "." << micro;
    }

    // Must come before verifyPlugins, since "obk" is one of the plug-ins it requires.
    static std::once_flag registered;
    std::call_once(registered, [] { gst_plugin_obk_register(); });

    if (!verifyPlugins()) {
        return false;
    }
    logDecoderRanks();

    // A registered plug-in does not prove that its elements can be made, so both factories are
    // looked up by name. The inner sink goes first because the bin is built around it.
    if (!requireFactory("obkqvideosink", "sink bin will fail to construct")
        || !requireFactory("obkvideosinkbin", "obk plugin registered but element exposure failed. Likely link-time symbol "
                                              "stripping (iOS LTO / Android R8) removed the GST_ELEMENT_REGISTER side "
                                              "effect; add gstobkelements to a -force_load / keep rule.")) {
        return false;
    }
    if (externalPluginLoaderFailed.load()) {
        qCCritical(GStreamerLog) << "GStreamer external plugin loader failed. Check GST_PLUGIN_SCANNER and bundled runtime paths.";
        return false;
    }
    return true;
}

// Loads the best-ranked decoder for H.264 and for H.265, and gives true if at least one loaded.
// The choice follows the ranks as they stand at the call: a later change of priorities does not
// load the newly preferred decoder. Decoders ranked below marginal are left out, as automatic
// plugging passes them over too.
bool loadPreferredDecoders()
{
    GList *decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO,
                                                            GST_RANK_MARGINAL);
    bool loaded = false;
    for (const char *format : {"video/x-h264", "video/x-h265"}) {
        GstCaps *caps = gst_caps_from_string(format);
        // FALSE asks only that the caps overlap. The bare format names no stream format or
        // alignment, so asking for a full subset would turn away decoders whose pad templates list
        // them.
        GList *fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
        gst_caps_unref(caps);
        // Sorting puts the highest rank first and may change the head of the list, so the result
        // has to be assigned back.
        fitting = g_list_sort(fitting, gst_plugin_feature_rank_compare_func);
        if (fitting) {
            // Loading gives a new reference to the loaded feature, or null when the library cannot
            // be loaded. No second-best decoder is tried then, and the other format still gets its
            // turn.
            if (GstPluginFeature *feature = gst_plugin_feature_load(GST_PLUGIN_FEATURE(fitting->data))) {
                qCDebug(GStreamerLog) << "Decoder preloaded for" << format << ":" << gst_plugin_feature_get_name(feature);
                gst_object_unref(feature);
                loaded = true;
            }
        }
        gst_plugin_feature_list_free(fitting);
    }
    gst_plugin_feature_list_free(decoders);
    return loaded;
}

namespace {
// The flag lets one preload run per process. The mutex guards the future, as one thread may store
// it while another copies it to wait on. A future never assigned counts as finished, so waiting
// without a preload has nothing to wait for.
std::once_flag preloadStarted;
std::mutex preloadMutex;
QFuture<void> preload;
} // namespace

// Returns at once, with the loading left to a pool thread. A call made before GStreamer is up
// leaves the once flag unspent, so a later call can still start the preload.
void preloadDecoders()
{
    // A decoder's plug-in is loaded when the first stream needs it, and a large one takes
    // hundreds of milliseconds (the libav plug-in brings in all of FFmpeg). On the stream's
    // first key frame that stall holds the decoder up, the leaky queue in front of it drops
    // the frames that follow, and the first pictures come late and broken.
    if (!gst_is_initialized()) {
        return;
    }
    std::call_once(preloadStarted, [] {
        const std::lock_guard<std::mutex> lock(preloadMutex);
        preload = QtConcurrent::run(QThreadPool::globalInstance(), [] { (void) loadPreferredDecoders(); });
    });
}

// Waits on a copy of the future, which shares its state with the running task, so the mutex is not
// held during the wait.
bool waitForDecoderPreload(std::chrono::milliseconds bound)
{
    QFuture<void> running;
    {
        const std::lock_guard<std::mutex> lock(preloadMutex);
        running = preload;
    }
    return ShutdownWatchdog::waitFor([&running] { return running.isFinished(); }, bound);
}

// A level given before GStreamer is up is dropped, not kept for later; completeInit applies the
// one from the settings.
void setDebugLevel(int level)
{
    if (!gst_is_initialized()) {
        return;
    }
    const int clamped = std::clamp(level, 0, 9);
    applyThreshold(clamped);
    qCDebug(GStreamerDebugLevelLog) << "GStreamer debug threshold set to" << clamped;
}

// Decides by three tests in turn: Android's name prefixes, the word "hardware" in the element's
// metadata, then fragments anywhere in the lowercased name. The Android software names must be
// tested before their common prefix: "amcviddec-omxgoogleh264decoder" gives false, while another
// "amcviddec-" name gives true. "nvh264dec" passes by its "nv" at the latest, and a null factory
// gives false.
bool isHardwareDecoderFactory(GstElementFactory *factory)
{
    if (!factory) {
        return false;
    }
    const gchar *rawName = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    if (!rawName) {
        return false;
    }
    const QString name = QString::fromUtf8(rawName).toLower();
    // Android's software codecs sit among its hardware ones under the same prefix.
    if (name.startsWith(QLatin1String("amcviddec-omxgoogle")) || name.startsWith(QLatin1String("amcviddec-c2android"))) {
        return false;
    }
    if (name.startsWith(QLatin1String("amcviddec-"))) {
        return true;
    }
    for (const char *key : {GST_ELEMENT_METADATA_KLASS, GST_ELEMENT_METADATA_DESCRIPTION}) {
        const gchar *value = gst_element_factory_get_metadata(factory, key);
        if (value && QString::fromUtf8(value).toLower().contains(QLatin1String("hardware"))) {
            return true;
        }
    }
    for (const char *hint : {"va", "nv", "qsv", "msdk", "vulkan", "d3d", "dxva", "vtdec", "metal"}) {
        if (name.contains(QLatin1String(hint))) {
            return true;
        }
    }
    return false;
}

// Asks for decoders from rank none upwards, so those switched off by a lowered rank are listed as
// well. Equal ranks are ordered by name, which keeps the logs of two runs comparable.
void logDecoderRanks()
{
    GList *factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO,
                                                             GST_RANK_NONE);
    if (!factories) {
        qCDebug(DecoderRanksLog) << "No video decoder factories found";
        return;
    }
    // These pointers are borrowed from the factory list, which therefore is freed only after the
    // last line is logged.
    QList<GstElementFactory *> sorted;
    for (GList *node = factories; node; node = node->next) {
        sorted.append(GST_ELEMENT_FACTORY(node->data));
    }
    std::sort(sorted.begin(), sorted.end(), [](GstElementFactory *a, GstElementFactory *b) {
        const guint rankA = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(a));
        const guint rankB = gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(b));
        if (rankA != rankB) {
            return rankA > rankB;
        }
        return qstrcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(a)), gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(b))) < 0;
    });
    qCDebug(DecoderRanksLog) << "Video decoder ranks:";
    for (GstElementFactory *factory : sorted) {
        const gchar *plugin = gst_plugin_feature_get_plugin_name(GST_PLUGIN_FEATURE(factory));
        const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        qCDebug(DecoderRanksLog).noquote() << QStringLiteral("  [%1] %2/%3 rank=%4 (%5)")
                                                  .arg(isHardwareDecoderFactory(factory) ? QLatin1String("HW") : QLatin1String("SW"),
                                                       QString::fromUtf8(plugin ? plugin : "?"),
                                                       QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))))
                                                  .arg(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory)))
                                                  .arg(QString::fromUtf8(klass ? klass : ""));
    }
    gst_plugin_feature_list_free(factories);
}

// Looks the factory up without creating an element. The reason serves only to explain a failure in
// the log.
bool requireFactory(const char *name, const char *reason)
{
    GstElementFactory *factory = gst_element_factory_find(name);
    if (!factory) {
        qCCritical(GStreamerLog).noquote() << name << "factory not found —" << reason;
        return false;
    }
    qCDebug(GStreamerLog) << name << "factory available";
    gst_object_unref(factory);
    return true;
}

namespace {

struct RendererPath
{
    const char *name;
    const char *path;
};

// Gives texts for the log only; nothing here chooses how frames travel.
RendererPath rendererPath(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return {"Software", "CPU"};
    case QSGRendererInterface::OpenGL:
        return {"OpenGL", "GLMemory/DMABuf"};
    case QSGRendererInterface::Direct3D11:
        return {"Direct3D11", "D3D11"};
    case QSGRendererInterface::Vulkan:
        return {"Vulkan", "CPU (Vulkan import dormant)"};
    case QSGRendererInterface::Metal:
        return {"Metal", "CPU"};
    default:
        return {"Unknown", "CPU"};
    }
}

// The backend that really runs counts for more than the API the window reports, which is kept only
// for backends not listed. Direct3D 12, for example, comes back as reported and is then logged by
// rendererPath as "Unknown".
QSGRendererInterface::GraphicsApi apiOf(QRhi::Implementation backend, QSGRendererInterface::GraphicsApi reported)
{
    switch (backend) {
    case QRhi::Vulkan:
        return QSGRendererInterface::Vulkan;
    case QRhi::OpenGLES2:
        return QSGRendererInterface::OpenGL;
    case QRhi::D3D11:
        return QSGRendererInterface::Direct3D11;
    case QRhi::Metal:
        return QSGRendererInterface::Metal;
    default:
        return reported;
    }
}

// The receiver's direct children are the only record of its controllers, looked up afresh each
// time, so no pointer is kept that a replaced controller could leave dangling.
QList<OBKQVideoSinkController *> controllersOf(QObject *receiver)
{
    return receiver->findChildren<OBKQVideoSinkController *>(QString(), Qt::FindDirectChildrenOnly);
}

// Only a hidden or minimised window counts as not showing; one covered by other windows still
// does. No window gives false.
bool windowShows(const QWindow *window)
{
    return window && window->visibility() != QWindow::Hidden && window->visibility() != QWindow::Minimized;
}

// A replaced controller stays a child of the receiver until its deferred deletion, so it can be
// reached here after prepareForRelease.
void applyVisibility(QObject *receiver, bool visible)
{
    for (OBKQVideoSinkController *controller : controllersOf(receiver)) {
        controller->setActive(visible);
    }
}

// Makes the receiver follow one window at a time. The old connection goes first, or the window
// left behind would go on switching the controllers. An output without a window has them switched
// off until it gets one.
void bindWindow(QObject *receiver, QQuickWindow *window, const std::shared_ptr<QMetaObject::Connection> &holder)
{
    QObject::disconnect(*holder);
    *holder = {};
    if (!window) {
        applyVisibility(receiver, false);
        return;
    }
    // The signal tells only of later changes, so the present state is applied once by hand.
    applyVisibility(receiver, windowShows(window));
    // A QWindow pointer: the last visibility change comes from QWindow's own destructor, when the
    // object is no longer a QQuickWindow.
    const QPointer<QWindow> guarded(window);
    *holder = QObject::connect(window, &QWindow::visibilityChanged, receiver,
                               [receiver, guarded] { applyVisibility(receiver, windowShows(guarded)); });
}

} // namespace

// The window is attached first, and only then is the current QRhi asked for. Without one, the API
// reported by the window is logged, or "Unknown" when there is no window either.
void onMainWindowReady(QQuickWindow *window)
{
    HwBuffers::attachWindow(window);
    QSGRendererInterface::GraphicsApi api = window ? window->graphicsApi() : QSGRendererInterface::Unknown;
    if (QRhi *rhi = HwBuffers::currentRhi()) {
        api = apiOf(rhi->backend(), api);
    }
    const RendererPath path = rendererPath(api);
    qCInfo(GStreamerLog) << "Resolved RHI backend:" << path.name << "→ zero-copy path:" << path.path;
}

// Gives the receiver a fresh controller between the bin's inner sink and the Qt video sink. The
// old controllers are dropped before the bin is looked into, so a bin without the inner sink
// leaves the receiver with none. False means that no new controller was made.
bool setupQVideoSinkElement(void *sinkBin, QVideoSink *videoSink, QObject *controllerParent)
{
    if (!sinkBin || !videoSink || !controllerParent) {
        qCWarning(GStreamerLog) << "setupQVideoSinkElement: null sinkBin, videoSink, or controllerParent";
        return false;
    }
    // Old controllers are released before the shared buffer state is reset and a new one is made,
    // so two never feed the display for one receiver.
    for (OBKQVideoSinkController *old : controllersOf(controllerParent)) {
        old->prepareForRelease();
        old->deleteLater();
    }
    HwBuffers::resetAll();
    GstGlBridge::rearm();

    auto *bin = static_cast<GstElement *>(sinkBin);
    GstElement *inner = GST_IS_OBK_VIDEO_SINK_BIN(bin) ? gst_obk_video_sink_bin_get_qvideosink(GST_OBK_VIDEO_SINK_BIN(bin)) : nullptr;
    if (!inner) {
        qCCritical(GStreamerLog) << "setupQVideoSinkElement: bin has no obkqvideosink child";
        return false;
    }
    if (GST_OBK_VIDEO_SINK_BIN(bin)->gpuZerocopy) {
        qCInfo(HwBuffers::HwBuffersFacadeLog) << "D3D11 zero-copy path available — actual path chosen at caps negotiation";
        qCInfo(HwBuffers::HwBuffersFacadeLog) << "D3D12 zero-copy path available — actual path chosen at caps negotiation";
        gst_obk_qvideo_sink_arm_zero_copy(GST_OBK_QVIDEO_SINK(inner));
    }
    auto *controller = new OBKQVideoSinkController(inner, controllerParent);
    controller->setVideoSink(QPointer<QVideoSink>(videoSink));
    controller->setActive(true);
    // The lookup handed over a reference to the inner sink, held until the controller is set up.
    gst_object_unref(inner);
    return true;
}

void attachAppSink(QObject *receiver, void *sinkBin, QQuickItem *videoOutput)
{
    if (!receiver || !sinkBin || !videoOutput) {
        return;
    }
    // The VideoOutput class is private in this Qt: recognised by name, reached through its property.
    if (!videoOutput->inherits("QQuickVideoOutput")) {
        qCWarning(GStreamerLog) << "Widget is not a VideoOutput, cannot connect obkqvideosink";
        return;
    }
    // Gives null when the property holds no video sink, which setupQVideoSinkElement refuses.
    auto *videoSink = videoOutput->property("videoSink").value<QVideoSink *>();
    if (!setupQVideoSinkElement(sinkBin, videoSink, receiver)) {
        qCWarning(GStreamerLog) << "setupQVideoSinkElement failed";
    }
    // Both handlers below share this one connection: whichever runs first cuts the link to the
    // previous window, and the other finds the current one to replace.
    auto holder = std::make_shared<QMetaObject::Connection>();
    bindWindow(receiver, videoOutput->window(), holder);
    QObject::connect(videoOutput, &QQuickItem::windowChanged, receiver,
                     [receiver, holder](QQuickWindow *window) { bindWindow(receiver, window, holder); });
    // VideoOutput takes its scene changes itself and, in this Qt, does not announce windowChanged:
    // a new parent item is where a move into another window shows.
    const QPointer<QQuickItem> output(videoOutput);
    // When both signals announce the same move, the second call only binds the same window again.
    QObject::connect(videoOutput, &QQuickItem::parentChanged, receiver, [receiver, holder, output] {
        if (output) {
            bindWindow(receiver, output->window(), holder);
        }
    });
}

// Parses the file without decoding it: one encoded frame reaching the appsink is enough. The call
// blocks for up to about five seconds while it waits for that frame, so it belongs on a pool
// thread.
bool recordingHoldsFrames(const QString &path)
{
    // A file that a stuck disk never lets go of gives no answer: so long is "none".
    constexpr GstClockTime bound = 5 * GST_SECOND;
    GError *error = nullptr;
    // With sync=false the appsink hands frames over as they come, not at their time in the
    // recording.
    GstElement *pipeline = gst_parse_launch("filesrc name=file ! parsebin ! appsink name=frames sync=false", &error);
    if (!pipeline) {
        qCWarning(GStreamerLog) << "Cannot look into a recording:" << (error ? error->message : "");
        g_clear_error(&error);
        return false;
    }
    // gst_parse_launch can return a pipeline and set an error as well, so it is cleared on success
    // too.
    g_clear_error(&error);
    GstElement *file = gst_bin_get_by_name(GST_BIN(pipeline), "file");
    g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(file);
    GstElement *frames = gst_bin_get_by_name(GST_BIN(pipeline), "frames");
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    bool holds = false;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        // Until a frame, the end of the file, an error (a file no reader knows) or the bound.
        constexpr GstClockTime step = 100 * GST_MSECOND;
        // With steps of 100 ms the bound allows 50 passes. The frame is looked for before the bus,
        // so a file that gives one and then breaks off still counts as holding frames. A pull
        // returns early at the end of the stream, and the two checks after it then end the loop.
        for (GstClockTime waited = 0; waited < bound && !holds; waited += step) {
            if (GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(frames), step)) {
                holds = true;
                gst_sample_unref(sample);
            } else if (GstMessage *end = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS))) {
                gst_message_unref(end);
                break;
            } else if (gst_app_sink_is_eos(GST_APP_SINK(frames))) {
                break;
            }
        }
    }
    gst_object_unref(bus);
    gst_object_unref(frames);
    // GStreamer requires an element to be in the NULL state before its last reference goes; this
    // also stops the streaming threads and closes the file.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return holds;
}

} // namespace GStreamer
