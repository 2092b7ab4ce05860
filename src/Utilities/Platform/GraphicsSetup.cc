/*
 * Turns the program's own environment variables into Qt Quick graphics settings and diagnostics.
 * Work falls in two phases: prepareBeforeWindow writes the variables Qt's scene graph reads and so
 * must run before that graph starts, while configureMainWindow needs an existing window and
 * arranges a probe on its render thread. Problems are logged as warnings and the program carries
 * on with the settings it has.
 */
#include "GraphicsSetup.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRunnable>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

OBK_LOGGING_CATEGORY(GraphicsSetupLog, "API.GraphicsSetup")

namespace GraphicsSetup {

// Only the exact text "0" counts as off once the variable is set, so "false" or "00" still turns
// the flag on.
bool isEnvFlagOn(const char *name)
{
    return qEnvironmentVariableIsSet(name) && qgetenv(name) != QByteArrayLiteral("0");
}

// Accepts surrounding blanks and an optional 0x prefix: "0x1A2B" gives 6699. A bare "0x", a stray
// character or a number beyond 32 bits returns false and leaves value as it was.
bool parseHexUInt(const QString &text, quint32 &value)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        rest = rest.mid(2);
    }
    if (rest.isEmpty()) {
        return false;
    }
    bool ok = false;
    const uint parsed = rest.toUInt(&ok, 16);
    if (ok) {
        value = parsed;
    }
    return ok;
}

void prepareBeforeWindow()
{
    if (isEnvFlagOn("OBK_RHI_DEBUG")) {
        // Debug layer, and (through profiling) debug markers and GPU timestamps.
        qputenv("QSG_RHI_DEBUG_LAYER", "1");
        qputenv("QSG_RHI_PROFILE", "1");
        qCDebug(GraphicsSetupLog) << "RHI debug layer/markers/timestamps enabled";
    }
    configurePipelineCache();
    configureForcedD3DAdapter();
}

// On by default, unlike the flags read through isEnvFlagOn: only "0" switches it off. The cache
// directory depends on the application's name, so that must be set before this runs.
void configurePipelineCache()
{
    if (qgetenv("OBK_RHI_PIPELINE_CACHE") == QByteArrayLiteral("0")) {
        return;
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty()) {
        qCWarning(GraphicsSetupLog) << "RHI pipeline cache disabled: no writable cache location";
        return;
    }
    if (!QDir().mkpath(dir)) {
        qCWarning(GraphicsSetupLog) << "RHI pipeline cache disabled: failed to create" << dir;
        return;
    }
    const QString file = dir + QStringLiteral("/obk_rhi_pipeline.cache");
    // On a first run there is no file to load, so only the save path is set; later runs load what
    // the earlier one saved. Both assignments replace values already in the environment.
    if (QFileInfo::exists(file)) {
        qputenv("QSG_RHI_PIPELINE_CACHE_LOAD", QFile::encodeName(file));
    }
    qputenv("QSG_RHI_PIPELINE_CACHE_SAVE", QFile::encodeName(file));
    qCDebug(GraphicsSetupLog) << "RHI pipeline cache:" << file;
}

void configureMainWindow(QQuickWindow *window)
{
    if (!window) {
        qCWarning(GraphicsSetupLog) << "configureMainWindow: null window";
        return;
    }

    // With neither flag set the window is left alone, so an ordinary run never probes.
    if (!isEnvFlagOn("OBK_RHI_DEBUG") && !isEnvFlagOn("OBK_HDR_OUTPUT")) {
        return;
    }
    // Once the scene graph is up, its initialization signal has already gone out and a connection
    // might never fire, so the probe is queued as a render job, and update() asks for the frame
    // that will run it. Otherwise the direct connection makes the probe run on the render thread
    // that emits the signal, not on the window's own thread.
    if (window->isSceneGraphInitialized()) {
        window->scheduleRenderJob(QRunnable::create([window] { probeHdr(window); }),
                                  QQuickWindow::BeforeSynchronizingStage);
        window->update();
    } else {
        (void) QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window,
                                [window] { probeHdr(window); }, Qt::DirectConnection);
    }
}

// Checks the variable and reports on it without selecting anything. "0x1A:0" parses as low 26 and
// high 0 and is echoed in hex; "1A" has one part and is reported as malformed.
void configureForcedD3DAdapter()
{
    if (!qEnvironmentVariableIsSet("OBK_FORCE_VIDEO_GPU")) {
        return;
    }
    const QString value = qEnvironmentVariable("OBK_FORCE_VIDEO_GPU");
    const QStringList parts = value.split(QLatin1Char(':'));
    quint32 low = 0;
    quint32 high = 0;
    if (parts.size() != 2 || !parseHexUInt(parts.at(0), low) || !parseHexUInt(parts.at(1), high)) {
        qCWarning(GraphicsSetupLog).noquote() << "OBK_FORCE_VIDEO_GPU malformed (expected hex 'low:high'):" << value;
        return;
    }
    // Adapters are chosen by their Direct3D LUID, and there is no Direct3D here.
    qCWarning(GraphicsSetupLog).nospace() << "OBK_FORCE_VIDEO_GPU: Direct3D adapter selection is unavailable on this platform; ignoring LUID low=0x"
                                          << Qt::hex << low << " high=0x" << high;
}

// Must run on the render thread with the scene graph initialized, which both paths in
// configureMainWindow arrange. It only writes to the log.
void probeHdr(QQuickWindow *window)
{
    QSGRendererInterface *renderer = window->rendererInterface();
    // There is no QRhi when the scene graph runs on a backend such as the software renderer.
    if (!renderer || !renderer->getResource(window, QSGRendererInterface::RhiResource)) {
        qCWarning(GraphicsSetupLog) << "HDR probe: no QRhi on render thread";
        return;
    }
    // Qt 6.4 has no public swap-chain HDR information or HDR format query.
    qCDebug(GraphicsSetupLog) << "HDR probe: HDR display information is unavailable with this Qt version";
    if (isEnvFlagOn("OBK_HDR_OUTPUT")) {
        qCWarning(GraphicsSetupLog) << "OBK_HDR_OUTPUT set but Qt Quick exposes no public swapchain-format setter in this"
                                    << "Qt version; staying on SDR. (Diagnostic only.)";
    }
}

} // namespace GraphicsSetup
