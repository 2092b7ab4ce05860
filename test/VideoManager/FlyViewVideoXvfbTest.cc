#include "Vehicle/PeerVehicleFixture.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/XvfbRun.h"

#include "API/OBKCorePlugin.h"
#include "Camera/MavlinkCameraControlInterface.h"
#include "Camera/OBKCameraManager.h"
#include "FactSystem/Fact.h"
#include "GStreamer/CpuBurners.h"
#include "GStreamer/FakeGstElements.h"
#include "GStreamer/GstSenderPeer.h"
#include "GStreamer/RecordingProbe.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/SettingsTestHelpers.h"
#include "Settings/VideoSettings.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"
#include "VideoManager/VideoManager.h"
#include "VideoManager/VideoReceiver/GStreamer/GstVideoReceiver.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <gst/gst.h>

#include <memory>

// The Fly view's video in the program's main window on a real X server, from a real sender over
// UDP, with the scripted vehicle: a recording started with the record button outlives a stream that
// stalls (the lost stream is shown over its last picture, the operator is told, the recording goes
// on in a new file when the stream comes back); "disable video when disarmed", set on the video
// settings page, holds the vehicle's camera stream until the vehicle is armed.
class FlyViewVideoXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void lostStreamShownWhileRecordingGoesOn();
    void recordButtonStopsWhileVideoLost();
    void decoderBehindKeepsOneRecording();
    void failedRecordingToldAsOnDisk();
    void rtspPicturesReturnWithTheServer();
    void cameraStreamHeldWhileDisarmed();

