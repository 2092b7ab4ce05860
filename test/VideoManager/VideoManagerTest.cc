#include "VideoManagerFixture.h"

#include "Camera/OBKVideoStreamInfo.h"
#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/UDPConfiguration.h"
#include "Sarvo/SarvoVideoHooks.h"
#include "FactSystem/Fact.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

VideoSettings *videoSettings()
{
    return SettingsManager::instance()->videoSettings();
}

QVariantMap udpSource(int port, const QString &type = QStringLiteral("udp-h264"))
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("address"), QStringLiteral("0.0.0.0:%1").arg(port)},
            {QStringLiteral("stunServer"), QString()}};
}

} // namespace

// The video manager on fake receivers: start-up handshake, receiver lifecycle, source choice,
// recording names, the storage limit and still images.
class VideoManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    // First: decoder choices the back end prunes stay pruned for the rest of the process.
    void decoderChoicesFollowTheMachine();
    void handshake_data();
    void handshake();
    void shortWaitStillCreatesReceivers();
    void backEndStartsWhenNeeded_data();
    void backEndStartsWhenNeeded();
    void shutdownStartsNothingAndMakesNoReceivers_data();
    void shutdownStartsNothingAndMakesNoReceivers();
    void managerGoesWithItsStartReportQueued();
    void fullScreenNeedsAVehicle();

    void lifecycle_data();
    void lifecycle();
    void recordingAcrossLostStream_data();
    void recordingAcrossLostStream();
    void failedRecordingToldAsOnDisk_data();
    void failedRecordingToldAsOnDisk();
    void cutOffRecordingToldAtNextStart_data();
    void cutOffRecordingToldAtNextStart();

    void cameraStreamSources_data();
    void cameraStreamSources();
    void cameraStreamPlaysWithStreamDisabled();
    void geometry();
    void manyChangesOneRecomputation();
    void receiverSettingsRestartOrNot();
    void missingVideoItemDropsItsReceiver();
    void overrideHidesPasswordAndKeepsOldSourceOnBadScheme();
    void towerVideoReachesApplicationsManager();
    void whepOverrideSchemes_data();
    void whepOverrideSchemes();
    void connectedLinksTakePriorityAndStay();

    void recordingNames_data();
    void recordingNames();
    void storageLimit_data();
    void storageLimit();
    void grabImageWithoutPhotoFolder();
    // Last: it takes the WebRTC choice away for the rest of the run.
    void webrtcDroppedWithoutWhepSource();

private:
    // Plays the steps of the lifecycle tables against the main receiver (see lifecycle_data).
    void runSteps(VideoManagerFixture &video, OBKManualClock &clock, const QStringList &steps);

    QTemporaryDir _saveDir;
};

void VideoManagerTest::initTestCase()
{
    SettingsManager::instance()->init();
    QLoggingCategory::setFilterRules(QStringLiteral("Video.*.debug=true"));
    QVERIFY(_saveDir.isValid());
}

void VideoManagerTest::init()
{
    VideoSettings *settings = videoSettings();
    settings->streamEnabled()->setRawValue(true);
    settings->rtspAutoReconnect()->setRawValue(true);
    settings->enableStorageLimit()->setRawValue(false);
    settings->recordingFormat()->setRawValue(2);
    QVERIFY(settings->applyManualSource({}) || settings->manualSource().isEmpty());
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir.path());
}

void VideoManagerTest::handshake_data()
{
    QTest::addColumn<bool>("backendFirst");
    QTest::newRow("back end first") << true;
    QTest::newRow("QML scene first") << false;
}

void VideoManagerTest::handshake()
{
    QFETCH(bool, backendFirst);
    VideoManagerFixture video;
    video.create();
    video.manager->init(&video.window);
    QCOMPARE(video.manager->initState(), VideoManager::VideoInitState::Initializing);

    if (backendFirst) {
        video.releaseBackend();
        QTRY_COMPARE_WITH_TIMEOUT(video.manager->initState(), VideoManager::VideoInitState::VideoReadyAwaitingQml, 30000);
        QCOMPARE(video.receiversCreated, 0);
        video.qmlReady();
    } else {
        video.qmlReady();
        QCOMPARE(video.manager->initState(), VideoManager::VideoInitState::QmlReadyAwaitingVideo);
        QCOMPARE(video.receiversCreated, 0);
        video.releaseBackend();
    }
    QTRY_COMPARE_WITH_TIMEOUT(video.manager->initState(), VideoManager::VideoInitState::Ready, 30000);
    // A late second report changes nothing.
    video.qmlReady();
    video.flush();
    QCOMPARE(video.receiversCreated, 2);
    QVERIFY(video.main());
    QVERIFY(video.thermal());
    QVERIFY(video.main()->lifecycleManaged());
    QCOMPARE(video.main()->widget()->objectName(), QStringLiteral("videoContent"));
}

void VideoManagerTest::decoderChoicesFollowTheMachine()
{
    Fact *decoder = SettingsManager::instance()->videoSettings()->forceVideoDecoder();
    decoder->setRawValue(3);
    VideoManagerFixture video;
    video.decoderOptions = {2, 6};
    video.create();
    QSignalSpy enumsChanged(decoder, &Fact::enumsChanged);
    QVERIFY(video.bringUp());
    QVariantList offered;
    for (const QVariant &value : decoder->enumValues()) {
        offered.append(value.toInt());
    }
    QCOMPARE(offered, (QVariantList{0, 1, 8, 2, 6}));
    QCOMPARE(enumsChanged.size(), 1);
    // The stored VA-API choice is gone from this machine: back to the default, which is applied.
    QCOMPARE(decoder->rawValue().toInt(), 0);
    QCOMPARE(video.codecPriority, 0);
}

void VideoManagerTest::fullScreenNeedsAVehicle()
{
    VideoManagerFixture video;
    video.create();
    QSignalSpy changed(video.manager.get(), &VideoManager::fullScreenChanged);
    video.manager->setFullScreen(true);
    QVERIFY(!video.manager->fullScreen());
    QCOMPARE(changed.size(), 0);
}

