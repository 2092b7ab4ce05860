#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"

#include "FactSystem/Fact.h"
#include "GStreamer/RecordingProbe.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "TestCameraProvider.h"
#include "VideoManagerFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QCameraFormat>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gst/gst.h>

#include <algorithm>
#include <memory>

// Local cameras: the video4linux list, Qt Multimedia's device by exact description, the frames
// of a camera and the manager's choice of a local camera as the source.
class UVCReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deviceList();
    void findCameraDeviceMatchesExactly_data();
    void findCameraDeviceMatchesExactly();
    void testCameraDeliversFrames();
    void localCameraViewShowsFrames();
    void recordsTestCamera_data();
    void recordsTestCamera();
    void managerShowsLocalCamera();
    void createdByType();
    void adjustAspectRatio_data();
    void adjustAspectRatio();

private:
    // A video4linux class of our own: "Test Camera" with two nodes, a second device of the same
    // description, another camera, and a node without a name.
    void buildVideo4Linux();
    QTemporaryDir _root;
};

void UVCReceiverTest::initTestCase()
{
    SettingsManager::instance()->init();
    QVERIFY(gst_init_check(nullptr, nullptr, nullptr));
    // Qt 6.4 picks the encoder for a recording by rank: here H.265, VP9 and AV1 are slower than
    // real time on a busy machine and the OMX H.264 one refuses its input. Out of the way before
    // Qt Multimedia looks, for this process only, it takes a software H.264 encoder.
    for (const char *slow : {"x265enc", "vp9enc", "av1enc", "avenc_h264_omx"}) {
        if (GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), slow)) {
            gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
            gst_object_unref(feature);
        }
    }
    QVERIFY(TestCameraProvider::registerProvider());
    buildVideo4Linux();
    UVCReceiver::setVideo4LinuxRoot(_root.path());
    VideoSettings::setVideoSide({.localCameras = [] { return UVCReceiver::getDeviceNameList(); },
                                 .autoStreamConfigured = {},
                                 .streamConfigured = {},
                                 .redact = {}});
}

void UVCReceiverTest::cleanupTestCase()
{
    UVCReceiver::setVideo4LinuxRoot(QStringLiteral("/sys/class/video4linux"));
    VideoSettings::setVideoSide({});
}

void UVCReceiverTest::buildVideo4Linux()
{
    QVERIFY(_root.isValid());
    QDir dir(_root.path());
    const auto node = [&dir](const QString &name, const QString &device, const QByteArray &description) {
        QVERIFY(dir.mkpath(name));
        QVERIFY(dir.mkpath(QStringLiteral("devices/") + device));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("devices/") + device), dir.filePath(name + QStringLiteral("/device"))));
        if (!description.isEmpty()) {
            QFile file(dir.filePath(name + QStringLiteral("/name")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(description + '\n');
        }
    };
    node(QStringLiteral("video0"), QStringLiteral("usb1"), "Test Camera");
    node(QStringLiteral("video1"), QStringLiteral("usb1"), "Test Camera");
    node(QStringLiteral("video2"), QStringLiteral("usb2"), "Other Cam");
    node(QStringLiteral("video10"), QStringLiteral("usb3"), "Test Camera");
    node(QStringLiteral("video3"), QStringLiteral("usb4"), QByteArray());
}

void UVCReceiverTest::deviceList()
{
    // First node per device, in node-number order (video10 after video3).
    QCOMPARE(UVCReceiver::getDeviceNameList(), (QStringList{"Test Camera", "Other Cam", "Test Camera"}));
    QVERIFY(UVCReceiver::enabled());
    QVERIFY(UVCReceiver::deviceExists(QStringLiteral("Test Camera")));
    QVERIFY(!UVCReceiver::deviceExists(QStringLiteral("test camera")));
    QVERIFY(!UVCReceiver::deviceExists(QStringLiteral("Test Camera ")));

    UVCReceiver::setVideo4LinuxRoot(_root.filePath(QStringLiteral("missing")));
    QVERIFY(!UVCReceiver::enabled());
    QVERIFY(UVCReceiver::getDeviceNameList().isEmpty());
    UVCReceiver::setVideo4LinuxRoot(_root.path());
}

void UVCReceiverTest::findCameraDeviceMatchesExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << "Test Camera" << true;
    QTest::newRow("other case") << "test camera" << false;
    QTest::newRow("trailing space") << "Test Camera " << false;
    QTest::newRow("absent") << "No Such Camera" << false;
}

void UVCReceiverTest::findCameraDeviceMatchesExactly()
{
    QFETCH(QString, name);
    QFETCH(bool, found);
    const QCameraDevice device = UVCReceiver::findCameraDevice(name);
    QCOMPARE(!device.isNull(), found);
    if (found) {
        QCOMPARE(device.description(), name);
    }
}