private:
    // The scripted vehicle (with `peerConfig`), active, and the main window on it with the video
    // manager bound to it; the operator's messages are kept and shown in the window's dialog.
    bool showView(const QJsonObject &peerConfig);
    // Clicks the item once it is shown and a frame has been drawn with it.
    bool clickShown(const QString &name);
    // The peer arms or disarms, and the vehicle has heard it.
    bool setArmed(bool armed);
    // The main window shows the sender's UDP stream (a second without frames counts as lost);
    // recordings go to `savePath`'s Video folder. Fails the case when no picture comes.
    void showUdpVideo(const GstSenderPeer &sender, const QString &savePath);
    static constexpr const char *envFlag = "OBK_FLY_VIEW_VIDEO_ON_DISPLAY";
    static constexpr int kStreamMs = 60000;

    QQuickItem *find(const QString &name) const { return XvfbRun::find(_window->contentItem(), name); }
    bool shown(const QString &name) const
    {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void screenshot(const QString &name) const
    {
        _window->grabWindow().save(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/fly-view-video-%1.png").arg(name));
    }
    // One second more on the program's clock (the watchdog's and the retries'), and what it started.
    void tick();
    // Starts recording with the camera panel's button; fails the case unless it records.
    void clickRecord();
    // Ticks until the stream counts as lost.
    void tickUntilLost();
    // Every file in `dir` is whole: it starts at a key frame, holds pictures only, each later than
    // the one before, and tells a player its length.
    static void checkWhole(const QDir &dir);

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQmlApplicationEngine> _engine;
    std::unique_ptr<QQuickWindow> _window;
    OBKAppMessages::Presenter _previousPresenter;
    QStringList _messages;
};

void FlyViewVideoXvfbTest::initTestCase()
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

void FlyViewVideoXvfbTest::cleanup()
{
    if (_previousPresenter) {
        OBKAppMessages::setPresenter(std::exchange(_previousPresenter, nullptr));
    }
    _window.reset();
    _engine.reset();
    OBKTest::setActiveVehicleNow(nullptr);
    _fixture.reset();
}

void FlyViewVideoXvfbTest::tick()
{
    // A heartbeat for each second, or the vehicle's link would count as lost on this clock too.
    _fixture->peer().command({{"do", "disarm"}});
    QVERIFY(_fixture->flushFromPeer());
    _fixture->clock().advance(1000);
    QCoreApplication::processEvents();
}

void FlyViewVideoXvfbTest::clickRecord()
{
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cameraRecordButton")) && find(QStringLiteral("cameraRecordButton"))->isEnabled(),
                             kStreamMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(VideoManager::instance()->recording(), kStreamMs);
}

void FlyViewVideoXvfbTest::tickUntilLost()
{
    VideoManager *manager = VideoManager::instance();
    for (int second = 0; second < 30 && !manager->videoLost(); ++second) {
        tick();
    }
    QVERIFY(manager->videoLost());
}

void FlyViewVideoXvfbTest::checkWhole(const QDir &dir)
{
    const QStringList files = dir.entryList({QStringLiteral("*.mp4")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files) {
        const QString path = dir.filePath(file);
        const Probe probe = probeFile(path);
        const double length = discoveredSeconds(path);
        const QString found = QStringLiteral("%1: %2 frames, %3 without a picture, times rising: %4, last at %5 s, %6 s told")
                                  .arg(file)
                                  .arg(probe.frames)
                                  .arg(probe.emptySamples)
                                  .arg(probe.timesRise)
                                  .arg(probe.lastPts)
                                  .arg(length);
        QVERIFY2(probe.frames >= 30 && probe.firstIsKey, qPrintable(found));
        QVERIFY2(probe.emptySamples == 0 && probe.timesRise, qPrintable(found));
        QVERIFY2(qAbs(length - probe.lastPts) < 0.5, qPrintable(found));
    }
}

bool FlyViewVideoXvfbTest::showView(const QJsonObject &peerConfig)
{
    // The manager is there before the vehicle, as in the program: its camera follows the recording.
    VideoManager *manager = VideoManager::instance();
    _fixture = std::make_unique<PeerVehicleFixture>();
    QString error;
    if (!manager || !_fixture->start(peerConfig, &error)) {
        qWarning() << error;
        return false;
    }
    OBKTest::setActiveVehicleNow(_fixture->vehicle());
    _window.reset(XvfbRun::createMainWindow(_engine));
    if (!_window) {
        return false;
    }
    _previousPresenter = OBKAppMessages::setPresenter(
        [this, window = _window.get()](OBKAppMessages::Kind, const QString &message, const QString &title) {
            _messages.append(message);
            QMetaObject::invokeMethod(window, "_showMessageDialog", Q_ARG(QVariant, title), Q_ARG(QVariant, message));
        });
    _window->resize(1024, 768);
    if (!QTest::qWaitForWindowExposed(_window.get(), OBKTest::peerStartMs)) {
        return false;
    }
    // What the application does once its window is up.
    manager->init(_window.get());
    return true;
}

bool FlyViewVideoXvfbTest::clickShown(const QString &name)
{
    if (!QTest::qWaitFor([&] { return shown(name); }, kStreamMs) || !OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs)) {
        screenshot(QStringLiteral("not-shown-") + name);
        return false;
    }
    // An entry of the settings list is brought into the list's view first.
    QQuickItem *item = find(name);
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    if (list && list->isAncestorOf(item)) {
        const qreal top = item->mapToItem(list, QPointF(0, 0)).y();
        if (top < 0 || top + item->height() > list->height()) {
            list->setProperty("contentY", qMax<qreal>(0, list->property("contentY").toReal() + top - list->height() / 2));
            if (!OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs)) {
                return false;
            }
        }
    }
    XvfbRun::click(item);
    return true;
}

void FlyViewVideoXvfbTest::showUdpVideo(const GstSenderPeer &sender, const QString &savePath)
{
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(savePath);
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(QStringLiteral("UDP h.264 Video Stream"));
    video->udpUrl()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(sender.port()));
    video->streamEnabled()->setRawValue(true);
    video->rtspTimeout()->setRawValue(1);
    video->recordingFormat()->setRawValue(int(VideoReceiver::FILE_FORMAT_MP4));
    video->disableWhenDisarmed()->setRawValue(false);
    QVERIFY(showView({{"type", int(MAV_TYPE_QUADROTOR)}}));
    QTRY_VERIFY_WITH_TIMEOUT(VideoManager::instance()->decoding(), kStreamMs);
}