void VideoManagerTest::shortWaitStillCreatesReceivers()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    LogLineRecorder log;
    VideoManagerFixture video;
    video.create();

    // The wait starts the back end itself; its time-out passes while the back end is held.
    QMetaObject::invokeMethod(&video.window, [&clock] { clock.advance(50); }, Qt::QueuedConnection);
    QVERIFY(!video.manager->waitForVideoBackendReady(std::chrono::milliseconds(50)));
    QVERIFY(log.contains(QStringLiteral("Timed out waiting for video init")));

    video.manager->init(&video.window);
    video.qmlReady();
    QCOMPARE(video.receiversCreated, 0);
    video.releaseBackend();
    QTRY_COMPARE_WITH_TIMEOUT(video.receiversCreated, 2, 30000);
    QVERIFY(video.manager->waitForVideoBackendReady(std::chrono::milliseconds(50)));
}

void VideoManagerTest::backEndStartsWhenNeeded_data()
{
    QTest::addColumn<bool>("sourceSet");
    QTest::addColumn<bool>("sceneFirst");
    QTest::addColumn<QString>("reason");

    // A start without a source: the scene's first synchronisation comes before the first frame.
    QTest::newRow("first frame, scene reported before it") << false << true << QStringLiteral("first frame shown");
    QTest::newRow("first frame, scene reported after it") << false << false << QStringLiteral("first frame shown");
    QTest::newRow("source set before the first frame") << true << false << QStringLiteral("video source configured");
}

void VideoManagerTest::backEndStartsWhenNeeded()
{
    QFETCH(bool, sourceSet);
    QFETCH(bool, sceneFirst);
    QFETCH(QString, reason);

    LogLineRecorder log;
    VideoManagerFixture video;
    video.create();
    if (sourceSet) {
        QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    }
    video.manager->init(&video.window, VideoManager::BackendStart::WhenNeeded);
    video.flush();
    QCOMPARE(video.manager->initState(),
             sourceSet ? VideoManager::VideoInitState::Initializing : VideoManager::VideoInitState::NotStarted);
    if (sceneFirst) {
        video.qmlReady();
        QCOMPARE(video.manager->initState(), VideoManager::VideoInitState::NotStarted);
    }

    // Frames keep coming; the start is asked for once.
    for (int frame = 0; frame < 3; ++frame) {
        emit video.window.frameSwapped();
    }
    video.flush();
    QCOMPARE(video.manager->initState(), sceneFirst ? VideoManager::VideoInitState::QmlReadyAwaitingVideo
                                                    : VideoManager::VideoInitState::Initializing);
    QCOMPARE(log.count(QStringLiteral("Starting the video back end:")), 1);
    QVERIFY(log.contains(QStringLiteral("Starting the video back end: ") + reason));
    QVERIFY(!log.contains(QStringLiteral("video init already started")));

    // No output is asked of the Fly view until the receivers are made.
    QSignalSpy outputs(video.manager.get(), &VideoManager::outputsNeededChanged);
    QVERIFY(!video.manager->outputsNeeded());
    if (!sceneFirst) {
        video.qmlReady();
    }
    video.releaseBackend();
    QTRY_COMPARE_WITH_TIMEOUT(video.receiversCreated, 2, 30000);
    QVERIFY(video.manager->outputsNeeded());
    QCOMPARE(outputs.count(), 1);
    QVERIFY(!log.contains(QStringLiteral("unexpected state")));
}

void VideoManagerTest::shutdownStartsNothingAndMakesNoReceivers_data()
{
    QTest::addColumn<bool>("started");

    QTest::newRow("before the start") << false;
    QTest::newRow("start in flight") << true;
}

void VideoManagerTest::shutdownStartsNothingAndMakesNoReceivers()
{
    QFETCH(bool, started);

    VideoManagerFixture video;
    video.create();
    video.manager->init(&video.window, VideoManager::BackendStart::WhenNeeded);
    if (started) {
        emit video.window.frameSwapped();
        video.flush();
        QCOMPARE(video.manager->initState(), VideoManager::VideoInitState::Initializing);
        video.qmlReady();
    }
    // The worker may finish before or while shutdown waits for it; its report comes after.
    video.releaseBackend();
    video.manager->shutdown();

    emit video.window.frameSwapped();
    videoSettings()->applyManualSource(udpSource(5600));
    video.qmlReady();
    video.flush();
    QCOMPARE(video.receiversCreated, 0);
    QCOMPARE(video.manager->initState(),
             started ? VideoManager::VideoInitState::QmlReadyAwaitingVideo : VideoManager::VideoInitState::NotStarted);
    if (!started) {
        // Nothing starts it now, a wait neither.
        QVERIFY(!video.manager->waitForVideoBackendReady(std::chrono::milliseconds(50)));
    }
}

void VideoManagerTest::managerGoesWithItsStartReportQueued()
{
    // The back end came up, but its report still waits in the queue when the manager goes (a
    // quit right after the video page asked for the back end): nothing runs, nothing aborts.
    VideoManagerFixture video;
    video.create();
    video.manager->requestVideoBackend();
    video.releaseBackend();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
    QCOMPARE(video.manager->initState(), VideoManager::VideoInitState::Initializing);
    video.manager.reset();
    video.flush();
    QCOMPARE(video.receiversCreated, 0);
}

