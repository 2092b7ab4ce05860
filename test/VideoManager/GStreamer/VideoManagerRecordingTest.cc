/*
 * Records a live stream through the whole manager and then reads the result back from disk. A
 * local sender feeds the real receiver, whose pictures end in a fake sink; once enough frames have
 * passed, the recording is stopped and the folder is checked for one video with its subtitle file.
 * The video is then probed, and the manager is torn down before the sinks it drew into.
 */
#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"

#include "FactSystem/Fact.h"
#include "GstSenderPeer.h"
#include "RecordingProbe.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "VideoManagerFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gst/gst.h>

namespace {
// An upper bound for each polled wait; a wait ends as soon as its condition holds.
constexpr int streamMs = 60000;
}

// The manager on the GStreamer receiver, recording a live H.264 stream in the default container.
class VideoManagerRecordingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsMp4WithSubtitlesBeside();
};

void VideoManagerRecordingTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
}

void VideoManagerRecordingTest::recordsMp4WithSubtitlesBeside()
{
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.path());
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->recordingFormat()->setRawValue(2);
    settings->streamEnabled()->setRawValue(true);

    VideoManagerFixture video;
    video.receiverFactory = [](QObject *parent) { return new GstVideoReceiver(parent); };
    video.sinkFactory = [] {
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        // With "async" off the sink reaches PAUSED without waiting for a first picture.
        g_object_set(sink, "async", FALSE, nullptr);
        // The new element's floating reference becomes one the test owns, which the loop at the
        // end gives back.
        return static_cast<VideoSinkHandle>(gst_object_ref_sink(sink));
    };
    QVERIFY(video.bringUp());
    QVERIFY(settings->applyManualSource({{QStringLiteral("type"), QStringLiteral("udp-h264")},
                                         {QStringLiteral("address"), QStringLiteral("127.0.0.1:%1").arg(sender.port())},
                                         {QStringLiteral("stunServer"), QString()}}));
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->decoding(), streamMs);

    auto *receiver = qobject_cast<GstVideoReceiver *>(video.anyReceiver(QStringLiteral("videoContent")));
    QVERIFY(receiver);
    video.manager->startRecording();
    QTRY_VERIFY_WITH_TIMEOUT(video.manager->recording(), streamMs);
    // Two groups of pictures pass before the recording stops, however slow the machine.
    const quint64 framesAtStart = receiver->sourceFrames();
    // Counted in frames rather than seconds: with 100 frames at the start, the wait ends at 131.
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtStart + 30, streamMs);
    video.manager->stopRecording();
    QTRY_VERIFY_WITH_TIMEOUT(!video.manager->recording(), streamMs);

    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    const QStringList recordings = videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files);
    QCOMPARE(recordings.size(), 1);
    // A date, an underscore and a time with dots in place of colons, and nothing before or after.
    static const QRegularExpression name(QStringLiteral(R"(^\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d\.mp4$)"));
    QVERIFY2(name.match(recordings.first()).hasMatch(), qPrintable(recordings.first()));
    // Dropping three characters leaves the dot, so "name.mp4" becomes "name.ass".
    QVERIFY(videoDir.exists(recordings.first().chopped(3) + QStringLiteral("ass")));

    const Probe probe = probeFile(videoDir.filePath(recordings.first()));
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY(probe.firstIsKey);
    // The file's own time starts near zero, not at the stream's running time. A file without
    // packets leaves firstPts at -1 and fails here as well.
    QVERIFY2(qAbs(probe.firstPts) < 0.1, qPrintable(QString::number(probe.firstPts)));

    video.manager->stopVideo();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver->started(), streamMs);
    // As at shut-down: the receivers go first, then our references to their sinks.
    const QList<void *> sinks = video.manager->videoSinks();
    video.manager.reset();
    for (void *sink : sinks) {
        gst_object_unref(GST_OBJECT(sink));
    }
}

OBK_REGISTER_TEST(VideoManagerRecordingTest);
#include "VideoManagerRecordingTest.moc"
