#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class QQuickItem;
class OBKVideoStreamInfo;
Q_MOC_INCLUDE(<QtQuick/QQuickItem>)

// The display sink a receiver decodes into; what it points to belongs to the
// implementation (a GStreamer element, a QVideoSink).
using VideoSinkHandle = void *;
Q_DECLARE_METATYPE(VideoSinkHandle)

// The receiver of one video stream. Every operation returns at once and is
// answered by its completion signal, possibly from another thread: listeners
// connect with their own context object.
class VideoReceiver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    enum STATUS {
        STATUS_OK = 0,
        STATUS_FAIL,
        STATUS_INVALID_STATE,
        STATUS_INVALID_URL,
        STATUS_NOT_IMPLEMENTED,
        STATUS_MIN = STATUS_OK,
        STATUS_MAX = STATUS_NOT_IMPLEMENTED,
    };
    Q_ENUM(STATUS)

    enum FILE_FORMAT {
        FILE_FORMAT_MKV = 0,
        FILE_FORMAT_MOV,
        FILE_FORMAT_MP4,
        FILE_FORMAT_MIN = FILE_FORMAT_MKV,
        FILE_FORMAT_MAX = FILE_FORMAT_MP4,
    };
    Q_ENUM(FILE_FORMAT)

    explicit VideoReceiver(QObject *parent = nullptr);
    ~VideoReceiver() override;

    // Callable from any thread: a receiver's worker and streaming threads read these.
    QString name() const;
    void setName(const QString &name);
    QString uri() const;
    void setUri(const QString &uri);
    bool started() const { return _started.load(); }
    void setStarted(bool started);
    bool lowLatency() const { return _lowLatency.load(); }
    void setLowLatency(bool lowLatency);
    int rtpJitterLatencyMs() const { return _rtpJitterLatencyMs.load(); }
    void setRtpJitterLatencyMs(int ms);
    QString stunServer() const;
    void setStunServer(const QString &stunServer);
    bool autoReconnect() const { return _autoReconnect.load(); }
    void setAutoReconnect(bool enabled);
    OBKVideoStreamInfo *videoStreamInfo() const { return _videoStreamInfo; }
    void setVideoStreamInfo(OBKVideoStreamInfo *info);

    VideoSinkHandle sink() const { return _sink.load(); }
    QQuickItem *widget() const { return _widget.load(); }
    bool decoding() const { return _decoding.load(); }
    bool recording() const { return _recording.load(); }
    bool streaming() const { return _streaming.load(); }
    bool lifecycleManaged() const { return _lifecycleManaged.load(); }
    void setLifecycleManaged(bool managed) { _lifecycleManaged = managed; }
    QString videoFile() const;

    // Seconds to wait before reconnect attempt `previousAttempts` + 1: 1, 2, 4, 8, 16, then 30.
    static int reconnectDelaySecs(int previousAttempts);

    virtual void setSink(VideoSinkHandle sink);
    virtual void setWidget(QQuickItem *widget);

    // The application's shut-down, from the owner's thread: stop, then end the receiver's own
    // threads, without waiting; waitForShutdown then waits at most `bound` and tells whether
    // they have ended (a receiver whose threads still run must not be destroyed).
    virtual void shutdown() { stop(); }
    virtual bool waitForShutdown(std::chrono::milliseconds bound)
    {
        Q_UNUSED(bound)
        return true;
    }

public slots:
    virtual void start(uint32_t timeout) = 0;
    virtual void stop() = 0;
    virtual void startDecoding(VideoSinkHandle sink) = 0;
    virtual void stopDecoding() = 0;
    virtual void startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format) = 0;
    virtual void stopRecording() = 0;
    virtual void takeScreenshot(const QString &imageFile) = 0;

signals:
    void timeout();
    // The source sends but the decoder has made no picture for a while: the picture lags or
    // stands still while frames are dropped in front of the decoder.
    void decoderFellBehind();
    void streamingChanged(bool active);
    void decodingChanged(bool active);
    void recordingChanged(bool active);
    void recordingStarted(const QString &filename);
    void videoSizeChanged(QSize size);
    void sinkChanged(VideoSinkHandle sink);
    void nameChanged(const QString &name);
    void uriChanged(const QString &uri);
    void startedChanged(bool started);
    void lowLatencyChanged(bool lowLatency);
    void rtpJitterLatencyMsChanged(int ms);
    void stunServerChanged(const QString &stunServer);
    void autoReconnectChanged(bool enabled);
    void videoStreamInfoChanged();
    void widgetChanged(QQuickItem *widget);
    void onStartComplete(VideoReceiver::STATUS status);
    void onStopComplete(VideoReceiver::STATUS status);
    void onStartDecodingComplete(VideoReceiver::STATUS status);
    void onStopDecodingComplete(VideoReceiver::STATUS status);
    void onStartRecordingComplete(VideoReceiver::STATUS status);
    void onStopRecordingComplete(VideoReceiver::STATUS status);
    void onTakeScreenshotComplete(VideoReceiver::STATUS status);

protected:
    void _setVideoFile(const QString &videoFile);

    // What the owner's thread sets and the receiver's other threads read is atomic, or, for
    // the texts, behind this lock (the standard one: the thread checker sees through it).
    mutable std::mutex _textMutex;
    std::atomic<VideoSinkHandle> _sink{nullptr};
    std::atomic<QQuickItem *> _widget{nullptr};
    OBKVideoStreamInfo *_videoStreamInfo = nullptr;
    std::atomic<bool> _started{false};
    std::atomic<bool> _decoding{false};
    std::atomic<bool> _lifecycleManaged{false};
    std::atomic<bool> _recording{false};
    std::atomic<bool> _streaming{false};
    std::atomic<bool> _lowLatency{false};
    std::atomic<int> _rtpJitterLatencyMs{80};
    std::atomic<bool> _autoReconnect{true};
    std::atomic<bool> _decoderFirstFramePending{false};
    bool _endOfStream = false;
    bool _stopDecodingRequested = false;
    bool _stopRecordingRequested = false;
    int _bufferMode = 0;
    std::atomic<qint64> _lastSourceFrameSecs{0};
    std::atomic<qint64> _lastVideoFrameSecs{0};
    int _watchdogTicks = 0;
    // Runs on the program's clock, so stalls can be driven without waiting.
    OBKTimer _watchdogTimer;
    uint32_t _timeout = 0;

private:
    QString _name;
    QString _uri;
    QString _stunServer;
    QString _videoFile;
};
