#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"

#include "FactSystem/Fact.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "TestCameraProvider.h"
#include "VideoManagerFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gst/gst.h>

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
    void managerShowsLocalCamera();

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
    QVERIFY(TestCameraProvider::registerProvider());
    buildVideo4Linux();
    UVCReceiver::setVideo4LinuxRoot(_root.path());
    VideoSettings::setVideoSide({.localCameras = [] { return UVCReceiver::getDeviceNameList(); },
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
    const QCameraDevice device = UVCReceiver::findCameraDevice(QStringLiteral("Test Camera"));
    QVERIFY(!device.isNull());
    QCamera camera(device);
    QMediaCaptureSession session;
    QVideoSink sink;
    session.setCamera(&camera);
    session.setVideoSink(&sink);
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    camera.start();
    QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 3, 60000);
    QCOMPARE(frames.last().first().value<QVideoFrame>().size(), QSize(640, 480));
    camera.stop();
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

OBK_REGISTER_TEST(UVCReceiverTest);
#include "UVCReceiverTest.moc"
