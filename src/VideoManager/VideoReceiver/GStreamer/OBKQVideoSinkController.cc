/*
 * Drives one sink element through its GObject properties and turns its state into Qt signals.
 * setVideoSink binds the target, setActive switches delivery, a one-second timer polls the
 * delivered count, and updateNegotiation stores the format under a mutex. The _released flag ties
 * these together: while it is set, the element is left alone until setVideoSink binds a new
 * target. The element reference itself is held until destruction.
 */
#include "OBKQVideoSinkController.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QThread>
#include <QtMultimedia/QVideoSink>

#include <mutex>

#include <gst/gst.h>

OBK_LOGGING_CATEGORY(OBKQVideoSinkControllerLog, "Video.GStreamer.OBKQVideoSinkController")

OBKQVideoSinkController::OBKQVideoSinkController(GstElement *sinkElement, QObject *parent)
    : QObject(parent)
    , _sinkElement(sinkElement ? GST_ELEMENT(gst_object_ref(sinkElement)) : nullptr)
{
    // The element's counter sends no notification here, so it is sampled once a second.
    _pollTimer.setInterval(1000);
    connect(&_pollTimer, &OBKTimer::timeout, this, &OBKQVideoSinkController::_pollFrameCount);
    _pollTimer.start();
}

OBKQVideoSinkController::~OBKQVideoSinkController()
{
    // The element can outlive this object in its pipeline, so it is detached from the QVideoSink
    // before the reference is dropped. After prepareForRelease this call does nothing.
    _releaseElement();
    if (_sinkElement) {
        gst_object_unref(_sinkElement);
        _sinkElement = nullptr;
    }
    _pollTimer.stop();
}

bool OBKQVideoSinkController::_onOwnThread() const
{
    if (QThread::currentThread() == thread()) {
        return true;
    }
    qCCritical(OBKQVideoSinkControllerLog) << "called from wrong thread";
    return false;
}

// Reads the live value from the element, while _frameCount holds the last polled one. A released
// controller reports 0.
qulonglong OBKQVideoSinkController::frameCount() const
{
    if (!_sinkElement || _released) {
        return 0;
    }
    // The variable must be 64 bits wide, because g_object_get writes through the pointer with the
    // property's own type.
    guint64 delivered = 0;
    g_object_get(_sinkElement, "frames-delivered", &delivered, nullptr);
    return delivered;
}

QString OBKQVideoSinkController::negotiatedFormat() const
{
    const std::lock_guard<std::mutex> locker(_mutex);
    return _negotiatedFormat;
}

QSize OBKQVideoSinkController::negotiatedResolution() const
{
    const std::lock_guard<std::mutex> locker(_mutex);
    return _negotiatedResolution;
}

void OBKQVideoSinkController::setVideoSink(QPointer<QVideoSink> sink)
{
    if (!_onOwnThread() || !_sinkElement) {
        return;
    }
    // The old sink's connection goes first; otherwise its later destruction would unbind the new
    // sink.
    disconnect(_videoSinkDestroyedConnection);
    if (!sink) {
        // The first null is the value of "qvideosink", the second ends the argument list. Binding
        // a sink again does not turn "active" back on; that takes a call to setActive.
        g_object_set(_sinkElement, "active", FALSE, "qvideosink", nullptr, nullptr);
        _released = true;
        return;
    }
    g_object_set(_sinkElement, "qvideosink", static_cast<gpointer>(sink.data()), nullptr);
    // The element must never write into a sink that is gone.
    _videoSinkDestroyedConnection = connect(sink.data(), &QObject::destroyed, this, [this] { setVideoSink(nullptr); });
    _released = false;
}

void OBKQVideoSinkController::setActive(bool active)
{
    if (!_onOwnThread() || !_sinkElement || _released) {
        return;
    }
    g_object_set(_sinkElement, "active", gboolean(active), nullptr);
}

void OBKQVideoSinkController::updateNegotiation(const QString &format, const QSize &size)
{
    if (!_onOwnThread() || _released) {
        return;
    }
    // The signal is sent after the lock is released: a directly connected slot that calls
    // negotiatedFormat would otherwise wait forever on the same mutex.
    bool changed = false;
    {
        const std::lock_guard<std::mutex> locker(_mutex);
        if (format != _negotiatedFormat || size != _negotiatedResolution) {
            _negotiatedFormat = format;
            _negotiatedResolution = size;
            changed = true;
        }
    }
    if (changed) {
        qCDebug(OBKQVideoSinkControllerLog) << "Negotiation update: format=" << format << "size=" << size;
        emit negotiationChanged();
    }
}

// Sends a latency query to the element and logs when it is not handled; the latency values are not
// read.
void OBKQVideoSinkController::refreshLatency()
{
    if (!_onOwnThread() || !_sinkElement || _released) {
        return;
    }
    GstQuery *query = gst_query_new_latency();
    if (!gst_element_query(_sinkElement, query)) {
        qCDebug(OBKQVideoSinkControllerLog) << "Latency query not handled by sink element";
    }
    gst_query_unref(query);
}

void OBKQVideoSinkController::prepareForRelease()
{
    if (!_onOwnThread()) {
        return;
    }
    // Has to come before _releaseElement, because setActive ignores calls once _released is set.
    setActive(false);
    _releaseElement();
    _pollTimer.stop();
}

// Runs its steps once: a repeated call, or one after a null sink was set, returns at the guard.
void OBKQVideoSinkController::_releaseElement()
{
    if (!_sinkElement || _released) {
        return;
    }
    disconnect(_videoSinkDestroyedConnection);
    g_object_set(_sinkElement, "active", FALSE, "qvideosink", nullptr, nullptr);
    _released = true;
}

void OBKQVideoSinkController::_pollFrameCount()
{
    if (!_sinkElement || _released) {
        return;
    }
    const quint64 count = frameCount();
    // The signal goes out on a change, so a stalled stream causes no updates.
    if (count != _frameCount) {
        _frameCount = count;
        emit frameCountsChanged();
    }
}
