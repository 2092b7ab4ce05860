#include "VideoReceiver.h"

#include <QtCore/QMetaType>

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

void VideoReceiver::setName(const QString &name)
{
    if (name != _name) {
        _name = name;
        emit nameChanged(_name);
    }
}

void VideoReceiver::setUri(const QString &uri)
{
    if (uri != _uri) {
        _uri = uri;
        emit uriChanged(_uri);
    }
}

void VideoReceiver::setStarted(bool started)
{
    if (started != _started) {
        _started = started;
        emit startedChanged(_started);
    }
}

void VideoReceiver::setLowLatency(bool lowLatency)
{
    if (lowLatency != _lowLatency) {
        _lowLatency = lowLatency;
        emit lowLatencyChanged(_lowLatency);
    }
}

void VideoReceiver::setRtpJitterLatencyMs(int ms)
{
    if (ms != _rtpJitterLatencyMs) {
        _rtpJitterLatencyMs = ms;
        emit rtpJitterLatencyMsChanged(_rtpJitterLatencyMs);
    }
}

void VideoReceiver::setStunServer(const QString &stunServer)
{
    if (stunServer != _stunServer) {
        _stunServer = stunServer;
        emit stunServerChanged(_stunServer);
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
    if (info != _videoStreamInfo) {
        _videoStreamInfo = info;
        emit videoStreamInfoChanged();
    }
}

void VideoReceiver::setSink(VideoSinkHandle sink)
{
    if (sink != _sink) {
        _sink = sink;
        emit sinkChanged(_sink);
    }
}

void VideoReceiver::setWidget(QQuickItem *widget)
{
    if (widget != _widget) {
        _widget = widget;
        emit widgetChanged(_widget);
    }
}
