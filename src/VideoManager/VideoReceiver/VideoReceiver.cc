/*
 * Holds the settings and state that receivers share and announces changes to them. The public
 * setters here store the new value first and emit their signal only if it differs from the old
 * one, so setting the same value again is silent. Texts pass through assign and read under one
 * mutex, while flags, numbers and the sink and widget pointers use an atomic exchange.
 */
#include "VideoReceiver.h"

#include <QtCore/QMetaType>

#include <algorithm>

namespace {
// Queued completion signals carry these across threads.
const bool metaTypesRegistered = [] {
    qRegisterMetaType<VideoSinkHandle>("VideoSinkHandle");
    qRegisterMetaType<VideoReceiver::STATUS>("VideoReceiver::STATUS");
    qRegisterMetaType<VideoReceiver::FILE_FORMAT>("VideoReceiver::FILE_FORMAT");
    return true;
}();
}

VideoReceiver::VideoReceiver(QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(metaTypesRegistered)
    _watchdogTimer.setInterval(1000);
}

VideoReceiver::~VideoReceiver() = default;

int VideoReceiver::reconnectDelaySecs(int previousAttempts)
{
    // The clamp keeps the shift in range for any count: 3 attempts give 8 seconds, 5 give 32, cut
    // to 30, and 100 give 30 as well. A negative count waits 1 second.
    const int exponent = std::clamp(previousAttempts, 0, 5);
    return std::min(1 << exponent, 30);
}

namespace {

// Sets `field` under `mutex`; true when it changed.
bool assign(std::mutex &mutex, QString &field, const QString &value)
{
    // The lock ends with this function, before the caller emits its signal. A directly connected
    // slot may therefore call the getter again; with the lock still held, that would deadlock.
    const std::lock_guard<std::mutex> locker(mutex);
    if (field == value) {
        return false;
    }
    field = value;
    return true;
}

QString read(std::mutex &mutex, const QString &field)
{
    // The copy is made while the lock is held; a returned reference would be read outside it.
    const std::lock_guard<std::mutex> locker(mutex);
    return field;
}

} // namespace

QString VideoReceiver::name() const
{
    return read(_textMutex, _name);
}

void VideoReceiver::setName(const QString &name)
{
    if (assign(_textMutex, _name, name)) {
        emit nameChanged(name);
    }
}

QString VideoReceiver::uri() const
{
    return read(_textMutex, _uri);
}

void VideoReceiver::setUri(const QString &uri)
{
    if (assign(_textMutex, _uri, uri)) {
        emit uriChanged(uri);
    }
}

QString VideoReceiver::stunServer() const
{
    return read(_textMutex, _stunServer);
}

void VideoReceiver::setStunServer(const QString &stunServer)
{
    if (assign(_textMutex, _stunServer, stunServer)) {
        emit stunServerChanged(stunServer);
    }
}

QString VideoReceiver::videoFile() const
{
    return read(_textMutex, _videoFile);
}

// Emits no signal. QtMultimediaReceiver calls it when a recording starts, and again if the file
// has to keep the recorder's own name.
void VideoReceiver::_setVideoFile(const QString &videoFile)
{
    (void) assign(_textMutex, _videoFile, videoFile);
}

void VideoReceiver::setStarted(bool started)
{
    // The exchange stores and returns the old value in one step, so of two threads setting the
    // same new value just one announces it.
    if (_started.exchange(started) != started) {
        emit startedChanged(started);
    }
}

void VideoReceiver::setLowLatency(bool lowLatency)
{
    if (_lowLatency.exchange(lowLatency) != lowLatency) {
        emit lowLatencyChanged(lowLatency);
    }
}

void VideoReceiver::setRtpJitterLatencyMs(int ms)
{
    if (_rtpJitterLatencyMs.exchange(ms) != ms) {
        emit rtpJitterLatencyMsChanged(ms);
    }
}

void VideoReceiver::setAutoReconnect(bool enabled)
{
    if (_autoReconnect.exchange(enabled) != enabled) {
        emit autoReconnectChanged(enabled);
    }
}

void VideoReceiver::setVideoStreamInfo(OBKVideoStreamInfo *info)
{
    // Unlike its neighbours this pointer is not atomic, so it must not be set while another thread
    // reads it. The object is not owned here.
    if (info != _videoStreamInfo) {
        _videoStreamInfo = info;
        emit videoStreamInfoChanged();
    }
}

void VideoReceiver::setSink(VideoSinkHandle sink)
{
    // Stores and announces the handle without starting to decode; startDecoding takes a sink of
    // its own.
    if (_sink.exchange(sink) != sink) {
        emit sinkChanged(sink);
    }
}

void VideoReceiver::setWidget(QQuickItem *widget)
{
    if (_widget.exchange(widget) != widget) {
        emit widgetChanged(widget);
    }
}