void VideoManagerTest::lifecycle_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");

    const QString a = QStringLiteral("udp://0.0.0.0:5600");
    const QString b = QStringLiteral("udp://0.0.0.0:5602");
    // Steps: "source N", "started STATUS", "stopped", "stopVideo", "startVideo", "reconnect off", "advance ms", "shutdown".
    QTest::newRow("startVideo without a source does nothing") << QStringList{"startVideo"} << QStringList{};
    QTest::newRow("source change while starting")
        << QStringList{"source 5600", "source 5602", "started STATUS_OK", "stopped", "advance 0", "started STATUS_OK"}
        << QStringList{"start " + a, "stop", "start " + b, "decode " + b};
    // A quit during the vehicle's connect: the start's report was still queued when shut-down
    // stopped the receiver, and the sink it would decode into is released after.
    QTest::newRow("start reported after shut-down")
        << QStringList{"source 5600", "shutdown", "started STATUS_OK", "stopped", "advance 5000"}
        << QStringList{"start " + a, "stop"};
    QTest::newRow("stopVideo while starting")
        << QStringList{"source 5600", "stopVideo", "started STATUS_OK", "stopped", "advance 5000", "startVideo"}
        << QStringList{"start " + a, "stop", "start " + a};
    QTest::newRow("invalid state after a source change restarts at once")
        << QStringList{"source 5600", "source 5602", "started STATUS_INVALID_STATE", "stopped", "advance 0"}
        << QStringList{"start " + a, "stop", "start " + b};
    // A start that fails belongs to the source before: the current one starts at once, without the
    // back-off a failure of the same source waits for.
    QTest::newRow("failure after a source change restarts at once")
        << QStringList{"source 5600", "source 5602", "started STATUS_FAIL", "advance 0"} << QStringList{"start " + a, "start " + b};
    QTest::newRow("invalid URL after a source change restarts at once")
        << QStringList{"source 5600", "source 5602", "started STATUS_INVALID_URL", "advance 0"}
        << QStringList{"start " + a, "start " + b};
    QTest::newRow("invalid state on the same source without reconnect stays stopped")
        << QStringList{"reconnect off", "source 5600", "started STATUS_INVALID_STATE", "stopped", "advance 5000"}
        << QStringList{"start " + a, "stop"};
    QTest::newRow("stall with auto-reconnect restarts after 1000 ms")
        << QStringList{"source 5600", "started STATUS_OK", "stopped", "advance 999", "advance 1"}
        << QStringList{"start " + a, "decode " + a, "start " + a};
    QTest::newRow("stall without auto-reconnect stays stopped")
        << QStringList{"reconnect off", "source 5600", "started STATUS_OK", "stopped", "advance 5000"}
        << QStringList{"start " + a, "decode " + a};
    QTest::newRow("two restarts during a pending stop")
        << QStringList{"source 5600", "started STATUS_OK", "startVideo", "startVideo", "stopped", "advance 0"}
        << QStringList{"start " + a, "decode " + a, "stop", "start " + a};
    QTest::newRow("unrequested completion is stopped")
        << QStringList{"source 5600", "started STATUS_OK", "started STATUS_OK", "stopped", "advance 5000"}
        << QStringList{"start " + a, "decode " + a, "stop"};
    QTest::newRow("failure retries after 1000 ms on the same source")
        << QStringList{"source 5600", "started STATUS_FAIL", "advance 999", "advance 1"}
        << QStringList{"start " + a, "start " + a};
    // The retries of a lost stream follow the auto-reconnect setting's back-off: 1, 2, 4 s ...
    QTest::newRow("repeated stalls back off")
        << QStringList{"source 5600", "started STATUS_OK", "stopped", "advance 1000", "started STATUS_OK", "stopped",
                       "advance 1999", "advance 1", "started STATUS_OK", "stopped", "advance 3999", "advance 1"}
        << QStringList{"start " + a, "decode " + a, "start " + a, "decode " + a, "start " + a, "decode " + a, "start " + a};
    QTest::newRow("repeated failures back off to 30 s")
        << QStringList{"source 5600", "started STATUS_FAIL", "advance 1000", "started STATUS_FAIL", "advance 2000",
                       "started STATUS_FAIL", "advance 4000", "started STATUS_FAIL", "advance 8000", "started STATUS_FAIL",
                       "advance 16000", "started STATUS_FAIL", "advance 29999", "advance 1"}
        << QStringList{"start " + a, "start " + a, "start " + a, "start " + a, "start " + a, "start " + a, "start " + a};
    QTest::newRow("pictures start the back-off afresh")
        << QStringList{"source 5600", "started STATUS_OK", "stopped", "advance 1000", "started STATUS_OK", "decoding",
                       "stopped", "advance 1000"}
        << QStringList{"start " + a, "decode " + a, "start " + a, "decode " + a, "start " + a};
    // A receiver may report one loss twice (two errors of one failing source): it is retried once,
    // and the next try is the second of that one chain, 2 s after the first failed.
    QTest::newRow("one loss reported twice retries once")
        << QStringList{"source 5600", "started STATUS_OK", "stopped", "stopped", "advance 1000", "started STATUS_FAIL",
                       "advance 1999"}
        << QStringList{"start " + a, "decode " + a, "start " + a};
    QTest::newRow("a new source starts the back-off afresh")
        << QStringList{"source 5600", "started STATUS_FAIL", "advance 1000", "started STATUS_FAIL", "source 5602",
                       "started STATUS_FAIL", "advance 1000"}
        << QStringList{"start " + a, "start " + a, "start " + b, "start " + b};
}

void VideoManagerTest::lifecycle()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    runSteps(video, clock, steps);
    QCOMPARE(video.main()->calls, calls);
    QVERIFY(video.thermal()->calls.isEmpty());
}

