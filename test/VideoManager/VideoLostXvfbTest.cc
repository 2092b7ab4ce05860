#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKCameraManager.h"
#include "FactSystem/Fact.h"
#include "GStreamer/GstSenderPeer.h"
#include "GStreamer/RecordingProbe.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/VideoManager.h"
#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The Fly view in the program's main window on a real X server, its video from a real sender
// over UDP and the scripted vehicle's camera controls: a recording started with the record
// button outlives a stream that stalls; the lost stream is shown over its last picture and the
// operator is told, and the recording goes on in a new file when the stream comes back.
class VideoLostXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void lostStreamShownWhileRecordingGoesOn();

private:
    static constexpr const char *envFlag = "OBK_VIDEO_LOST_ON_DISPLAY";
    static constexpr int kStreamMs = 60000;

    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void screenshot(const QString &name) const
    {
        _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/video-lost-%1.png").arg(name));
    }
    // One second more on the program's clock (the watchdog's and the retries'), and what it started.
    void tick();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    OBKAppMessages::Presenter _previousPresenter;
    QStringList _messages;
};

void VideoLostXvfbTest::initTestCase()
{
    if (XvfbRun::onDisplay(envFlag)) {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QGuiApplication::setQuitOnLastWindowClosed(false);
        SettingsTestHelpers::useIniSettingsFile();
        SettingsManager::instance()->init();
        SettingsManager::instance()->appSettings()->firstRunPromptIdsMarkIdAsShown(OBKCorePlugin::initialSetupPromptId());
        QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
        return;
    }
    XvfbRun::requireXvfb();
}

void VideoLostXvfbTest::cleanup()
{
    if (_previousPresenter) {
        OBKAppMessages::setPresenter(std::exchange(_previousPresenter, nullptr));
    }
    _window.reset();
    _engine.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _fixture.reset();
}

void VideoLostXvfbTest::tick()
{
    // A heartbeat for each second, or the vehicle's link would count as lost on this clock too.
    _fixture->peer().command({{"do", "disarm"}});
    QVERIFY(_fixture->flushFromPeer());
    _fixture->clock().advance(1000);
    QCoreApplication::processEvents();
}

void VideoLostXvfbTest::lostStreamShownWhileRecordingGoesOn()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "VideoLostXvfbTest");
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(saveDir.path());
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    video->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(sender.port()));
    video->streamEnabled()->setRawValue(true);
    video->rtspTimeout()->setRawValue(1);
    video->recordingFormat()->setRawValue(int(VideoReceiver::FILE_FORMAT_MP4));
    // The manager is there before the vehicle, as in the program: its camera follows the recording.
    VideoManager *manager = VideoManager::instance();
    QVERIFY(manager);

    _fixture = std::make_unique<PeerVehicleFixture>();
    QVERIFY2(_fixture->start({{"type", int(MAV_TYPE_QUADROTOR)}}, &error), qPrintable(error));
    OBKTest::setActiveVehicleNow(_fixture->vehicle());
    _window.reset(XvfbRun::createMainWindow(_engine));
    QVERIFY(_window);
    _previousPresenter = OBKAppMessages::setPresenter(
        [this, window = _window.get()](OBKAppMessages::Kind, const QString &message, const QString &title) {
            _messages.append(message);
            QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
        });
    _window->resize(1024, 768);
    QVERIFY(QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs));
    manager->init(_window.get());
    QTRY_VERIFY_WITH_TIMEOUT(manager->decoding(), kStreamMs);
    // The video large, the map small, as an operator watching the video has it.
    QTRY_VERIFY(shown(QStringLiteral("pipSwapArea")));
    XvfbRun::click(find(QStringLiteral("pipSwapArea")));
    QTRY_COMPARE(find(QStringLiteral("flyViewVideoHolder"))->width(), find(QStringLiteral("mainView_fly"))->width());
    QVERIFY(!shown(QStringLiteral("videoLostOverlay")));

    // Recording from the camera panel's button.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cameraRecordButton")) && find(QStringLiteral("cameraRecordButton"))->isEnabled(),
                             kStreamMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(manager->recording(), kStreamMs);
    QTRY_VERIFY_WITH_TIMEOUT(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size() == 1, kStreamMs);
    MavlinkCameraControlInterface *camera = _fixture->vehicle()->cameraManager()->currentCameraInstance();
    QVERIFY(camera);
    QTRY_COMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    auto *receiver = qobject_cast<GstVideoReceiver *>(manager->receivers().value(0));
    QVERIFY(receiver);
    // Two seconds of pictures in the first file.
    const quint64 framesAtStart = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtStart + 60, kStreamMs);

    // The sender stops: a second later on the watchdog's clock the stream counts as lost.
    sender.stop();
    for (int second = 0; second < 30 && !manager->videoLost(); ++second) {
        tick();
    }
    QVERIFY(manager->videoLost());
    QTRY_VERIFY(shown(QStringLiteral("videoLostOverlay")));
    QVERIFY(shown(QStringLiteral("videoLostTitle")));
    QVERIFY(shown(QStringLiteral("videoLostRecording")));
    QCOMPARE(find(QStringLiteral("videoLostTitle"))->property("text").toString(), QStringLiteral("Video lost"));
    // The recording stands: the button still shows it, and the operator was told why the file ended.
    QVERIFY(manager->recording());
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    QTRY_COMPARE(_messages.size(), 1);
    QVERIFY2(_messages.first().startsWith(QStringLiteral("Video lost while recording")), qPrintable(_messages.first()));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("message"));
    // The message is read and closed; the notice on the picture stays.
    const auto okButton = [this] { return XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton")); };
    QVERIFY(XvfbRun::clickWhenStill(_window.get(), okButton, OBKTest::peerStartMs));
    QTRY_VERIFY(!okButton());
    QVERIFY(shown(QStringLiteral("videoLostOverlay")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("while-recording"));

    // Back: the retry a second later finds the stream, the overlay goes and the recording goes on.
    QVERIFY2(sender.restart(&error), qPrintable(error));
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(!manager->videoLost() && manager->decoding(), kStreamMs);
    QTRY_VERIFY(!shown(QStringLiteral("videoLostOverlay")));
    QTRY_VERIFY_WITH_TIMEOUT(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size() == 2, kStreamMs);
    QVERIFY(manager->recording());
    const quint64 framesAtResume = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtResume + 60, kStreamMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("back"));

    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager->recording(), kStreamMs);
    QTRY_COMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);
    for (const QString &file : videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files)) {
        const Probe probe = probeFile(videoDir.filePath(file));
        QVERIFY2(probe.frames > 0 && probe.firstIsKey, qPrintable(file));
    }
    QCOMPARE(_messages.size(), 1);
    manager->stopVideo();
}

OBK_REGISTER_TEST(VideoLostXvfbTest);
#include "VideoLostXvfbTest.moc"
