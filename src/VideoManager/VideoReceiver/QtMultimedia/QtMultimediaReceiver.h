#pragma once

#include "VideoManager/VideoReceiver/VideoReceiver.h"

#include <QtCore/QMetaObject>

class QMediaCaptureSession;
class QMediaPlayer;
class QMediaRecorder;
class QVideoSink;

// A receiver on Qt Multimedia: a media player plays the URI into the output's QVideoSink, a
// capture session's recorder records and stills come from the sink's current frame. Every
// operation runs at once on the calling thread and answers before it returns.
class QtMultimediaReceiver : public VideoReceiver
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit QtMultimediaReceiver(QObject *parent = nullptr);
    ~QtMultimediaReceiver() override;

    void setVideoOutput(QQuickItem *videoOutput) { _videoOutput = videoOutput; }

public slots:
    void start(uint32_t timeout) override;
    void stop() override;
    void startDecoding(VideoSinkHandle sink) override;
    void stopDecoding() override;
    void startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format) override;
    void stopRecording() override;
    void takeScreenshot(const QString &imageFile) override;

protected:
    // The stall timer: every valid frame restarts it; its time-out is a stall.
    OBKTimer _frameTimer;
    QMediaPlayer *_mediaPlayer = nullptr;
    QVideoSink *_videoSink = nullptr;
    QMediaCaptureSession *_captureSession = nullptr;
    QMediaRecorder *_mediaRecorder = nullptr;
    QMetaObject::Connection _videoSizeConnection;
    QMetaObject::Connection _videoFrameConnection;
    QQuickItem *_videoOutput = nullptr;

private:
    void _claimRecordingFile();

    // The file the recorder writes, as it names it; empty until it says.
    QString _recorderFile;
};
