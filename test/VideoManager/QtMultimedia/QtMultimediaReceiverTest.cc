#include "VideoManager/VideoReceiver/QtMultimedia/QtMultimediaReceiver.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtMultimedia/QMediaPlayer>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoFrameFormat>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The Qt Multimedia receiver's answers without a stream, and while it plays a file made for the
// test (320x240 H.264, ten seconds).
class QtMultimediaReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersWithoutStream_data();
    void answersWithoutStream();
    void playsDecodesAndStops();
    void stallTimerCountsFromTheLastFrame();
    void recordingWithoutCaptureSourceFails();

private:
    // A receiver playing the test file into the sink, its first frames shown.
    bool startPlaying(QtMultimediaReceiver &receiver, QVideoSink &sink);

    QTemporaryDir _dir;
    QString _file;
};

void QtMultimediaReceiverTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    _file = _dir.filePath(QStringLiteral("clip.mp4"));
    QProcess encoder;
    encoder.setProcessChannelMode(QProcess::MergedChannels);
    encoder.start(QStringLiteral("gst-launch-1.0"),
                  {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=300"), QStringLiteral("!"),
                   QStringLiteral("video/x-raw,width=320,height=240,framerate=30/1"), QStringLiteral("!"),
                   QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("openh264enc"), QStringLiteral("!"),
                   QStringLiteral("h264parse"), QStringLiteral("!"), QStringLiteral("mp4mux"), QStringLiteral("!"),
                   QStringLiteral("filesink"), QStringLiteral("location=") + _file});
    QVERIFY2(encoder.waitForFinished(OBKTest::peerStartMs), encoder.readAll().constData());
    QCOMPARE(encoder.exitCode(), 0);
    QVERIFY(QFileInfo(_file).size() > 0);
}

void QtMultimediaReceiverTest::answersWithoutStream_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("warning");

    QTest::newRow("start without URI") << "start" << int(VideoReceiver::STATUS_INVALID_URL) << "";
    QTest::newRow("stop while stopped") << "stop" << int(VideoReceiver::STATUS_INVALID_STATE) << "";
    QTest::newRow("decode into no sink") << "startDecoding" << int(VideoReceiver::STATUS_FAIL) << "VideoSink is NULL";
    QTest::newRow("stop decoding without sink") << "stopDecoding" << int(VideoReceiver::STATUS_INVALID_STATE)
                                                << "VideoSink is NULL";
    QTest::newRow("screenshot before decoding") << "takeScreenshot" << int(VideoReceiver::STATUS_FAIL)
                                                << "Video Sink is NULL";
}

void QtMultimediaReceiverTest::answersWithoutStream()
{
    QFETCH(QString, operation);
    QFETCH(int, status);
    QFETCH(QString, warning);

    QtMultimediaReceiver receiver;
    QSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    QSignalSpy decoding(&receiver, &VideoReceiver::onStartDecodingComplete);
    QSignalSpy decodingStopped(&receiver, &VideoReceiver::onStopDecodingComplete);
    QSignalSpy screenshot(&receiver, &VideoReceiver::onTakeScreenshotComplete);
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(operation == QLatin1String("startDecoding") ? QtCriticalMsg : QtWarningMsg,
                             qPrintable(warning));
    }

    QSignalSpy *answer = nullptr;
    if (operation == QLatin1String("start")) {
        receiver.start(8);
        answer = &started;
    } else if (operation == QLatin1String("stop")) {
        receiver.stop();
        answer = &stopped;
    } else if (operation == QLatin1String("startDecoding")) {
        receiver.startDecoding(nullptr);
        answer = &decoding;
    } else if (operation == QLatin1String("stopDecoding")) {
        receiver.stopDecoding();
        answer = &decodingStopped;
    } else {
        QTemporaryDir dir;
        receiver.takeScreenshot(dir.filePath(QStringLiteral("still.jpg")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("still.jpg"))));
        answer = &screenshot;
    }
    // Answered before the call returns, once, and only by the operation's own signal.
    QCOMPARE(answer->count(), 1);
    QCOMPARE(answer->first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS(status));
    QCOMPARE(started.count() + stopped.count() + decoding.count() + decodingStopped.count() + screenshot.count(), 1);
    QVERIFY(!receiver.streaming());
}