void UVCReceiverTest::testCameraDeliversFrames()
{
    using namespace TestCameraProvider;
    const QCameraDevice device = UVCReceiver::findCameraDevice(QStringLiteral("Test Camera"));
    QVERIFY(!device.isNull());
    QMediaCaptureSession session;
    QVideoSink sink;
    QCamera camera;
    // The sink before the camera, as the local camera view does: Qt 6.4 readies a new sink on its
    // own before it joins the output, and joining an output already running (the camera's) may
    // leave it paused for good; the output runs only once the camera is set.
    session.setVideoSink(&sink);
    session.setCamera(&camera);
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    // Qt 6.4 starts the source before the rest of its pipeline: its frames wait until all of it
    // runs. The camera keeps the device's own format (see recordsTestCamera).
    const FrameHold hold;
    camera.setCameraDevice(device);
    camera.start();
    QTRY_VERIFY2_WITH_TIMEOUT(unstartedElements().empty(), unstartedElements().c_str(), OBKTest::peerStartMs);
    releaseFrames();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, OBKTest::peerStartMs);
    const QSize size = frames.last().first().value<QVideoFrame>().size();
    const QList<QCameraFormat> formats = device.videoFormats();
    const auto offered = [&size](const QCameraFormat &f) { return f.resolution() == size; };
    QVERIFY2(std::any_of(formats.cbegin(), formats.cend(), offered),
             qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    camera.stop();
}

void UVCReceiverTest::localCameraViewShowsFrames()
{
    // The Fly view's own local camera item: its session must get the output before the camera,
    // or now and then the picture stays on its first frame for good (see testCameraDeliversFrames).
    using namespace TestCameraProvider;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qml"));
    QQmlComponent component(&engine);
    component.setData("import Orbisk.FlyView\nFlightDisplayViewUVC { cameraDescription: \"Test Camera\" }", QUrl());
    // The view before the hold, which then goes first: a case that fails while the frames are held
    // lets them go before the view's pipeline shuts down (that waits for the camera's thread).
    std::unique_ptr<QObject> view;
    const FrameHold hold;
    view.reset(component.create());
    QVERIFY2(view, qPrintable(component.errorString()));
    auto *output = view->findChild<QObject *>(QStringLiteral("uvcVideo"));
    QVERIFY(output);
    auto *sink = output->property("videoSink").value<QVideoSink *>();
    QVERIFY(sink);
    QSignalSpy frames(sink, &QVideoSink::videoFrameChanged);
    QTRY_VERIFY2_WITH_TIMEOUT(unstartedElements().empty(), unstartedElements().c_str(), OBKTest::peerStartMs);
    releaseFrames();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, OBKTest::peerStartMs);
    QVERIFY(frames.last().first().value<QVideoFrame>().isValid());
}

void UVCReceiverTest::recordsTestCamera_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("mp4") << int(VideoReceiver::FILE_FORMAT_MP4) << "mp4";
    // Qt 6.4 writes this one as "flight.mov.qt".
    QTest::newRow("mov") << int(VideoReceiver::FILE_FORMAT_MOV) << "mov";
}

void UVCReceiverTest::recordsTestCamera()
{
    QFETCH(int, format);
    QFETCH(QString, suffix);
    using namespace TestCameraProvider;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("flight.") + suffix);
    // The receiver's own capture session records its camera; the camera is started here, as the
    // local-camera display would. It keeps the device's own format: a format set afterwards makes
    // Qt 6.4 swap elements under a running source, which may refuse the frame it is sending.
    UVCReceiver receiver;
    auto *camera = receiver.findChild<QCamera *>();
    QVERIFY(camera);
    const QCameraDevice device = UVCReceiver::findCameraDevice(QStringLiteral("Test Camera"));
    QVERIFY(!device.isNull());
    // Qt starts the source before the rest of its pipeline: its frames wait until all of it runs.
    const FrameHold hold;
    camera->setCameraDevice(device);
    camera->start();
    QTRY_VERIFY2_WITH_TIMEOUT(unstartedElements().empty(), unstartedElements().c_str(), OBKTest::peerStartMs);
    releaseFrames();
    QTRY_VERIFY_WITH_TIMEOUT(framesSent() >= 3, OBKTest::peerStartMs);

    // Qt links the encoder before it starts it: no frame may pass while the recording begins.
    QSignalSpy answered(&receiver, &VideoReceiver::onStartRecordingComplete);
    QSignalSpy started(&receiver, &VideoReceiver::recordingStarted);
    QSignalSpy changed(&receiver, &VideoReceiver::recordingChanged);
    holdFrames();
    QTRY_VERIFY_WITH_TIMEOUT(framesHeld(), OBKTest::peerStartMs);
    receiver.startRecording(file, VideoReceiver::FILE_FORMAT(format));
    releaseFrames();
    QCOMPARE(answered.count(), 1);
    QCOMPARE(answered.first().first().value<VideoReceiver::STATUS>(), VideoReceiver::STATUS_OK);
    QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, OBKTest::peerStartMs);
    QCOMPARE(started.first().first().toString(), file);
    QVERIFY(receiver.recording());

    // The file of the reported name exists while it records, and grows.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, OBKTest::peerStartMs);
    const qint64 early = QFileInfo(file).size();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > early, OBKTest::peerStartMs);

    receiver.stopRecording();
    QTRY_VERIFY_WITH_TIMEOUT(!receiver.recording(), OBKTest::peerStartMs);
    QCOMPARE(changed.last().first().toBool(), false);
    QCOMPARE(receiver.videoFile(), file);
    camera->stop();

    // One file, of the name reported, that an independent reader plays.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    const Probe probe = probeFile(file);
    QCOMPARE(probe.codec, QStringLiteral("h264"));
    QVERIFY2(probe.frames >= 2, qPrintable(QString::number(probe.frames)));
    QVERIFY(probe.firstIsKey);
}