void VideoManagerTest::runSteps(VideoManagerFixture &video, OBKManualClock &clock, const QStringList &steps)
{
    FakeVideoReceiver *receiver = video.main();
    for (const QString &step : std::as_const(steps)) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString argument = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("source")) {
            QVERIFY(videoSettings()->applyManualSource(udpSource(argument.toInt())));
        } else if (verb == QLatin1String("started")) {
            const int status = QMetaEnum::fromType<VideoReceiver::STATUS>().keyToValue(argument.toLatin1().constData());
            emit receiver->onStartComplete(VideoReceiver::STATUS(status));
        } else if (verb == QLatin1String("stopped")) {
            emit receiver->onStopComplete(VideoReceiver::STATUS_OK);
        } else if (verb == QLatin1String("shutdown")) {
            video.manager->shutdown();
            // Shut-down stops every receiver; the thermal one has nothing else to do here.
            video.thermal()->calls.removeAll(QStringLiteral("stop"));
        } else if (verb == QLatin1String("stopVideo")) {
            video.manager->stopVideo();
        } else if (verb == QLatin1String("startVideo")) {
            video.manager->startVideo();
        } else if (verb == QLatin1String("reconnect")) {
            videoSettings()->rtspAutoReconnect()->setRawValue(false);
        } else if (verb == QLatin1String("advance")) {
            clock.advance(argument.toInt());
        } else if (verb == QLatin1String("decoding")) {
            emit receiver->decodingChanged(true);
        } else if (verb == QLatin1String("record")) {
            video.manager->startRecording(argument);
        } else if (verb == QLatin1String("recorded")) {
            emit receiver->recordingChanged(argument == QLatin1String("yes"));
        } else if (verb == QLatin1String("stopRecording")) {
            video.manager->stopRecording();
        } else if (verb == QLatin1String("startFailed")) {
            emit receiver->onStartRecordingComplete(VideoReceiver::STATUS_FAIL);
        } else if (verb == QLatin1String("writeFailed")) {
            emit receiver->onStopRecordingComplete(VideoReceiver::STATUS_FAIL);
        } else if (verb == QLatin1String("firstFrame")) {
            emit receiver->recordingStarted(receiver->videoFile());
        } else if (verb == QLatin1String("fileBytes")) {
            QFile file(receiver->videoFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
            QCOMPARE(file.write(QByteArray(argument.toInt(), 'v')), qint64(argument.toInt()));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        video.flush();
    }
}

void VideoManagerTest::recordingAcrossLostStream_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("notice");

    // "recorded no" without a stop asked for: the receiver's stream stalled and it stopped by itself.
    const QStringList lost{"source 5600", "started STATUS_OK", "record", "recorded yes", "recorded no", "stopped"};
    const QStringList back{"advance 1000", "started STATUS_OK", "decoding"};
    QTest::newRow("goes on in a new file once pictures are back")
        << lost + back << QStringList{"T.mp4", "T.mp4"} << true << "" << "Video lost while recording";
    QTest::newRow("named recording goes on under its name and the time")
        << QStringList{"source 5600", "started STATUS_OK", "record flight", "recorded yes", "recorded no", "stopped",
                       "advance 1000", "started STATUS_OK", "decoding"}
        << QStringList{"flight.mp4", "flight_T.mp4"} << true << "" << "Video lost while recording";
    QTest::newRow("still recording while the stream is away") << lost << QStringList{"T.mp4"} << true << "" << "Video lost while recording";
    QTest::newRow("recording again in the new file")
        << lost + back + QStringList{"recorded yes"} << QStringList{"T.mp4", "T.mp4"} << true << "" << "The video is back: recording goes on in";
    // Lost again: the one notice is told anew, no second one stacks on it.
    QTest::newRow("lost twice, one notice")
        << lost + back + QStringList{"recorded yes", "recorded no", "stopped"} << QStringList{"T.mp4", "T.mp4"} << true << ""
        << "Video lost while recording";
    QTest::newRow("stopped by the operator while the stream is away")
        << lost + QStringList{"stopRecording"} + back << QStringList{"T.mp4"} << false << "" << "";
    QTest::newRow("video stopped on purpose ends the recording")
        << QStringList{"source 5600", "started STATUS_OK", "record", "recorded yes", "stopVideo", "recorded no", "stopped",
                       "startVideo", "started STATUS_OK", "decoding"}
        << QStringList{"T.mp4"} << false << "" << "";
    QTest::newRow("a file that cannot be written is not tried again")
        << QStringList{"source 5600", "started STATUS_OK", "record", "recorded yes", "firstFrame", "fileBytes 4096", "writeFailed",
                       "recorded no", "decoding"}
        << QStringList{"T.mp4"} << false << "" << "Video recording stopped: the file could not be written";
}

// A recording is the operator's until they stop it: a stream that goes away cuts it into files,
// it does not end it. What happens to it is told in the notice, which asks nothing: no dialog.
void VideoManagerTest::recordingAcrossLostStream()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, records);
    QFETCH(bool, recording);
    QFETCH(QString, message);
    QFETCH(QString, notice);

    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Video")));
    AppMessageRecorder messages;
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QSignalSpy recordingChanged(video.manager.get(), &VideoManager::recordingChanged);
    runSteps(video, clock, steps);

    static const QRegularExpression stamp(QStringLiteral(R"(\d{4}-\d\d-\d\d_\d\d\.\d\d\.\d\d)"));
    const QString folder = QStringLiteral("record ") + _saveDir.path() + QStringLiteral("/Video/");
    QStringList made;
    for (const QString &call : std::as_const(video.main()->calls)) {
        if (call.startsWith(folder)) {
            made.append(call.mid(folder.size()).section(QLatin1Char(' '), 0, 0).replace(stamp, QStringLiteral("T")));
        }
    }
    QCOMPARE(made, records);
    QCOMPARE(video.manager->recording(), recording);
    QVERIFY(!recordingChanged.isEmpty());
    QCOMPARE(recordingChanged.last().first().toBool(), recording);
    QTRY_COMPARE(messages.texts().size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QVERIFY2(messages.contains(message), qPrintable(messages.texts().join('\n')));
    }
    // A failed file is told once the look into it is done, off the main thread.
    QTRY_VERIFY2(notice.isEmpty() ? video.manager->notice().isEmpty() : video.manager->notice().startsWith(notice),
                 qPrintable(video.manager->notice()));
    // The notice names the file it is about: the cut one, or the one recording goes on in.
    if (!notice.isEmpty()) {
        QVERIFY2(video.manager->notice().contains(QDir::toNativeSeparators(_saveDir.filePath(QStringLiteral("Video/")))),
                 qPrintable(video.manager->notice()));
    }
}

