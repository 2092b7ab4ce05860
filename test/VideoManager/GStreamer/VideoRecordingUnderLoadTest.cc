#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"

#include "CpuBurners.h"
#include "FactSystem/Fact.h"
#include "GstSenderPeer.h"
#include "RecordingProbe.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "VideoManagerFixture.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"
#include "common/QueuedSignalSpy.h"

#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <gst/gst.h>

#include <sys/resource.h>


namespace {

// Every thread of the process well below the burners (threads it makes later inherit it): as a
// sender on a busy machine, it gets the processor in bursts and its frames come in bursts.
bool starve(qint64 pid, int niceness)
{
    const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        if (setpriority(PRIO_PROCESS, thread.toUInt(), niceness) != 0) {
            return false;
        }
    }
    return !threads.isEmpty();
}

} // namespace

// The manager on the GStreamer receiver records twenty seconds of a live stream while every core
// is busy and the sender gets the processor in bursts (its stream's times then jump): the file
// holds what was received and tells a player its length, and nothing is reported lost.
class VideoRecordingUnderLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsWholeUnderLoad_data();
    void recordsWholeUnderLoad();

private:
    static constexpr int loadedStreamMs = 120000;
    // Twenty seconds of a 30 fps sender.
    static constexpr quint64 recordedFrames = 600;
    static constexpr double senderFps = 30.0;
    // The burners run at 5: the sender gets a few per cent of a core, now and then.
    static constexpr int senderNiceness = 17;

    QTemporaryDir _saveDir;
};

void VideoRecordingUnderLoadTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QLoggingCategory::setFilterRules(QStringLiteral("Video.*.debug=true\nVideo.*.info=true"));
    QVERIFY(_saveDir.isValid());
}

void VideoRecordingUnderLoadTest::recordsWholeUnderLoad_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::newRow("udp rtp h264") << "rtp-h264" << "udp-h264" << "127.0.0.1:%1";
    QTest::newRow("rtsp") << "rtsp" << "rtsp" << "rtsp://127.0.0.1:%1/live";
}

void VideoRecordingUnderLoadTest::recordsWholeUnderLoad()
{
    QFETCH(QString, kind);
    QFETCH(QString, type);
    QFETCH(QString, address);

    const QString saveDir = _saveDir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(QDir(saveDir).mkpath(QStringLiteral("Video")));
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir);
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->recordingFormat()->setRawValue(int(VideoReceiver::FILE_FORMAT_MP4));
    settings->streamEnabled()->setRawValue(true);

    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(kind, &error), qPrintable(error));
    CpuBurners burners;
    QVERIFY(burners.running());
    QVERIFY(starve(sender.processId(), senderNiceness));

    AppMessageRecorder messages;
    LogLineRecorder log;
    QList<void *> sinks;
    {
        VideoManagerFixture video;
        video.receiverFactory = [](QObject *parent) { return new GstVideoReceiver(parent); };
        video.sinkFactory = [&sinks] {
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "async", FALSE, nullptr);
            sinks.append(gst_object_ref_sink(sink));
            return static_cast<VideoSinkHandle>(sink);
        };
        QVERIFY(video.bringUp());
        auto *receiver = qobject_cast<GstVideoReceiver *>(video.anyReceiver(QStringLiteral("videoContent")));
        QVERIFY(receiver);
        QueuedSignalSpy recordingStarted(receiver, &VideoReceiver::recordingStarted);
        QVERIFY(settings->applyManualSource({{QStringLiteral("type"), type},
                                             {QStringLiteral("address"), address.arg(sender.port())},
                                             {QStringLiteral("stunServer"), QString()}}));
        QTRY_VERIFY_WITH_TIMEOUT(video.manager->decoding(), loadedStreamMs);

        video.manager->startRecording();
        QVERIFY(recordingStarted.waitFor(1, loadedStreamMs));
        const quint64 framesAtStart = receiver->sourceFrames();
        QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() >= framesAtStart + recordedFrames || !video.manager->recording(), loadedStreamMs);
        QVERIFY2(video.manager->recording(), qPrintable(messages.texts().join('\n')));
        const quint64 received = receiver->sourceFrames() - framesAtStart;
        video.manager->stopRecording();
        QTRY_VERIFY_WITH_TIMEOUT(!video.manager->recording() && !receiver->recording(), loadedStreamMs);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));

        const QDir videoDir(QDir(saveDir).filePath(QStringLiteral("Video")));
        const QStringList files = videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString file = videoDir.filePath(files.first());
        const Probe probe = probeFile(file);
        const double length = discoveredSeconds(file);
        const QString found = QStringLiteral("%1: %2 frames, %3 decoded, %4 without a picture, times rising: %5, the last at %6 s, "
                                             "%7 s told by the file, %8 frames received %9")
                                  .arg(files.first())
                                  .arg(probe.frames)
                                  .arg(probe.decodedFrames)
                                  .arg(probe.emptySamples)
                                  .arg(probe.timesRise)
                                  .arg(probe.lastPts)
                                  .arg(length)
                                  .arg(received)
                                  .arg(probe.firstOutOfStep);
        qInfo().noquote() << found;
        // All that was received from the first key frame to the stop, within one group of the
        // sender's pictures (15) and a few frames the test counted late. A player decodes them
        // but those whose UDP packets the busy machine dropped on the way.
        QVERIFY2(probe.frames >= int(received) - 30, qPrintable(found));
        QVERIFY2(probe.decodedFrames >= int(received) * 4 / 5, qPrintable(found));
        QVERIFY2(probe.firstIsKey, qPrintable(found));
        // Pictures only, each later than the one before: a muxer that copies the file takes it.
        QVERIFY2(probe.emptySamples == 0 && probe.timesRise, qPrintable(found));
        // At least the twenty seconds received (frames a busy sender or link lost leave gaps), and
        // as long as the file tells a player.
        QVERIFY2(probe.lastPts > received / senderFps - 1.0, qPrintable(found));
        QVERIFY2(qAbs(length - probe.lastPts) < 0.5, qPrintable(found));
        QVERIFY2(!log.contains(QStringLiteral("Recording took in nothing")), qPrintable(found));

        video.manager->stopVideo();
        QTRY_VERIFY_WITH_TIMEOUT(!receiver->started(), loadedStreamMs);
    }
    for (void *sink : std::as_const(sinks)) {
        gst_object_unref(GST_OBJECT(sink));
    }
}

OBK_REGISTER_TEST(VideoRecordingUnderLoadTest);
#include "VideoRecordingUnderLoadTest.moc"