bool FlyViewVideoXvfbTest::setArmed(bool armed)
{
    _fixture->peer().command({{"do", armed ? "arm" : "disarm"}});
    return _fixture->flushFromPeer() && _fixture->vehicle()->armed() == armed;
}

// At load (busy processes on every core), with the video large: the record button starts a
// recording; the sender stops, and the lost stream is shown over its last picture and told in the
// notice beside the controls (no dialog); the sender comes back, the notice says where recording
// goes on, and the two files are whole.
void FlyViewVideoXvfbTest::lostStreamShownWhileRecordingGoesOn()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    CpuBurners burners;
    QVERIFY(burners.running());
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    showUdpVideo(sender, saveDir.path());
    if (QTest::currentTestFailed()) {
        return;
    }
    VideoManager *manager = VideoManager::instance();
    // The waiting notice goes with the first picture.
    QTRY_VERIFY(!shown(QStringLiteral("noVideoOverlay")));
    // The video large, the map small, as an operator watching the video has it.
    QTRY_VERIFY(shown(QStringLiteral("pipSwapArea")));
    XvfbRun::click(find(QStringLiteral("pipSwapArea")));
    QTRY_COMPARE(find(QStringLiteral("flyViewVideoHolder"))->width(), find(QStringLiteral("mainView_fly"))->width());
    QVERIFY(!shown(QStringLiteral("videoLostOverlay")));

    clickRecord();
    if (QTest::currentTestFailed()) {
        return;
    }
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
    tickUntilLost();
    QTRY_VERIFY(shown(QStringLiteral("videoLostOverlay")));
    QVERIFY(shown(QStringLiteral("videoLostTitle")));
    QVERIFY(shown(QStringLiteral("videoLostRecording")));
    // One notice at a time: lost, not waiting.
    QVERIFY(!shown(QStringLiteral("noVideoOverlay")));
    QCOMPARE(find(QStringLiteral("videoLostTitle"))->property("text").toString(), QStringLiteral("Video lost"));
    // The recording stands: the button still shows it, and the notice tells why the file ended.
    QVERIFY(manager->recording());
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    QTRY_VERIFY(shown(QStringLiteral("videoNotice")));
    const QString lostNotice = find(QStringLiteral("videoNoticeText"))->property("text").toString();
    QVERIFY2(lostNotice.startsWith(QStringLiteral("Video lost while recording")), qPrintable(lostNotice));
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("lost-notice"));

    // Back: the retry a second later finds the stream, the overlay goes and the recording goes on.
    QVERIFY2(sender.restart(&error), qPrintable(error));
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(!manager->videoLost() && manager->decoding(), kStreamMs);
    QTRY_VERIFY(!shown(QStringLiteral("videoLostOverlay")));
    QTRY_VERIFY_WITH_TIMEOUT(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size() == 2, kStreamMs);
    QVERIFY(manager->recording());
    // The one notice, updated.
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("videoNoticeText"))->property("text").toString().startsWith(QStringLiteral("The video is back")),
                             kStreamMs);
    const quint64 framesAtResume = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtResume + 60, kStreamMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("back"));

    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager->recording(), kStreamMs);
    QTRY_COMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);
    QTRY_VERIFY(!shown(QStringLiteral("videoNotice")));
    QCOMPARE(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 2);
    checkWhole(videoDir);
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    manager->stopVideo();
}