void VideoManagerTest::cutOffRecordingToldAtNextStart_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("fileKept");
    QTest::addColumn<bool>("told");

    const QStringList recording{"source 5600", "started STATUS_OK", "record flight", "recorded yes", "firstFrame", "fileBytes 4096"};
    QTest::newRow("ended by the program: nothing to tell") << recording + QStringList{"stopRecording", "recorded no"} << true << false;
    QTest::newRow("cut off by a kill: named with its repair") << recording << true << true;
    QTest::newRow("cut off, then removed by the operator") << recording << false << false;
    QTest::newRow("no frame reached the file") << QStringList{"source 5600", "started STATUS_OK", "record flight", "recorded yes"}
                                               << true << false;
}

// A recording the program never got to end (a crash, a kill) is named at the next start, once,
// with a command that makes it whole; one that ended in the program, or is gone, is not.
void VideoManagerTest::cutOffRecordingToldAtNextStart()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, fileKept);
    QFETCH(bool, told);

    const QDir videoDir(_saveDir.filePath(QStringLiteral("Video")));
    QVERIFY(videoDir.mkpath(QStringLiteral(".")));
    const QString file = videoDir.filePath(QStringLiteral("flight.mp4"));
    QFile::remove(file);
    // What the cases before left listed (their fake receivers never end a recording) is no part of this one.
    (void) RecordingJournal().takeCutOff();
    AppMessageRecorder messages;
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    {
        // The run that is cut off: it goes without the receiver ever saying the recording ended.
        VideoManagerFixture video;
        QVERIFY(video.bringUp());
        runSteps(video, clock, steps);
        QVERIFY(video.manager->notice().isEmpty());
    }
    if (!fileKept) {
        QVERIFY(QFile::remove(file));
    }
    for (int start = 0; start < 2; ++start) {
        VideoManagerFixture video;
        QVERIFY(video.bringUp());
        const QString notice = video.manager->notice();
        if (told && start == 0) {
            QVERIFY2(notice.contains(QDir::toNativeSeparators(file)) && notice.contains(QStringLiteral("was cut off")), qPrintable(notice));
            QVERIFY2(notice.contains(QStringLiteral("ffmpeg -i \"%1\" -c copy").arg(QDir::toNativeSeparators(file))), qPrintable(notice));
            // Dismissed by the operator, and not told again at the next start.
            video.manager->dismissNotice();
            QVERIFY(video.manager->notice().isEmpty());
        } else {
            QVERIFY2(notice.isEmpty(), qPrintable(notice));
        }
    }
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    QFile::remove(file);
}

void VideoManagerTest::failedRecordingToldAsOnDisk_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("kept");

    const QStringList recording{"source 5600", "started STATUS_OK", "record flight", "recorded yes"};
    QTest::newRow("frames written: the file is named")
        << recording + QStringList{"firstFrame", "fileBytes 4096", "writeFailed", "recorded no"} << "What was recorded is in"
        << true;
    QTest::newRow("empty file: removed, nothing recorded")
        << recording + QStringList{"firstFrame", "fileBytes 0", "writeFailed", "recorded no"} << "nothing was recorded" << false;
    QTest::newRow("no frame reached the file: removed, nothing recorded")
        << recording + QStringList{"fileBytes 4096", "writeFailed", "recorded no"} << "nothing was recorded" << false;
    QTest::newRow("a header and no frame: removed, nothing recorded")
        << recording + QStringList{"firstFrame", "fileBytes 700", "writeFailed", "recorded no"} << "nothing was recorded" << false;
    QTest::newRow("told once the receiver has closed the file")
        << recording + QStringList{"firstFrame", "writeFailed", "fileBytes 4096", "recorded no"} << "What was recorded is in"
        << true;
    QTest::newRow("could not start") << QStringList{"source 5600", "started STATUS_OK", "record flight", "startFailed"}
                                     << "Video recording could not start." << false;
}

// A recording that fails is told as what it left: a file with pictures is named, an empty one
// (or one no frame reached) is removed, with its subtitles, and never called saved. It is told in
// the notice, which asks nothing: no dialog.
void VideoManagerTest::failedRecordingToldAsOnDisk()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    QFETCH(bool, kept);

    const QDir videoDir(_saveDir.filePath(QStringLiteral("Video")));
    QVERIFY(videoDir.mkpath(QStringLiteral(".")));
    const QString file = videoDir.filePath(QStringLiteral("flight.mp4"));
    const QString subtitles = videoDir.filePath(QStringLiteral("flight.ass"));
    QFile::remove(file);
    QFile::remove(subtitles);
    AppMessageRecorder messages;
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    runSteps(video, clock, steps);

    QTRY_VERIFY2(video.manager->notice().contains(message), qPrintable(video.manager->notice()));
    QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join('\n')));
    QCOMPARE(video.manager->notice().contains(QDir::toNativeSeparators(file)), kept);
    QCOMPARE(QFileInfo::exists(file), kept);
    QCOMPARE(QFileInfo::exists(subtitles), kept && steps.contains(QStringLiteral("firstFrame")));
    QVERIFY(!video.manager->recording());
}

void VideoManagerTest::cameraStreamSources_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("receiverUri");

    QTest::newRow("bare port, H.265") << 1 << "5600" << 2 << "udp265://0.0.0.0:5600";
    QTest::newRow("bare port, H.264") << 1 << "5600" << 0 << "udp://0.0.0.0:5600";
    QTest::newRow("udp URI keeps the camera's text") << 1 << "udp://10.0.0.2:5600?ttl=2" << 0 << "udp://10.0.0.2:5600?ttl=2";
    QTest::newRow("rtsp") << 0 << "rtsp://10.0.0.2:8554/live" << 0 << "rtsp://10.0.0.2:8554/live";
    QTest::newRow("tcp bare port is passed over") << 2 << "5600" << 0 << "udp://0.0.0.0:5700";
    QTest::newRow("mpegts bare port") << 3 << "5600" << 0 << "mpegts://0.0.0.0:5600";
}

