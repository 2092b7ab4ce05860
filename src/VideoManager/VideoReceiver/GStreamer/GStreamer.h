#pragma once

#include "GstEnvironment.h"

#include <QtCore/QStringList>

#include <atomic>
#include <chrono>

typedef struct _GstElementFactory GstElementFactory;
class QObject;
class QQuickItem;
class QQuickWindow;
class QVideoSink;

// Brings GStreamer up for the receivers: initialisation on a pool thread, the
// checks that every needed plug-in is present, and the shared decoder helpers.
namespace GStreamer {

// Set by the GLib log handler when GStreamer's plug-in scanner could not run.
extern std::atomic<bool> externalPluginLoaderFailed;

// The back-end worker: initialises GStreamer and checks it; true when the receivers can run.
bool initRuntime(const QStringList &args, const Environment::ValidationResult &environment);
// The part of initRuntime after gst_init has succeeded.
bool completeInit();
void setDebugLevel(int level);
bool isHardwareDecoderFactory(GstElementFactory *factory);
void logDecoderRanks();
// Looks an element factory up and logs the outcome.
bool requireFactory(const char *name, const char *reason);
// Loads the plug-ins of the decoders a stream would get (the best-ranked H.264 and H.265 ones)
// on a pool thread, once per process; does nothing before gst_init.
void preloadDecoders();
// Returns once a preload started by preloadDecoders is over (at once when none was), or when
// `bound` has passed; true when it is over.
bool waitForDecoderPreload(std::chrono::milliseconds bound);
// The part of preloadDecoders that runs on the pool thread; true when a decoder was loaded.
bool loadPreferredDecoders();

// Tells the hardware-buffer layer which window renders the video.
void onMainWindowReady(QQuickWindow *window);

// Whether a recording's file gives a player at least one frame (a file cut off before its first
// fragment holds a header only). Reads the file: call it off the GUI thread.
bool recordingHoldsFrames(const QString &path);
// Binds a sink bin to a QML VideoOutput through a fresh controller, a child of
// `receiver`, and keeps delivery off while the output's window is hidden or minimised.
void attachAppSink(QObject *receiver, void *sinkBin, QQuickItem *videoOutput);
// Replaces the controllers that are children of `controllerParent` with one for the bin's inner sink.
bool setupQVideoSinkElement(void *sinkBin, QVideoSink *videoSink, QObject *controllerParent);

} // namespace GStreamer