// The stream is lost while recording and the lost-video notice is up: the record button, right
// there, stops the recording, and the notice about it goes with it.
void FlyViewVideoXvfbTest::recordButtonStopsWhileVideoLost()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    showUdpVideo(sender, saveDir.path());
    if (QTest::currentTestFailed()) {
        return;
    }
    VideoManager *manager = VideoManager::instance();
    clickRecord();
    if (QTest::currentTestFailed()) {
        return;
    }
    auto *receiver = qobject_cast<GstVideoReceiver *>(manager->receivers().value(0));
    QVERIFY(receiver);
    const quint64 framesAtStart = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtStart + 60, kStreamMs);

    sender.stop();
    tickUntilLost();
    QTRY_VERIFY(shown(QStringLiteral("videoNotice")));
    QVERIFY(manager->recording());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("stop-while-lost"));
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager->recording(), kStreamMs);
    QTRY_VERIFY(!shown(QStringLiteral("videoNotice")));
    // The sender back: nothing records again.
    QVERIFY2(sender.restart(&error), qPrintable(error));
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(!manager->videoLost() && manager->decoding(), kStreamMs);
    QVERIFY(!manager->recording());
    QCOMPARE(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1);
    checkWhole(videoDir);
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    manager->stopVideo();
}

// Every core is busy and the decoder falls seconds behind while the sender goes on (held back on
// every frame, as a starved machine holds it): the program's clock runs on past the decoder's
// time-out, yet the stream is not taken for lost, and the recording stays in its one file.
void FlyViewVideoXvfbTest::decoderBehindKeepsOneRecording()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    // Registered before the program brings GStreamer up (a second initialisation changes nothing).
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    QVERIFY(FakeGstElements::registerSlowH264Decoder(0, GST_RANK_PRIMARY + 100));
    const auto rankBack = qScopeGuard([] { FakeGstElements::registerSlowH264Decoder(0, GST_RANK_NONE); });
    CpuBurners burners;
    QVERIFY(burners.running());
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    showUdpVideo(sender, saveDir.path());
    if (QTest::currentTestFailed()) {
        return;
    }
    VideoManager *manager = VideoManager::instance();
    clickRecord();
    if (QTest::currentTestFailed()) {
        return;
    }
    auto *receiver = qobject_cast<GstVideoReceiver *>(manager->receivers().value(0));
    QVERIFY(receiver);
    const quint64 framesAtStart = receiver->sourceFrames();
    QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > framesAtStart + 60, kStreamMs);

    // The decoder's hold: the slow decoder's delay element in the running pipeline.
    GstObject *pipeline = gst_object_get_parent(GST_OBJECT(manager->videoSinks().first()));
    QVERIFY(pipeline);
    GstElement *delay = nullptr;
    GstIterator *it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!delay && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        if (factory && qstrcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "identity") == 0) {
            delay = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    gst_object_unref(pipeline);
    QVERIFY(delay);
    const auto delayOff = qScopeGuard([delay] {
        g_object_set(delay, "sleep-time", 0u, nullptr);
        gst_object_unref(delay);
    });
    // Five seconds a picture while the program's clock runs eight seconds on (the time-out is one),
    // each of them with frames from the source.
    LogLineRecorder log;
    g_object_set(delay, "sleep-time", 5000000u, nullptr);
    for (int second = 0; second < 8; ++second) {
        const quint64 frames = receiver->sourceFrames();
        QTRY_VERIFY_WITH_TIMEOUT(receiver->sourceFrames() > frames + 3, kStreamMs);
        tick();
    }
    // The decoder was behind, and said so.
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Video decoder falls behind")), kStreamMs);
    QVERIFY(manager->recording());
    QVERIFY(!manager->videoLost());
    QVERIFY(!shown(QStringLiteral("videoLostOverlay")));
    // The picture stands still for it, so the operator is told why, without a dialog.
    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("videoNotice")), kStreamMs);
    QVERIFY2(manager->notice().contains(QStringLiteral("decoding falls behind")), qPrintable(manager->notice()));
    QCOMPARE(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("decoder-behind"));

    g_object_set(delay, "sleep-time", 0u, nullptr);
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(!manager->recording(), kStreamMs);
    QCOMPARE(videoDir.entryList({QStringLiteral("*.mp4")}, QDir::Files).size(), 1);
    checkWhole(videoDir);
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    manager->stopVideo();
}

