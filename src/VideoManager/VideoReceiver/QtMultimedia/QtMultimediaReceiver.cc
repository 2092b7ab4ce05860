#include "QtMultimediaReceiver.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "VideoManager/VideoReceiver/VideoLog.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QMediaRecorder>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>

OBK_LOGGING_CATEGORY(QtMultimediaReceiverLog, "Video.QtMultimediaReceiver")

QtMultimediaReceiver::QtMultimediaReceiver(QObject *parent)
    : VideoReceiver(parent)
    , _mediaPlayer(new QMediaPlayer(this))
    , _captureSession(new QMediaCaptureSession(this))
    , _mediaRecorder(new QMediaRecorder(this))
{
    _captureSession->setRecorder(_mediaRecorder);

    // Qt 6.4 has no playingChanged: playback state stands in for it.
    (void) connect(_mediaPlayer, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        const bool playing = state == QMediaPlayer::PlayingState;
        if (playing != _streaming) {
            _streaming = playing;
            emit streamingChanged(playing);
        }
        if (state == QMediaPlayer::PlayingState) {
            _frameTimer.start();
        } else if (state == QMediaPlayer::StoppedState) {
            _frameTimer.stop();
        }
    });
    (void) connect(_mediaPlayer, &QMediaPlayer::hasVideoChanged, this, [this](bool hasVideo) {
        _decoding = hasVideo;
        emit decodingChanged(hasVideo);
    });
    (void) connect(_mediaPlayer, &QMediaPlayer::bufferProgressChanged, this,
                   [](float progress) { qCDebug(QtMultimediaReceiverLog) << "Buffer Progress:" << progress; });
    (void) connect(_mediaPlayer, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString &text) {
        qCDebug(QtMultimediaReceiverLog).noquote() << VideoLog::loggableUri(text);
    });
    // Qt 6.4 has no recordingStarted, and its actual location stays empty while it records: the
    // file asked for stands in until the recorder names one.
    (void) connect(_mediaRecorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        if (state == QMediaRecorder::RecordingState) {
            const QString actual = _mediaRecorder->actualLocation().toLocalFile();
            emit recordingStarted(actual.isEmpty() ? videoFile() : actual);
        }
        if (state == QMediaRecorder::StoppedState) {
            // The file is closed now: a name not taken while it was written is taken here.
            _claimRecordingFile();
            _recorderFile.clear();
        }
        _recording = _mediaRecorder->recorderState() == QMediaRecorder::RecordingState;
        emit recordingChanged(_recording.load());
    });
    (void) connect(_mediaRecorder, &QMediaRecorder::actualLocationChanged, this, [this](const QUrl &location) {
        _recorderFile = location.toLocalFile();
        _claimRecordingFile();
    });
    (void) connect(_mediaRecorder, &QMediaRecorder::errorOccurred, this, [](QMediaRecorder::Error, const QString &text) {
        qCDebug(QtMultimediaReceiverLog).noquote() << VideoLog::loggableUri(text);
    });
    (void) connect(&_frameTimer, &OBKTimer::timeout, this, &VideoReceiver::timeout);

    _mediaRecorder->setVideoFrameRate(0);
    _mediaRecorder->setVideoResolution(QSize());
    _frameTimer.setSingleShot(true);
}

QtMultimediaReceiver::~QtMultimediaReceiver()
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO << this;
}

void QtMultimediaReceiver::start(uint32_t timeout)
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (_mediaPlayer->playbackState() == QMediaPlayer::PlayingState) {
        qCDebug(QtMultimediaReceiverLog) << "Already running!";
        emit onStartComplete(STATUS_INVALID_STATE);
        return;
    }
    const QString source = uri();
    if (source.isEmpty()) {
        qCDebug(QtMultimediaReceiverLog) << "Failed because URI is not specified";
        emit onStartComplete(STATUS_INVALID_URL);
        return;
    }
    _timeout = timeout;
    _mediaPlayer->setSource(QUrl::fromUserInput(source));
    _frameTimer.setInterval(int(timeout) * 1000);
    _mediaPlayer->play();
    qCDebug(QtMultimediaReceiverLog) << "Starting";
    emit onStartComplete(STATUS_OK);
}

void QtMultimediaReceiver::stop()
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (_mediaPlayer->playbackState() != QMediaPlayer::PlayingState) {
        qCDebug(QtMultimediaReceiverLog) << "Already stopped!";
        emit onStopComplete(STATUS_INVALID_STATE);
        return;
    }
    if (_mediaPlayer->source().isEmpty()) {
        qCWarning(QtMultimediaReceiverLog) << "Stop called on empty URI";
        emit onStopComplete(STATUS_FAIL);
        return;
    }
    _mediaPlayer->stop();
    qCDebug(QtMultimediaReceiverLog) << "Stopped";
    emit onStopComplete(STATUS_OK);
}

void QtMultimediaReceiver::startDecoding(VideoSinkHandle sink)
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (!sink) {
        qCCritical(QtMultimediaReceiverLog) << "VideoSink is NULL";
        emit onStartDecodingComplete(STATUS_FAIL);
        return;
    }
    if (_videoSink) {
        qCWarning(QtMultimediaReceiverLog) << "VideoSink is already set";
    }
    if (_videoSizeConnection) {
        qCWarning(QtMultimediaReceiverLog) << "VideoSizeConnection is already set";
    }
    _videoSink = static_cast<QVideoSink *>(sink);
    // Qt 6.4 emits videoSizeChanged while it holds the sink's lock, and videoSize() takes that lock
    // again: read at once, the size would deadlock the thread. Queued, it is read after the lock.
    _videoSizeConnection = connect(
        _videoSink, &QVideoSink::videoSizeChanged, this,
        [this, sink = QPointer<QVideoSink>(_videoSink)] {
            if (sink) {
                emit videoSizeChanged(sink->videoSize());
            }
        },
        Qt::QueuedConnection);
    _videoFrameConnection = connect(_videoSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (frame.isValid()) {
            _frameTimer.start();
        }
    });
    _videoSink->setSubtitleText(QString());
    _mediaPlayer->setVideoSink(_videoSink);
    qCDebug(QtMultimediaReceiverLog) << "Decoding";
    emit onStartDecodingComplete(STATUS_OK);
}