void UVCReceiverTest::managerShowsLocalCamera()
{
    VideoSettings *settings = SettingsManager::instance()->videoSettings();
    settings->streamEnabled()->setRawValue(true);
    VideoManagerFixture video;
    video.localCameras = UVCReceiver::getDeviceNameList();
    QVERIFY(video.bringUp());

    QVERIFY(settings->applyManualSource({{QStringLiteral("type"), QStringLiteral("uvc")},
                                         {QStringLiteral("address"), QStringLiteral("Test Camera")},
                                         {QStringLiteral("stunServer"), QString()}}));
    video.flush();
    QVERIFY(video.manager->isUvc());
    QVERIFY(!video.manager->isStreamSource());
    QCOMPARE(video.manager->uvcVideoSourceID(), QStringLiteral("Test Camera"));
    // A local camera is shown by the QML item, not played by a receiver.
    QVERIFY(video.main()->uri().isEmpty());
    QVERIFY(video.main()->calls.isEmpty());

    // Only a camera of exactly that name is taken.
    QVERIFY(!settings->applyManualSource({{QStringLiteral("type"), QStringLiteral("uvc")},
                                          {QStringLiteral("address"), QStringLiteral("test camera")},
                                          {QStringLiteral("stunServer"), QString()}}));
    settings->streamEnabled()->setRawValue(false);
    video.flush();
    QVERIFY(!video.manager->isUvc());
    QVERIFY(video.manager->uvcVideoSourceID().isEmpty());
    settings->streamEnabled()->setRawValue(true);
}

void UVCReceiverTest::createdByType()
{
    // The receiver factory may make it from its meta-object alone.
    std::unique_ptr<QObject> made(UVCReceiver::staticMetaObject.newInstance(Q_ARG(QObject *, nullptr)));
    QVERIFY(qobject_cast<QtMultimediaReceiver *>(made.get()));
    QCOMPARE(made->metaObject(), &UVCReceiver::staticMetaObject);
}

void UVCReceiverTest::adjustAspectRatio_data()
{
    QTest::addColumn<bool>("withOutput");
    QTest::addColumn<QSize>("format");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("height");

    QTest::newRow("1280x720 into 640") << true << QSize(1280, 720) << 640.0 << 360.0;
    QTest::newRow("640x480 into 500") << true << QSize(640, 480) << 500.0 << 375.0;
    QTest::newRow("no width yet") << true << QSize(1280, 720) << 0.0 << 123.0;
    QTest::newRow("no camera format") << true << QSize() << 640.0 << 123.0;
    QTest::newRow("no output item") << false << QSize(1280, 720) << 640.0 << 123.0;
}

void UVCReceiverTest::adjustAspectRatio()
{
    QFETCH(bool, withOutput);
    QFETCH(QSize, format);
    QFETCH(qreal, width);
    QFETCH(qreal, height);

    UVCReceiver receiver;
    auto *camera = receiver.findChild<QCamera *>();
    QVERIFY(camera);
    if (format.isValid()) {
        const QCameraDevice device = UVCReceiver::findCameraDevice(QStringLiteral("Test Camera"));
        camera->setCameraDevice(device);
        const QList<QCameraFormat> formats = device.videoFormats();
        const auto match = std::find_if(formats.cbegin(), formats.cend(),
                                        [&format](const QCameraFormat &f) { return f.resolution() == format; });
        QVERIFY(match != formats.cend());
        camera->setCameraFormat(*match);
    }
    QQuickItem item;
    item.setSize(QSizeF(width, 123.0));
    if (withOutput) {
        receiver.setVideoOutput(&item);
    }
    QVERIFY(QMetaObject::invokeMethod(&receiver, "adjustAspectRatio"));
    QCOMPARE(item.width(), width);
    QCOMPARE(item.height(), height);
}

OBK_REGISTER_TEST(UVCReceiverTest);
#include "UVCReceiverTest.moc"