// The muxer refuses the recording from its first frame, as it refuses a frame it cannot place:
// the operator, who started the recording with the record button, is told in the notice that
// nothing was recorded, with no dialog in front of the controls: the record button takes the
// next try at once. No empty file is left in the Video folder, and the picture goes on.
void FlyViewVideoXvfbTest::failedRecordingToldAsOnDisk()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    QTemporaryDir saveDir;
    QVERIFY(QDir(saveDir.path()).mkpath(QStringLiteral("Video")));
    const QDir videoDir(saveDir.filePath(QStringLiteral("Video")));
    showUdpVideo(sender, saveDir.path());
    if (QTest::currentTestFailed()) {
        return;
    }
    VideoManager *manager = VideoManager::instance();

    // Every frame reaches the muxer without its times, as a muxer that refuses the stream sees it.
    QVERIFY(!manager->videoSinks().isEmpty());
    GstObject *pipeline = gst_object_get_parent(GST_OBJECT(manager->videoSinks().first()));
    QVERIFY(pipeline);
    static const auto stripTimes = +[](GstPad *, GstPadProbeInfo *info, gpointer) {
        GstBuffer *untimed = gst_buffer_copy(gst_pad_probe_info_get_buffer(info));
        gst_buffer_unref(gst_pad_probe_info_get_buffer(info));
        GST_BUFFER_PTS(untimed) = GST_CLOCK_TIME_NONE;
        GST_BUFFER_DTS(untimed) = GST_CLOCK_TIME_NONE;
        GST_PAD_PROBE_INFO_DATA(info) = untimed;
        return GST_PAD_PROBE_OK;
    };
    static const auto onMuxerPad = +[](GstElement *, GstPad *pad, gpointer) {
        if (GST_PAD_DIRECTION(pad) == GST_PAD_SINK) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stripTimes, nullptr, nullptr);
        }
    };
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(+[](GstBin *, GstBin *, GstElement *element, gpointer) {
                         GstElementFactory *factory = gst_element_get_factory(element);
                         if (!factory || qstrcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "mp4mux") != 0) {
                             return;
                         }
                         // Its input pads may be there already, or come later.
                         g_signal_connect(element, "pad-added", G_CALLBACK(onMuxerPad), nullptr);
                         GST_OBJECT_LOCK(element);
                         GList *pads = g_list_copy_deep(
                             element->sinkpads, +[](gconstpointer pad, gpointer) -> gpointer { return gst_object_ref(const_cast<gpointer>(pad)); },
                             nullptr);
                         GST_OBJECT_UNLOCK(element);
                         for (GList *pad = pads; pad; pad = pad->next) {
                             onMuxerPad(element, GST_PAD(pad->data), nullptr);
                         }
                         g_list_free_full(pads, gst_object_unref);
                     }),
                     nullptr);
    gst_object_unref(pipeline);

    QTRY_VERIFY_WITH_TIMEOUT(shown(QStringLiteral("cameraRecordButton")) && find(QStringLiteral("cameraRecordButton"))->isEnabled(),
                             kStreamMs);
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(manager->notice().contains(QStringLiteral("nothing was recorded")), kStreamMs);
    QVERIFY(!manager->recording());
    QVERIFY2(videoDir.entryList({QStringLiteral("*.mp4"), QStringLiteral("*.ass")}, QDir::Files).isEmpty(),
             qPrintable(videoDir.entryList(QDir::Files).join(QLatin1Char(' '))));
    QVERIFY(shown(QStringLiteral("videoNotice")));
    QCOMPARE(find(QStringLiteral("videoNoticeText"))->property("text").toString(), manager->notice());
    QVERIFY(!XvfbRun::findVisible(_window->contentItem(), QStringLiteral("popupDialog_acceptButton")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("recording-failed"));
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    // The record button takes the next try while the notice stands; it fails the same way.
    QSignalSpy recordingChanged(manager, &VideoManager::recordingChanged);
    XvfbRun::click(find(QStringLiteral("cameraRecordButton")));
    QTRY_VERIFY_WITH_TIMEOUT(recordingChanged.size() >= 2 && recordingChanged.first().first().toBool()
                                 && !recordingChanged.last().first().toBool(),
                             kStreamMs);
    QVERIFY(clickShown(QStringLiteral("videoNoticeDismiss")));
    QTRY_VERIFY(manager->notice().isEmpty());
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    // The picture went on all along.
    QVERIFY(manager->decoding());
    QVERIFY(!shown(QStringLiteral("videoLostOverlay")));
    manager->stopVideo();
}