void VideoManagerTest::cameraStreamSources()
{
    QFETCH(int, type);
    QFETCH(QString, uri);
    QFETCH(int, encoding);
    QFETCH(QString, receiverUri);

    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5700)));
    video.flush();

    OBKVideoStreamInfo info;
    info.set(type, uri, encoding, 0, 60.0, QSize(1280, 720));
    video.main()->setVideoStreamInfo(&info);
    video.flush();
    QCOMPARE(video.main()->uri(), receiverUri);
    QCOMPARE(video.manager->autoStreamConfigured(), receiverUri != QLatin1String("udp://0.0.0.0:5700"));
    QCOMPARE(video.manager->aspectRatio(), 1280.0 / 720.0);
}

void VideoManagerTest::cameraStreamPlaysWithStreamDisabled()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5700)));
    videoSettings()->streamEnabled()->setRawValue(false);
    video.flush();
    QVERIFY(!video.manager->hasVideo());
    QVERIFY(video.main()->calls.isEmpty());

    OBKVideoStreamInfo info;
    info.set(1, QStringLiteral("5600"), 0, 0, 60.0, QSize());
    video.main()->setVideoStreamInfo(&info);
    video.flush();
    QVERIFY(video.manager->hasVideo());
    QCOMPARE(video.main()->calls, QStringList{QStringLiteral("start udp://0.0.0.0:5600")});

    // Without the camera stream the disabled manual source does not play.
    video.main()->setVideoStreamInfo(nullptr);
    video.flush();
    QVERIFY(!video.manager->hasVideo());
}

void VideoManagerTest::geometry()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    videoSettings()->aspectRatio()->setRawValue(1.5);
    QCOMPARE(video.manager->aspectRatio(), 1.5);
    QCOMPARE(video.manager->hfov(), 1.0);
    QCOMPARE(video.manager->thermalAspectRatio(), 1.0);

    OBKVideoStreamInfo main;
    main.set(0, QStringLiteral("rtsp://10.0.0.2/live"), 0, 0, 70.0, QSize(1920, 1080));
    OBKVideoStreamInfo thermal;
    thermal.set(1, QStringLiteral("5601"), 0, OBKVideoStreamInfo::ThermalFlag, 32.0, QSize(640, 512));
    video.main()->setVideoStreamInfo(&main);
    video.thermal()->setVideoStreamInfo(&thermal);
    video.flush();
    QCOMPARE(video.manager->aspectRatio(), 1920.0 / 1080.0);
    QCOMPARE(video.manager->hfov(), 70.0);
    QCOMPARE(video.manager->thermalAspectRatio(), 640.0 / 512.0);
    QCOMPARE(video.manager->thermalHfov(), 32.0);

    // The decoded size wins over what the camera announced.
    QSignalSpy aspect(video.manager.get(), &VideoManager::aspectRatioChanged);
    emit video.main()->videoSizeChanged(QSize(1280, 720));
    video.flush();
    QCOMPARE(aspect.count(), 1);
    QCOMPARE(video.manager->videoSize(), QSize(1280, 720));
    QCOMPARE(video.manager->aspectRatio(), 1280.0 / 720.0);
    videoSettings()->aspectRatio()->setRawValue(1.777777);
}

void VideoManagerTest::manyChangesOneRecomputation()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    const quint64 before = video.manager->sourceGeneration();
    QSignalSpy uriChanges(video.main(), &VideoReceiver::uriChanged);

    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    videoSettings()->rtspUrl()->setRawValue(QStringLiteral("rtsp://10.0.0.9/live"));
    videoSettings()->streamEnabled()->setRawValue(false);
    videoSettings()->streamEnabled()->setRawValue(true);
    video.flush();
    QCOMPARE(uriChanges.count(), 1);
    QCOMPARE(video.manager->sourceGeneration(), before + 1);
}

// A thermal view that was never loaded: its receiver goes, the main one plays on its own.
void VideoManagerTest::missingVideoItemDropsItsReceiver()
{
    LogLineRecorder log;
    VideoManagerFixture video;
    video.window.contentItem()->findChild<QQuickItem *>(QStringLiteral("thermalVideo"))->setObjectName(QStringLiteral("other"));
    video.create();
    video.manager->init(&video.window);
    video.releaseBackend();
    QTRY_COMPARE_WITH_TIMEOUT(video.manager->initState(), VideoManager::VideoInitState::VideoReadyAwaitingQml, 30000);
    video.qmlReady();
    video.flush();
    QCOMPARE(video.manager->receivers().size(), 1);
    QCOMPARE(video.manager->receivers().first()->name(), QStringLiteral("videoContent"));
    QVERIFY2(log.contains(QStringLiteral("stream widget not found")), qPrintable(log.lines().join('\n')));
    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    video.flush();
    QCOMPARE(video.main()->calls, QStringList{QStringLiteral("start udp://0.0.0.0:5600")});
    QVERIFY(!video.manager->hasThermal());
}

// A new jitter latency only takes effect in a new pipeline; reconnecting is read as the stream goes.
void VideoManagerTest::receiverSettingsRestartOrNot()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    video.flush();
    const bool reconnect = !video.main()->autoReconnect();
    quint64 generation = video.manager->sourceGeneration();
    videoSettings()->rtspAutoReconnect()->setRawValue(reconnect);
    video.flush();
    QCOMPARE(video.main()->autoReconnect(), reconnect);
    QCOMPARE(video.thermal()->autoReconnect(), reconnect);
    QCOMPARE(video.manager->sourceGeneration(), generation);

    const int latency = video.main()->rtpJitterLatencyMs() + 17;
    videoSettings()->rtpJitterLatencyMs()->setRawValue(latency);
    video.flush();
    QCOMPARE(video.main()->rtpJitterLatencyMs(), latency);
    QCOMPARE(video.manager->sourceGeneration(), generation + 1);
}

