/*
 * Drives a QtMultimediaReceiver through its public calls and checks the answers it gives by
 * signal, with QSignalSpy objects connected before the call they watch. The first two tests need
 * no media and expect the answer before the call returns. The other three play a clip that
 * gst-launch-1.0 writes into a temporary directory, so they wait in real time for streaming or
 * pictures. Two of those also install a manual clock, which separates the time the clip needs to
 * play from the time the receiver's time-out measures.
 */
#include "VideoManager/VideoReceiver/QtMultimedia/QtMultimediaReceiver.h"

#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/OBKTestMain.h"

#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtMultimedia/QMediaFormat>
#include <QtMultimedia/QMediaRecorder>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The Qt Multimedia receiver's answers without a stream, and a local file played into a sink.
class QtMultimediaReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutStream_data();
    void answersWithoutStream();
    void recordingThatFailsAtOnce_data();
    void recordingThatFailsAtOnce();
    void playsFileIntoSink();
    void picturesHoldOffTheTimeOut();
    void noPictureTimesOut();

private:
    static QString _makeClip(const QTemporaryDir &dir);
};

// Ten seconds of 320x240 H.264 made by GStreamer's own tools: it plays longer than a test.
QString QtMultimediaReceiverTest::_makeClip(const QTemporaryDir &dir)
{
    // The path lies inside the caller's directory, so the clip lasts only as long as that
    // QTemporaryDir.
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess maker;
    // The arguments go to the program as a list, without a shell, so each "!" needs no quoting.
    // 300 buffers at 30 frames a second give the ten seconds. h264parse turns the encoder's output
    // into the H.264 form that mp4mux accepts.
    maker.start(QStringLiteral("gst-launch-1.0"),
                {"-q", "videotestsrc", "num-buffers=300", "!", "video/x-raw,width=320,height=240,framerate=30/1", "!",
                 "openh264enc", "!", "h264parse", "!", "mp4mux", "!", "filesink", "location=" + file});
    // waitForFinished is also false when the program could not be started, and the exit code means
    // something only after it has finished. Either failure gives an empty path, which the callers
    // check before they build a receiver.
    if (!maker.waitForFinished(120000) || maker.exitCode() != 0) {
        return {};
    }
    return file;
}

void QtMultimediaReceiverTest::answersWithoutStream_data()
{
    // The status travels as an int and is cast back in the test. An empty warning means that no
    // message is expected.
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
    // An expected message has to be announced before the call that logs it. Qt Test also fails the
    // row if the message never comes, so this checks the text and the level: critical for
    // startDecoding, warning for the other two.
    if (!warning.isEmpty()) {
        QTest::ignoreMessage(operation == QLatin1String("startDecoding") ? QtCriticalMsg : QtWarningMsg,
                             qPrintable(warning));
    }

    // Points at the one spy that should have fired; the sum over the five spies further down shows
    // that the others stayed silent.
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
        // The directory exists only in this branch, so the check for the file has to be made here:
        // after the branch the path would be gone whatever takeScreenshot did.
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

void QtMultimediaReceiverTest::recordingThatFailsAtOnce_data()
{
    // Each row pairs the receiver's own format value with the QMediaFormat container that the
    // recorder must have been given for it.
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("container");
    QTest::newRow("mkv") << int(VideoReceiver::FILE_FORMAT_MKV) << "flight.mkv" << int(QMediaFormat::Matroska);
    QTest::newRow("mov") << int(VideoReceiver::FILE_FORMAT_MOV) << "flight.mov" << int(QMediaFormat::QuickTime);
    QTest::newRow("mp4") << int(VideoReceiver::FILE_FORMAT_MP4) << "flight.mp4" << int(QMediaFormat::MPEG4);
}

void QtMultimediaReceiverTest::recordingThatFailsAtOnce()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(int, container);
    // Nothing in the receiver's capture session to record: the recorder refuses before it starts,
    // and says so only through its error. It was asked for the container of the format chosen.
    QtMultimediaReceiver receiver;
    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QSignalSpy answered(&receiver, &VideoReceiver::onStartRecordingComplete);
    QSignalSpy started(&receiver, &VideoReceiver::recordingStarted);
    // The pattern asks for a non-blank character after the colon, so a message with an empty error
    // text does not match and the test fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Recording failed: \\S")));
    receiver.startRecording(file, VideoReceiver::FILE_FORMAT(format));

    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_FAIL);
    QVERIFY(!receiver.recording());
    // A refused recording is answered with STATUS_FAIL but must not be announced as started, and
    // it leaves no file behind.
    QVERIFY(started.isEmpty());
    QVERIFY(!QFile::exists(file));
    // The recorder is reached as a child object of the receiver. It still carries the format of
    // the refused request, which shows that the format was set before the failure.
    const auto *recorder = receiver.findChild<QMediaRecorder *>();
    QVERIFY(recorder);
    QCOMPARE(int(recorder->mediaFormat().fileFormat()), container);
}