void QtMultimediaReceiver::stopDecoding()
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (!_videoSink) {
        qCWarning(QtMultimediaReceiverLog) << "VideoSink is NULL";
        emit onStopDecodingComplete(STATUS_INVALID_STATE);
        return;
    }
    (void) disconnect(_videoSizeConnection);
    (void) disconnect(_videoFrameConnection);
    _mediaPlayer->setVideoSink(nullptr);
    _videoSink = nullptr;
    qCDebug(QtMultimediaReceiverLog) << "Stopped Decoding";
    emit onStopDecodingComplete(STATUS_OK);
}

void QtMultimediaReceiver::startRecording(const QString &videoFile, VideoReceiver::FILE_FORMAT format)
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (!_mediaRecorder->isAvailable()) {
        qCWarning(QtMultimediaReceiverLog) << "Recording Unavailable";
        emit onStartRecordingComplete(STATUS_FAIL);
        return;
    }
    QMediaFormat::FileFormat container = QMediaFormat::UnspecifiedFormat;
    switch (format) {
    case FILE_FORMAT_MKV:
        container = QMediaFormat::Matroska;
        break;
    case FILE_FORMAT_MOV:
        container = QMediaFormat::QuickTime;
        break;
    case FILE_FORMAT_MP4:
        container = QMediaFormat::MPEG4;
        break;
    }
    _mediaRecorder->setMediaFormat(QMediaFormat(container));
    _mediaRecorder->setOutputLocation(QUrl::fromLocalFile(videoFile));
    _setVideoFile(_mediaRecorder->outputLocation().toLocalFile());
    _mediaRecorder->record();
    // A recorder that refuses at once (nothing to record in the session, no encoder for the
    // format) says so only through its error: answering OK would report a recording that never is.
    if (_mediaRecorder->recorderState() == QMediaRecorder::StoppedState && _mediaRecorder->error() != QMediaRecorder::NoError) {
        qCWarning(QtMultimediaReceiverLog).noquote() << "Recording failed:" << VideoLog::loggableUri(_mediaRecorder->errorString());
        emit onStartRecordingComplete(STATUS_FAIL);
        return;
    }
    qCDebug(QtMultimediaReceiverLog) << "Recording";
    emit onStartRecordingComplete(STATUS_OK);
}

void QtMultimediaReceiver::_claimRecordingFile()
{
    // Qt 6.4 appends its own suffix for the container to a name that lacks it ("x.mov" is written
    // as "x.mov.qt"), while the name reported and pruned is the one asked for: the file takes that
    // name back. An open file keeps being written under its new name.
    const QString wanted = videoFile();
    if (_recorderFile.isEmpty() || wanted.isEmpty() || _recorderFile == wanted || !QFile::exists(_recorderFile)) {
        return;
    }
    // The recorder would have overwritten a file of the name asked for; so does the rename.
    (void) QFile::remove(wanted);
    if (QFile::rename(_recorderFile, wanted)) {
        qCDebug(QtMultimediaReceiverLog) << "Recording renamed to" << wanted;
        _recorderFile = wanted;
        return;
    }
    if (_mediaRecorder->recorderState() == QMediaRecorder::StoppedState) {
        // Never renamed: report the file as it is, so the name given out is one that exists.
        qCWarning(QtMultimediaReceiverLog) << "Recording kept the recorder's name:" << _recorderFile;
        _setVideoFile(_recorderFile);
    }
}

void QtMultimediaReceiver::stopRecording()
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    _mediaRecorder->stop();
    qCDebug(QtMultimediaReceiverLog) << "Stopped Recording";
    emit onStopRecordingComplete(STATUS_OK);
}

void QtMultimediaReceiver::takeScreenshot(const QString &imageFile)
{
    qCDebug(QtMultimediaReceiverLog) << Q_FUNC_INFO;
    if (!_videoSink) {
        qCWarning(QtMultimediaReceiverLog) << "Video Sink is NULL";
        emit onTakeScreenshotComplete(STATUS_FAIL);
        return;
    }
    // Only validity is asked: a frame is "readable" only while mapped for reading, which a sink's
    // frame never is; toImage() maps it itself.
    const QVideoFrame frame = _videoSink->videoFrame();
    if (!frame.isValid()) {
        qCWarning(QtMultimediaReceiverLog) << "Screenshot Frame is Invalid";
        emit onTakeScreenshotComplete(STATUS_FAIL);
        return;
    }
    const QImage image = frame.toImage();
    if (image.isNull()) {
        if (frame.handleType() == QVideoFrame::RhiTextureHandle) {
            qCWarning(QtMultimediaReceiverLog) << "Screenshot: GPU frame readback unavailable (toImage returned null)";
        } else {
            qCWarning(QtMultimediaReceiverLog) << "Screenshot: frame.toImage() returned null";
        }
        emit onTakeScreenshotComplete(STATUS_FAIL);
        return;
    }
    if (image.save(imageFile)) {
        qCDebug(QtMultimediaReceiverLog) << "Screenshot saved:" << imageFile;
        emit onTakeScreenshotComplete(STATUS_OK);
    } else {
        qCWarning(QtMultimediaReceiverLog) << "Screenshot save failed:" << imageFile;
        emit onTakeScreenshotComplete(STATUS_FAIL);
    }
}
