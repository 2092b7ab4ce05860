/*
 * Tracks the renderer of one attached window and publishes it to other threads through atomics.
 * attachWindow connects to the window's scene-graph signals; adopt then stores the QRhi and its
 * snapshot, and forgetRenderer clears both and runs the registered resets. A device loss reported
 * on the bus runs the same resets but leaves the stored renderer in place. Bus messages for the
 * bridges go straight to GstContextBridgeRegistry.
 */
#include "HwBuffers.h"

#include "GstContextBridgeRegistry.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QPointer>
#include <QtCore/QRunnable>
#include <QtGui/private/qrhi_p.h>
#include <QtQuick/QQuickWindow>

#include <atomic>
#include <mutex>

#include <gst/gst.h>

namespace HwBuffers {

OBK_LOGGING_CATEGORY(HwBuffersFacadeLog, "Video.GStreamer.HwBuffers.Facade")
OBK_LOGGING_CATEGORY(HwBuffersFactoryLog, "Video.GStreamer.HwBuffers.Factory")
OBK_LOGGING_CATEGORY(HwBuffersConfigLog, "Video.GStreamer.HwBuffers.Config")

namespace {

// Written by the render thread and the GUI thread, read by streaming threads.
std::atomic<QRhi *> rhi{nullptr};
std::atomic<int> backend{-1};
std::atomic<int> framesInFlight{0};

// The one window being followed, with the connections made to it, kept so that they can be cut
// when another window takes over.
struct Attachment
{
    QPointer<QQuickWindow> window;
    QMetaObject::Connection initialized;
    QMetaObject::Connection invalidated;
    QMetaObject::Connection destroyed;
};

Attachment &attachment()
{
    static Attachment instance;
    return instance;
}

// The pointer and the snapshot are cleared before the resets run, so a thread that asks during the
// resets already finds no renderer.
void forgetRenderer()
{
    rhi = nullptr;
    captureSnapshot(nullptr);
    resetAll();
}

// Reads the QRhi from the window's scene graph, which must be initialized by then. A window
// without a renderer interface stores null and resets the snapshot.
void adopt(QQuickWindow *window)
{
    QSGRendererInterface *renderer = window->rendererInterface();
    auto *windowRhi = renderer ? static_cast<QRhi *>(renderer->getResource(window, QSGRendererInterface::RhiResource)) : nullptr;
    rhi = windowRhi;
    captureSnapshot(windowRhi);
}

// Runs adopt on the render thread for a window whose scene graph is already up. The window is held
// weakly because it may be destroyed before the job gets its turn.
class AdoptJob : public QRunnable
{
public:
    explicit AdoptJob(QQuickWindow *window)
        : _window(window)
    {
    }
    void run() override
    {
        if (_window) {
            adopt(_window);
        }
    }

private:
    QPointer<QQuickWindow> _window;
};

} // namespace

void attachWindow(QQuickWindow *window)
{
    Attachment &current = attachment();
    if (!window || current.window == window) {
        return;
    }
    if (current.window) {
        forgetRenderer();
    }
    // Without these cuts, the teardown of the previous window would later wipe the renderer of the
    // new one. On the first call the connections are empty and disconnecting does nothing.
    QObject::disconnect(current.initialized);
    QObject::disconnect(current.invalidated);
    QObject::disconnect(current.destroyed);
    current.window = window;
    // Direct: the scene-graph signals come from the render thread.
    current.initialized = QObject::connect(window, &QQuickWindow::sceneGraphInitialized, window, [window] { adopt(window); },
                                           Qt::DirectConnection);
    current.invalidated = QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, [] { forgetRenderer(); },
                                           Qt::DirectConnection);
    current.destroyed = QObject::connect(window, &QObject::destroyed, [] {
        attachment().window = nullptr;
        forgetRenderer();
    });
    // The initialized signal has already fired for such a window and will not come for this scene
    // graph. The job waits for the next frame, so update asks for one.
    if (window->isSceneGraphInitialized()) {
        window->scheduleRenderJob(new AdoptJob(window), QQuickWindow::BeforeSynchronizingStage);
        window->update();
    }
}

QRhi *currentRhi()
{
    return rhi.load();
}

RhiSnapshot snapshot()
{
    return RhiSnapshot{backend.load(), framesInFlight.load()};
}

void captureSnapshot(QRhi *from)
{
    if (!from) {
        backend = -1;
        framesInFlight = 0;
        return;
    }
    backend = int(from->backend());
    framesInFlight = from->resourceLimit(QRhi::FramesInFlight);
}

void resetAll()
{
    GstContextBridgeRegistry::runResets();
}

// Searches both the error message and the debug text. The match is case-sensitive and finds parts
// of words: "DXGI_ERROR_DEVICE_REMOVED" holds "DEVICE_REMOVED".
void checkDeviceLoss(GstMessage *message)
{
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return;
    }
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    static const char *const markers[] = {"DEVICE_REMOVED", "DEVICE_RESET", "device removed", "device reset"};
    const auto holdsMarker = [](const char *text) {
        if (!text) {
            return false;
        }
        for (const char *marker : markers) {
            if (strstr(text, marker)) {
                return true;
            }
        }
        return false;
    };
    // Both texts are searched before they are freed, and the resets run after that.
    const bool lost = holdsMarker(error ? error->message : nullptr) || holdsMarker(debug);
    g_clear_error(&error);
    g_free(debug);
    if (lost) {
        resetAll();
    }
}

// GStreamer calls this on the thread that posts the message, so the bridges are asked from
// streaming threads too.
GstBusSyncReply busSyncHandler(GstBus *, GstMessage *message, gpointer)
{
    return GstContextBridgeRegistry::dispatch(message);
}

} // namespace HwBuffers
