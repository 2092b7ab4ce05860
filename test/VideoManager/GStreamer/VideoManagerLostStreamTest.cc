#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"

#include "FactSystem/Fact.h"
#include "GstSenderPeer.h"
#include "common/QueuedSignalSpy.h"
#include "RecordingProbe.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "VideoManagerFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gst/gst.h>


// The manager on the GStreamer receiver when the stream goes away, against real senders and a
// real closed port: the retries back off as the auto-reconnect setting says, and a recording goes
// on in a new file once the stream is back.
class VideoManagerLostStreamTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void retriesBackOff();
    void rtspOutageRetriesOnOneChain();
    void recordingGoesOnAfterStall();

private:
    static constexpr int streamMs = 60000;

    static VideoSettings *videoSettings() { return SettingsManager::instance()->videoSettings(); }
    static QVariantMap source(const QString &type, const QString &address)
    {
        return {{QStringLiteral("type"), type}, {QStringLiteral("address"), address}, {QStringLiteral("stunServer"), QString()}};
    }
    // The fixture on real receivers, drawing into fake sinks.
    void useRealReceivers(VideoManagerFixture &video);
    // Runs everything the receiver's worker was given so far, and what it reported.
    static bool drainWorker(VideoReceiver *receiver);

    QTemporaryDir _saveDir;
    QList<void *> _sinks;
};

void VideoManagerLostStreamTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QLoggingCategory::setFilterRules(QStringLiteral("Video.*.debug=true\nVideo.*.info=true"));
    QVERIFY(_saveDir.isValid());
    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Video")));
}

void VideoManagerLostStreamTest::init()
{
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir.path());
    videoSettings()->recordingFormat()->setRawValue(int(VideoReceiver::FILE_FORMAT_MP4));
    videoSettings()->streamEnabled()->setRawValue(true);
    videoSettings()->rtspAutoReconnect()->setRawValue(true);
    videoSettings()->rtspTimeout()->setRawValue(1);
}

void VideoManagerLostStreamTest::cleanup()
{
    (void)videoSettings()->applyManualSource({});
    videoSettings()->rtspTimeout()->setRawValue(8);
    // The receivers went with their manager; the sinks were ours.
    for (void *sink : std::as_const(_sinks)) {
        gst_object_unref(GST_OBJECT(sink));
    }
    _sinks.clear();
}

void VideoManagerLostStreamTest::useRealReceivers(VideoManagerFixture &video)
{
    video.receiverFactory = [](QObject *parent) { return new GstVideoReceiver(parent); };
    video.sinkFactory = [this] {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink, "async", FALSE, nullptr);
        _sinks.append(gst_object_ref_sink(sink));
        return static_cast<VideoSinkHandle>(sink);
    };
}

bool VideoManagerLostStreamTest::drainWorker(VideoReceiver *receiver)
{
    QueuedSignalSpy done(receiver, &VideoReceiver::onTakeScreenshotComplete);
    receiver->takeScreenshot(QString());
    const bool drained = done.waitFor(1, streamMs);
    VideoManagerFixture::flush();
    return drained;
}