void VideoManagerTest::overrideHidesPasswordAndKeepsOldSourceOnBadScheme()
{
    LogLineRecorder log;
    AppMessageRecorder messages;
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    video.flush();

    const QUrl tower(QStringLiteral("rtsp://pilot:s3cretPass@10.1.1.1:8554/tower?vt=abc123"));
    video.manager->activateSarvoVideoOverride(tower, QStringLiteral("  Tower 7  "));
    video.flush();
    QCOMPARE(video.main()->uri(), tower.toString());
    QVERIFY(video.manager->videoSourceOverridden());
    QCOMPARE(video.manager->videoSourceOverrideDescription(), QStringLiteral("Sarvo terminal: Tower 7"));
    QVERIFY(!video.manager->hasThermal());

    video.manager->activateSarvoVideoOverride(QUrl(QStringLiteral("ftp://10.1.1.1/tower")), QStringLiteral("Bad"));
    video.flush();
    QCOMPARE(video.main()->uri(), tower.toString());
    QVERIFY(log.contains(QStringLiteral("activateSarvoVideoOverride: ignoring invalid or unsupported source")));

    video.manager->clearSarvoVideoOverride();
    video.flush();
    QCOMPARE(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5600"));
    QVERIFY(!video.manager->videoSourceOverridden());

    QVERIFY(log.contains(QStringLiteral("New Video URI")));
    for (const QString &line : log.lines()) {
        QVERIFY2(!line.contains(QLatin1String("s3cretPass")) && !line.contains(QLatin1String("abc123")), qPrintable(line));
    }
}

// The remote-operations layer lies below the video manager: the hooks the application installs
// at start-up bring a tower's address to the application's manager, and never make one.
void VideoManagerTest::towerVideoReachesApplicationsManager()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    video.flush();
    // The application's manager of an earlier case steps aside: the fixture's stands in for it.
    QCoreApplication *app = QCoreApplication::instance();
    const QList<VideoManager *> others = app->findChildren<VideoManager *>(QString(), Qt::FindDirectChildrenOnly);
    for (VideoManager *other : others) {
        other->setParent(nullptr);
    }
    const QUrl tower(QStringLiteral("rtsp://127.0.0.1:8554/T1?vt=tok"));
    SarvoVideoHooks::activate(tower, QStringLiteral("Tower 7"));
    video.flush();
    QVERIFY(!video.manager->videoSourceOverridden());
    QVERIFY(!app->findChild<VideoManager *>(QString(), Qt::FindDirectChildrenOnly));

    video.manager->setParent(app);
    SarvoVideoHooks::activate(tower, QStringLiteral("Tower 7"));
    video.flush();
    QCOMPARE(video.main()->uri(), tower.toString());
    QCOMPARE(video.manager->videoSourceOverrideDescription(), QStringLiteral("Sarvo terminal: Tower 7"));
    SarvoVideoHooks::clear();
    video.flush();
    QVERIFY(!video.manager->videoSourceOverridden());
    QCOMPARE(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5600"));
    video.manager->setParent(nullptr);
    for (VideoManager *other : others) {
        other->setParent(app);
    }
}

void VideoManagerTest::whepOverrideSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("receiverUri");
    QTest::newRow("http") << "http://m.example.com/cam/whep" << "whep://m.example.com/cam/whep";
    QTest::newRow("https") << "https://m.example.com/cam/whep" << "wheps://m.example.com/cam/whep";
}

void VideoManagerTest::whepOverrideSchemes()
{
    QFETCH(QString, url);
    QFETCH(QString, receiverUri);
    if (!videoSettings()->webrtcAvailable()) {
        QSKIP("this GStreamer has no WHEP source");
    }
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    video.manager->activateSarvoVideoOverride(QUrl(url), QString());
    video.flush();
    QCOMPARE(video.main()->uri(), receiverUri);
    QCOMPARE(video.manager->videoSourceOverrideDescription(), QStringLiteral("Sarvo stream"));
}

void VideoManagerTest::connectedLinksTakePriorityAndStay()
{
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5700)));
    OBKVideoStreamInfo info;
    info.set(1, QStringLiteral("5800"), 0, 0, 60.0, QSize());
    video.main()->setVideoStreamInfo(&info);
    video.flush();
    QCOMPARE(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5800"));

    LinkManager *links = LinkManager::instance();
    auto addLink = [links](const QString &name, int videoPort) {
        auto *config = new UDPConfiguration(name);
        config->setLocalPort(0);
        config->setVideoSource(udpSource(videoPort));
        const SharedLinkConfigurationPtr shared = links->addConfiguration(config);
        return links->createConnectedLink(shared) ? shared : SharedLinkConfigurationPtr();
    };
    const SharedLinkConfigurationPtr first = addLink(QStringLiteral("Video link A"), 5900);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5900"), 30000);
    QCOMPARE(video.manager->videoSourceOverrideDescription(), QStringLiteral("Link: Video link A"));

    const SharedLinkConfigurationPtr second = addLink(QStringLiteral("Video link B"), 5901);
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->link() && second->link()->isConnected(), 30000);
    video.flush();
    QCOMPARE(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5900"));

    links->disconnectLinkConfiguration(first.get());
    QTRY_COMPARE_WITH_TIMEOUT(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5901"), 30000);
    links->disconnectLinkConfiguration(second.get());
    QTRY_COMPARE_WITH_TIMEOUT(video.main()->uri(), QStringLiteral("udp://0.0.0.0:5800"), 30000);
    links->removeConfiguration(first.get());
    links->removeConfiguration(second.get());
}

void VideoManagerTest::recordingNames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mainSuffix");
    QTest::addColumn<QString>("thermalSuffix");
    QTest::newRow("mp4, named") << 2 << "flight" << "flight.mp4 2" << "flight.thermalVideo.mp4 2";
    QTest::newRow("mov, timestamp") << 1 << "" << ".mov 1" << ".thermalVideo.mov 1";
    QTest::newRow("mkv, named") << 0 << "flight" << "flight.mkv 0" << "flight.thermalVideo.mkv 0";
}