void QtMultimediaReceiverTest::playsFileIntoSink()
{
    QTemporaryDir dir;
    const QString file = _makeClip(dir);
    QVERIFY(!file.isEmpty());

    QtMultimediaReceiver receiver;
    QVideoSink sink;
    QSignalSpy streaming(&receiver, &VideoReceiver::streamingChanged);
    QSignalSpy decoding(&receiver, &VideoReceiver::decodingChanged);
    QSignalSpy sizes(&receiver, &VideoReceiver::videoSizeChanged);
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    QSignalSpy started(&receiver, &VideoReceiver::onStartComplete);
    QSignalSpy stopped(&receiver, &VideoReceiver::onStopComplete);
    QSignalSpy decodingAnswer(&receiver, &VideoReceiver::onStartDecodingComplete);
    QSignalSpy screenshot(&receiver, &VideoReceiver::onTakeScreenshotComplete);

    // The sink is handed over before start, so decoding is already accepted when the stream
    // begins. Both calls answer at once; the pictures come later through the event loop.
    receiver.setUri(file);
    receiver.startDecoding(&sink);
    QCOMPARE(decodingAnswer.count(), 1);
    QCOMPARE(decodingAnswer.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    receiver.start(8);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);

    // Three frames show that playback moves on and does not stop at its first picture.
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 30000);
    QVERIFY(receiver.streaming());
    QCOMPARE(streaming.first().first().toBool(), true);
    QCOMPARE(decoding.first().first().toBool(), true);
    // The size may be reported later than the frames, so it is waited for separately.
    QTRY_VERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().first().toSize(), QSize(320, 240));

    // A still of the sink's current frame.
    const QString still = dir.filePath(QStringLiteral("still.png"));
    receiver.takeScreenshot(still);
    QCOMPARE(screenshot.count(), 1);
    QCOMPARE(screenshot.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    // QImage has size 0x0 when the file is absent or cannot be read, so this one comparison covers
    // writing, decoding and dimensions.
    QCOMPARE(QImage(still).size(), QSize(320, 240));

    // A second start is refused and the stream goes on.
    receiver.start(8);
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.last().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_INVALID_STATE);
    QVERIFY(receiver.streaming());

    // The answer to stop is immediate, while the end of streaming may follow later and is
    // therefore polled.
    receiver.stop();
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QTRY_VERIFY(!receiver.streaming());
    QCOMPARE(streaming.last().first().toBool(), false);
}

// Pictures in the sink hold the time-out off: each one starts its wait again, so a stream that
// shows them never times out however long it plays.
void QtMultimediaReceiverTest::picturesHoldOffTheTimeOut()
{
    QTemporaryDir dir;
    const QString file = _makeClip(dir);
    QVERIFY(!file.isEmpty());
    // Clock and scope are declared before the receiver, so they are in place when it is built and
    // are still there when it is destroyed.
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QtMultimediaReceiver receiver;
    QVideoSink sink;
    QSignalSpy timeouts(&receiver, &VideoReceiver::timeout);
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    receiver.setUri(file);
    receiver.startDecoding(&sink);
    receiver.start(8);
    // Waits in real time; the manual clock stands still meanwhile, so slow start-up uses up none
    // of the eight seconds.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.streaming() && frames.count() >= 2, 30000);
    // Twenty seconds on the receiver's clock, a picture in every five of them.
    for (int step = 0; step < 4; ++step) {
        // A new picture must arrive between two advances. Each gap is then 5000 ms, below the 8000
        // ms limit; without the restart the second advance would reach 10000 ms and the time-out
        // would fire.
        const int before = frames.count();
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > before, 30000);
        clock.advance(5000);
    }
    QCOMPARE(timeouts.count(), 0);
    receiver.stop();
}

// Playing with no sink to show pictures: no picture ever counts, so the time-out comes, once.
void QtMultimediaReceiverTest::noPictureTimesOut()
{
    QTemporaryDir dir;
    const QString file = _makeClip(dir);
    QVERIFY(!file.isEmpty());
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QtMultimediaReceiver receiver;
    QSignalSpy timeouts(&receiver, &VideoReceiver::timeout);
    receiver.setUri(file);
    // The time-out is eight seconds, and startDecoding is left out on purpose of this case: the
    // stream runs, but no sink receives its pictures.
    receiver.start(8);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.streaming(), 30000);
    // Checks the limit to the millisecond: at 7999 nothing has fired, and one more makes 8000 and
    // fires.
    clock.advance(7999);
    QCOMPARE(timeouts.count(), 0);
    clock.advance(1);
    QCOMPARE(timeouts.count(), 1);
    // Another 20000 ms would hold two more waits of eight seconds, so a time-out that repeated
    // would show up in the count.
    clock.advance(20000);
    QCOMPARE(timeouts.count(), 1);
    receiver.stop();
}

OBK_REGISTER_TEST(QtMultimediaReceiverTest);
#include "QtMultimediaReceiverTest.moc"