// A server that refuses every connection fails each start at once: the next start comes 1, 2, 4,
// 8, 16 and then 30 s after each failure, and no other path retries in between.
void VideoManagerLostStreamTest::retriesBackOff()
{
    // Held, never listening, for the whole case: no other test is handed it to serve on.
    const OBKTest::HeldTcpPort closed;
    const quint16 port = closed.port();
    QVERIFY(port);

    LogLineRecorder log;
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    {
        VideoManagerFixture video;
        useRealReceivers(video);
        QVERIFY(video.bringUp());
        VideoReceiver *receiver = video.anyReceiver(QStringLiteral("videoContent"));
        QVERIFY(receiver);
        QueuedSignalSpy started(receiver, &VideoReceiver::onStartComplete);
        QueuedSignalSpy stopped(receiver, &VideoReceiver::onStopComplete);
        QSignalSpy lost(video.manager.get(), &VideoManager::videoLostChanged);
        QVERIFY(videoSettings()->applyManualSource(source(QStringLiteral("rtsp"), QStringLiteral("rtsp://127.0.0.1:%1/live").arg(port))));

        const int delaysMs[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
        qsizetype attempt = 1;
        for (const int delayMs : delaysMs) {
            // This attempt fails on the refused connection, and the receiver stops.
            QVERIFY2(stopped.waitFor(attempt, streamMs), qPrintable(log.lines().join('\n')));
            VideoManagerFixture::flush();
            QVERIFY(video.manager->videoLost());
            QCOMPARE(started.size(), attempt);
            clock.advance(delayMs - 1);
            QVERIFY(drainWorker(receiver));
            QCOMPARE(started.size(), attempt);
            clock.advance(1);
            QVERIFY(drainWorker(receiver));
            QCOMPARE(started.size(), attempt + 1);
            ++attempt;
        }
        QCOMPARE(lost.size(), 1);
        QVERIFY(log.contains(QStringLiteral("reconnect #7 in 30 s")));
        // The receiver leaves retries to its owner.
        QVERIFY(!log.contains(QStringLiteral("Scheduling reconnect")));
        video.manager->stopVideo();
        QTRY_VERIFY_WITH_TIMEOUT(!receiver->started() && stopped.size() >= attempt, streamMs);
        QVERIFY(!video.manager->videoLost());
    }
}

// The RTSP server goes away for fifteen seconds of the program's clock: the receiver is tried
// again on one chain, 1, 2, 4 and 8 s after each failure, each try once. Once the server is back,
// pictures return at the next look at it, a second later, not at the next try 16 s on.
void VideoManagerLostStreamTest::rtspOutageRetriesOnOneChain()
{
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtsp"), &error), qPrintable(error));

    LogLineRecorder log;
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    VideoManagerFixture video;
    useRealReceivers(video);
    QVERIFY(video.bringUp());
    VideoReceiver *receiver = video.anyReceiver(QStringLiteral("videoContent"));
    QVERIFY(receiver);
    QueuedSignalSpy started(receiver, &VideoReceiver::onStartComplete);
    QueuedSignalSpy stopped(receiver, &VideoReceiver::onStopComplete);
    QVERIFY(videoSettings()->applyManualSource(
        source(QStringLiteral("rtsp"), QStringLiteral("rtsp://127.0.0.1:%1/live").arg(sender.port()))));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->decoding(), streamMs);

    // The server goes; the watchdog, on the test's clock, or the source's own error sees it.
    sender.stop();
    for (int second = 0; second < 30 && stopped.isEmpty(); ++second) {
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QVERIFY(stopped.waitFor(1, streamMs));
    const auto scheduled = [&log](int attempt) {
        return log.count(QStringLiteral("reconnect #%1 in %2 s").arg(attempt).arg(VideoReceiver::reconnectDelaySecs(attempt - 1)));
    };
    QTRY_COMPARE_WITH_TIMEOUT(scheduled(1), 1, streamMs);

    qint64 outageMs = 0;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const int delayMs = VideoReceiver::reconnectDelaySecs(attempt - 1) * 1000;
        const qsizetype starts = started.size();
        clock.advance(delayMs - 1);
        QVERIFY(drainWorker(receiver));
        QCOMPARE(started.size(), starts);
        clock.advance(1);
        outageMs += delayMs;
        // This try fails against the closed port, and the next one is scheduled, once.
        QVERIFY2(started.waitFor(starts + 1, streamMs), qPrintable(log.lines().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(scheduled(attempt + 1) > 0, streamMs);
        QVERIFY(drainWorker(receiver));
        QCOMPARE(started.size(), starts + 1);
    }
    QVERIFY(video.manager->videoLost());
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QVERIFY2(scheduled(attempt) == 1, qPrintable(log.lines().filter(QStringLiteral("reconnect #")).join('\n')));
    }
    QVERIFY(!log.contains(QStringLiteral("reconnect #6")));
    QCOMPARE(outageMs, 15000);

    // Back, on its port: the next look finds it, a second on the clock, and pictures follow.
    QVERIFY2(sender.restart(&error), qPrintable(error));
    const qsizetype starts = started.size();
    clock.advance(1000);
    QVERIFY2(started.waitFor(starts + 1, streamMs), qPrintable(log.lines().join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->decoding(), streamMs);
    QVERIFY(!video.manager->videoLost());
    QVERIFY(log.contains(QStringLiteral("source is back")));
    QVERIFY(!log.contains(QStringLiteral("reconnect #6")));

    video.manager->stopVideo();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->started(), streamMs);
}

// The stream stalls while recording: the operator is told in the notice, the recording stands, and once the
// stream is back it goes on in a second file; both files play.
void VideoManagerLostStreamTest::recordingGoesOnAfterStall()
{
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    const QDir videoDir(_saveDir.filePath(QStringLiteral("Video")));
    for (const QString &old : videoDir.entryList(QDir::Files)) {
        QVERIFY(QFile::remove(videoDir.filePath(old)));
    }

    AppMessageRecorder messages;
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);
    VideoManagerFixture video;
    useRealReceivers(video);
    QVERIFY(video.bringUp());
    auto *receiver = qobject_cast<GstVideoReceiver *>(video.anyReceiver(QStringLiteral("videoContent")));
    QVERIFY(receiver);
    QueuedSignalSpy stopped(receiver, &VideoReceiver::onStopComplete);
    QueuedSignalSpy recordingStarted(receiver, &VideoReceiver::recordingStarted);
    QVERIFY(videoSettings()->applyManualSource(source(QStringLiteral("udp-h264"), QStringLiteral("127.0.0.1:%1").arg(sender.port()))));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->decoding(), streamMs);

    video.manager->startRecording();
    QVERIFY(recordingStarted.waitFor(1, streamMs));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->recording(), streamMs);
    const quint64 framesAtStart = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtStart + 60, streamMs);

    // The sender goes away; the watchdog, on the test's clock, sees the stall.
    sender.stop();
    for (int second = 0; second < 30 && stopped.isEmpty(); ++second) {
        clock.advance(1000);
        QVERIFY(drainWorker(receiver));
    }
    QVERIFY(stopped.waitFor(1, streamMs));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->videoLost(), streamMs);
    QVERIFY(video.manager->recording());
    // Told in the notice, which asks nothing: no dialog stands in front of the record control.
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    QVERIFY2(video.manager->notice().startsWith(QStringLiteral("Video lost while recording")), qPrintable(video.manager->notice()));

    // Back: the first retry comes a second later and finds the stream.
    QVERIFY2(sender.restart(&error), qPrintable(error));
    clock.advance(1000);
    QVERIFY(recordingStarted.waitFor(2, streamMs));
    QVERIFY(!video.manager->videoLost());
    QVERIFY(video.manager->recording());
    const quint64 framesAtResume = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtResume + 60, streamMs);

    video.manager->stopRecording();
    QTRY_VERIFY_WITH_TIMEOUT(!video.manager->recording() && !receiver->recording(), streamMs);
    const QStringList files = videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 2);
    QCOMPARE(recordingStarted.at(0).first().toString(), videoDir.filePath(files.at(0)));
    QCOMPARE(recordingStarted.at(1).first().toString(), videoDir.filePath(files.at(1)));
    for (const QString &file : files) {
        const Probe probe = probeFile(videoDir.filePath(file));
        QVERIFY2(probe.frames >= 30, qPrintable(file + QStringLiteral(": ") + QString::number(probe.frames)));
        QVERIFY(probe.firstIsKey);
    }
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    video.manager->stopVideo();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->started(), streamMs);
}

OBK_REGISTER_TEST(VideoManagerLostStreamTest);
#include "VideoManagerLostStreamTest.moc"