void VideoManagerTest::recordingNames()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QString, mainSuffix);
    QFETCH(QString, thermalSuffix);

    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Video")));
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QVERIFY(videoSettings()->applyManualSource(udpSource(5600)));
    OBKVideoStreamInfo thermal;
    thermal.set(1, QStringLiteral("5601"), 0, OBKVideoStreamInfo::ThermalFlag, 30.0, QSize(640, 512));
    video.thermal()->setVideoStreamInfo(&thermal);
    video.flush();
    QVERIFY(video.manager->hasThermal());
    emit video.main()->onStartComplete(VideoReceiver::STATUS_OK);
    emit video.thermal()->onStartComplete(VideoReceiver::STATUS_OK);
    video.flush();

    videoSettings()->recordingFormat()->setRawValue(format);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh."));
    video.manager->startRecording(name);
    const QString prefix = QStringLiteral("record ") + _saveDir.path() + QStringLiteral("/Video/");
    const QString mainCall = video.main()->calls.last();
    const QString thermalCall = video.thermal()->calls.last();
    QVERIFY2(mainCall.startsWith(prefix) && mainCall.endsWith(mainSuffix), qPrintable(mainCall));
    QVERIFY2(thermalCall.startsWith(prefix) && thermalCall.endsWith(thermalSuffix), qPrintable(thermalCall));
    if (name.isEmpty()) {
        QVERIFY2(mainCall.mid(prefix.size()).startsWith(stamp), qPrintable(mainCall));
        QCOMPARE(thermalCall.mid(prefix.size(), 19), mainCall.mid(prefix.size(), 19));
    }

    video.manager->stopRecording();
    QCOMPARE(video.main()->calls.last(), QStringLiteral("stopRecording"));
    QCOMPARE(video.thermal()->calls.last(), QStringLiteral("stopRecording"));
}

void VideoManagerTest::storageLimit_data()
{
    QTest::addColumn<QList<int>>("sizesMiB");
    QTest::addColumn<int>("removed");
    QTest::newRow("exactly at the limit loses the oldest") << QList<int>{25, 25, 25, 25} << 1;
    QTest::newRow("99 MiB stays") << QList<int>{33, 33, 33} << 0;
    QTest::newRow("far over the limit loses oldest until below") << QList<int>{60, 60, 30, 10} << 2;
}

void VideoManagerTest::storageLimit()
{
    QFETCH(QList<int>, sizesMiB);
    QFETCH(int, removed);

    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    QDir videoDir(saveDir.path());
    QVERIFY(videoDir.mkpath(QStringLiteral("Video")));
    QVERIFY(videoDir.cd(QStringLiteral("Video")));
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.path());

    // Sparse files: the sizes count, the disk does not fill. The first is the oldest.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    const QStringList extensions{QStringLiteral("mkv"), QStringLiteral("mov"), QStringLiteral("mp4")};
    QStringList names;
    for (int index = 0; index < sizesMiB.size(); ++index) {
        const QString name = QStringLiteral("rec%1.%2").arg(index).arg(extensions[index % 3]);
        QFile file(videoDir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(sizesMiB[index]) * 1048576));
        QVERIFY(file.setFileTime(base.addSecs(60 * index), QFileDevice::FileModificationTime));
        names.append(name);
    }
    QFile other(videoDir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    QVERIFY(other.resize(qint64(500) * 1048576));
    other.close();

    VideoManagerFixture video;
    video.create();
    videoSettings()->enableStorageLimit()->setRawValue(true);
    videoSettings()->maxVideoSize()->setRawValue(100);
    video.manager->startRecording(QStringLiteral("next"));

    for (int index = 0; index < names.size(); ++index) {
        QCOMPARE(videoDir.exists(names[index]), index >= removed);
    }
    QVERIFY(videoDir.exists(QStringLiteral("notes.txt")));
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir.path());
}

void VideoManagerTest::grabImageWithoutPhotoFolder()
{
    AppMessageRecorder messages;
    VideoManagerFixture video;
    QVERIFY(video.bringUp());
    QSignalSpy imageFile(video.manager.get(), &VideoManager::imageFileChanged);

    SettingsManager::instance()->appSettings()->savePath()->setRawValue(QString());
    video.manager->grabImage();
    QCOMPARE(imageFile.count(), 0);
    QVERIFY(messages.contains(QStringLiteral("Photo save path must be specified")));
    video.manager->startRecording();
    QVERIFY(messages.contains(QStringLiteral("Video save path must be specified in Settings.")));

    SettingsManager::instance()->appSettings()->savePath()->setRawValue(_saveDir.path());
    QVERIFY(QDir(_saveDir.path()).mkpath(QStringLiteral("Photo")));
    video.manager->grabImage();
    QCOMPARE(imageFile.count(), 1);
    const QString path = imageFile.first().first().toString();
    QVERIFY2(path.startsWith(_saveDir.path() + QStringLiteral("/Photo/")) && path.endsWith(QLatin1String(".jpg")),
             qPrintable(path));
    QCOMPARE(video.main()->calls.last(), QStringLiteral("screenshot ") + path);
}

void VideoManagerTest::webrtcDroppedWithoutWhepSource()
{
    VideoManagerFixture video;
    video.whepSupported = false;
    QVERIFY(video.bringUp());
    QVERIFY(!videoSettings()->webrtcAvailable());
    QVERIFY(!videoSettings()->videoSource()->enumStrings().contains(QStringLiteral("WebRTC Video Stream")));
    QVERIFY(!videoSettings()->applyManualSource({{QStringLiteral("type"), QStringLiteral("whep")},
                                                 {QStringLiteral("address"), QStringLiteral("https://m.example.com/whep")},
                                                 {QStringLiteral("stunServer"), QString()}}));
    video.manager->activateSarvoVideoOverride(QUrl(QStringLiteral("https://m.example.com/whep")), QString());
    video.flush();
    QVERIFY(!video.manager->videoSourceOverridden());
}

OBK_REGISTER_TEST(VideoManagerTest);
#include "VideoManagerTest.moc"