// An RTSP server goes away and comes back while its retries have backed off to 4 s: the picture,
// dimmed under "Video lost" meanwhile, is back one second later on the program's clock, when the
// look between two tries finds the server, not at the next try.
void FlyViewVideoXvfbTest::rtspPicturesReturnWithTheServer()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtsp"), &error), qPrintable(error));
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    video->videoSource()->setRawValue(video->rtspVideoSource());
    video->rtspUrl()->setRawValue(QStringLiteral("rtsp://127.0.0.1:%1/live").arg(sender.port()));
    video->streamEnabled()->setRawValue(true);
    video->rtspTimeout()->setRawValue(1);
    video->rtspAutoReconnect()->setRawValue(true);
    video->disableWhenDisarmed()->setRawValue(false);
    // The retries are told at info level.
    QLoggingCategory::setFilterRules(QStringLiteral("Video.VideoRetrySchedule.info=true"));
    LogLineRecorder log;
    QVERIFY(showView({{"type", int(MAV_TYPE_QUADROTOR)}}));
    VideoManager *manager = VideoManager::instance();
    QTRY_VERIFY_WITH_TIMEOUT(manager->decoding(), kStreamMs);
    QTRY_VERIFY(!shown(QStringLiteral("noVideoOverlay")));
    QTRY_VERIFY(shown(QStringLiteral("pipSwapArea")));
    XvfbRun::click(find(QStringLiteral("pipSwapArea")));
    QTRY_COMPARE(find(QStringLiteral("flyViewVideoHolder"))->width(), find(QStringLiteral("mainView_fly"))->width());

    sender.stop();
    for (int second = 0; second < 30 && !manager->videoLost(); ++second) {
        tick();
    }
    QVERIFY(manager->videoLost());
    QTRY_VERIFY(shown(QStringLiteral("videoLostOverlay")));
    // Two tries fail, 1 and 2 s after the one before; the third waits 4 s.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("reconnect #%1 in").arg(attempt)), kStreamMs);
        for (int second = 0; second < VideoReceiver::reconnectDelaySecs(attempt - 1); ++second) {
            tick();
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("reconnect #3 in 4 s")), kStreamMs);
    QVERIFY(shown(QStringLiteral("videoLostOverlay")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("rtsp-lost"));

    QVERIFY2(sender.restart(&error), qPrintable(error));
    tick();
    QTRY_VERIFY_WITH_TIMEOUT(manager->decoding() && !manager->videoLost(), kStreamMs);
    QTRY_VERIFY(!shown(QStringLiteral("videoLostOverlay")));
    QVERIFY(log.contains(QStringLiteral("source is back")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("rtsp-back"));
    QVERIFY2(_messages.isEmpty(), qPrintable(_messages.join('\n')));
    manager->stopVideo();
}

void FlyViewVideoXvfbTest::cameraStreamHeldWhileDisarmed()
{
    if (!XvfbRun::onDisplay(envFlag)) {
        XvfbRun::runCurrentCaseOnDisplay(envFlag, "FlyViewVideoXvfbTest", XvfbRun::Drawing::Quick, XvfbRun::Child::Fresh);
        return;
    }
    GstSenderPeer sender;
    QString error;
    QVERIFY2(sender.start(QStringLiteral("rtp-h264"), &error), qPrintable(error));
    VideoSettings *video = SettingsManager::instance()->videoSettings();
    QVERIFY(video->applyManualSource({}) || video->manualSource().isEmpty());
    video->streamEnabled()->setRawValue(true);
    video->disableWhenDisarmed()->setRawValue(false);
    // A camera (component 100) that announces its stream when the test says so.
    const QJsonObject camera{{"heartbeatMs", 0}, {"information", QJsonObject{{"model_name", "Cam1"}, {"flags", 256}}}};
    QVERIFY(showView({{"type", int(MAV_TYPE_QUADROTOR)}, {"camera", camera}}));
    VideoManager *manager = VideoManager::instance();
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"compid", 100},
                              {"fields", QJsonObject{{"type", 30}, {"autopilot", 8}, {"mavlink_version", 3}}}});
    QVERIFY(_fixture->flushFromPeer() && _fixture->flushToPeer() && _fixture->flushFromPeer());
    QTRY_VERIFY(_fixture->vehicle()->cameraManager()->currentCameraInstance()
                && _fixture->vehicle()->cameraManager()->currentCameraInstance()->compID() == 100);
    const QString uri = QStringLiteral("udp://127.0.0.1:%1").arg(sender.port());
    _fixture->peer().command({{"do", "send"},
                              {"name", "VIDEO_STREAM_INFORMATION"},
                              {"compid", 100},
                              {"fields", QJsonObject{{"stream_id", 1}, {"count", 1}, {"type", 1}, {"flags", 0}, {"framerate", 30},
                                                     {"resolution_h", 320}, {"resolution_v", 240}, {"hfov", 60},
                                                     {"name", "main"}, {"uri", uri}, {"encoding", 1}}}});
    QVERIFY(_fixture->flushFromPeer());
    QTRY_VERIFY_WITH_TIMEOUT(manager->autoStreamConfigured() && manager->decoding(), kStreamMs);
    QTRY_VERIFY(shown(QStringLiteral("flyViewVideoHolder")));

    // The operator turns the option on in the video settings.
    QVERIFY(clickShown(QStringLiteral("viewSelectButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_settings")));
    QVERIFY(clickShown(QStringLiteral("settingsButton_Video")));
    QVERIFY(clickShown(QStringLiteral("settingsSection_Video_1")));
    QVERIFY(clickShown(QStringLiteral("settingsCheckBox_disableWhenDisarmed")));
    QTRY_VERIFY(video->disableWhenDisarmed()->rawValue().toBool());
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("disarmed-option"));

    // Disarmed: the camera's stream is held, and the Fly view shows no video.
    QVERIFY(clickShown(QStringLiteral("toolDrawerLogoButton")));
    QVERIFY(clickShown(QStringLiteral("selectView_fly")));
    QTRY_VERIFY(!manager->hasVideo());
    QTRY_VERIFY(!manager->decoding());
    QTRY_VERIFY(!shown(QStringLiteral("flyViewVideoHolder")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("held-while-disarmed"));

    // Armed: it plays again; disarmed once more, it is held again.
    QVERIFY(setArmed(true));
    QTRY_VERIFY_WITH_TIMEOUT(manager->decoding(), kStreamMs);
    QTRY_VERIFY(shown(QStringLiteral("flyViewVideoHolder")));
    QVERIFY(OBKTest::waitForFrameSwap(_window.get(), OBKTest::peerStartMs));
    screenshot(QStringLiteral("armed"));
    QVERIFY(setArmed(false));
    QTRY_VERIFY(!manager->hasVideo());
    QTRY_VERIFY(!shown(QStringLiteral("flyViewVideoHolder")));
    // The operator's own switch for the manual source was never touched.
    QVERIFY(video->streamEnabled()->rawValue().toBool());
    QVERIFY(_messages.isEmpty());
}

OBK_REGISTER_TEST(FlyViewVideoXvfbTest);
#include "FlyViewVideoXvfbTest.moc"