bool QtMultimediaReceiverTest::startPlaying(QtMultimediaReceiver &receiver, QVideoSink &sink)
{
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    QSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    QSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QSignalSpy decoding(&receiver, &VideoReceiver::onStartDecodingComplete);
    receiver.setUri(_file);
    receiver.startDecoding(&sink);
    receiver.start(8);
    if (decoding.count() != 1 || decoding.first().first().value<VideoReceiver::STATUS>() != VideoReceiver::STATUS_OK
        || started.count() != 1 || started.first().first().value<VideoReceiver::STATUS>() != VideoReceiver::STATUS_OK) {
        return false;
    }
    return QTest::qWaitFor([&] { return receiver.streaming() && frames.count() >= 2; }, 60000)
           && streaming.first().first().toBool();
}

void QtMultimediaReceiverTest::playsDecodesAndStops()
{
    QtMultimediaReceiver receiver;
    QVideoSink sink;
    QSignalSpy sizes(&receiver, &VideoReceiver::videoSizeChanged);
    QSignalSpy decodingChanges(&receiver, &VideoReceiver::decodingChanged);
    QVERIFY(startPlaying(receiver, sink));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.decoding(), 30000);
    QVERIFY(decodingChanges.last().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!sizes.isEmpty(), 30000);
    QCOMPARE(sizes.last().first().toSize(), QSize(320, 240));

    // A second start is refused and the stream plays on.
    QSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    receiver.start(8);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_STATE);
    QVERIFY(receiver.streaming());

    QSignalSpy screenshot(&receiver, &VideoReceiver::onTakeScreenshotComplete);
    const QString still = _dir.filePath(QStringLiteral("still.png"));
    receiver.takeScreenshot(still);
    QCOMPARE(screenshot.count(), 1);
    QCOMPARE(screenshot.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QCOMPARE(QImage(still).size(), QSize(320, 240));

    // A still that cannot be written is a failure, not a success.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Screenshot save failed:")));
    receiver.takeScreenshot(_dir.filePath(QStringLiteral("missing/still.png")));
    QCOMPARE(screenshot.count(), 2);
    QCOMPARE(screenshot.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);

    QSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    QSignalSpy decodingStopped(&receiver, &VideoReceiver::onStopDecodingComplete);
    receiver.stop();
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.streaming(), 30000);
    receiver.stopDecoding();
    QCOMPARE(decodingStopped.count(), 1);
    QCOMPARE(decodingStopped.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
}

void QtMultimediaReceiverTest::stallTimerCountsFromTheLastFrame()
{
    OBKManualClock clock(1000000);
    OBKClockScope scope(&clock);
    QtMultimediaReceiver receiver;
    QVideoSink sink;
    QVERIFY(startPlaying(receiver, sink));

    // The stream stops delivering: the player pauses, which leaves the stall timer running.
    auto *player = receiver.findChild<QMediaPlayer *>();
    QVERIFY(player);
    player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(player->playbackState(), QMediaPlayer::PausedState, 30000);
    QSignalSpy timeouts(&receiver, &VideoReceiver::timeout);
    clock.advance(7999);
    QCOMPARE(timeouts.count(), 0);

    // A frame restarts the count; an invalid one does not.
    QVideoFrame frame(QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_RGBA8888));
    QVERIFY(frame.isValid());
    sink.setVideoFrame(frame);
    clock.advance(7999);
    QCOMPARE(timeouts.count(), 0);
    sink.setVideoFrame(QVideoFrame());
    clock.advance(1);
    QCOMPARE(timeouts.count(), 1);
    clock.advance(16000);
    QCOMPARE(timeouts.count(), 1);
}

void QtMultimediaReceiverTest::recordingWithoutCaptureSourceFails()
{
    // The player is not a capture source: with no camera in the session there is nothing to record,
    // and the receiver says so instead of answering as if it recorded.
    QtMultimediaReceiver receiver;
    QVideoSink sink;
    QVERIFY(startPlaying(receiver, sink));
    QSignalSpy recordingStarted(&receiver, &VideoReceiver::onStartRecordingComplete);
    QSignalSpy recordingChanges(&receiver, &VideoReceiver::recordingChanged);
    const QString file = _dir.filePath(QStringLiteral("nothing.mkv"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recording failed:")));
    receiver.startRecording(file, VideoReceiver::FILE_FORMAT_MKV);
    QCOMPARE(recordingStarted.count(), 1);
    QCOMPARE(recordingStarted.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);
    QVERIFY(!receiver.recording());
    QVERIFY(!recordingChanges.contains(QVariantList{true}));
    receiver.stop();
}

OBK_REGISTER_TEST(QtMultimediaReceiverTest);
#include "QtMultimediaReceiverTest.moc"
