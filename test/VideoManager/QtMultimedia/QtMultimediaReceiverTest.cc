#include "VideoManager/VideoReceiver/QtMultimedia/QtMultimediaReceiver.h"
#include "VideoManager/VideoReceiver/QtMultimedia/UVCReceiver.h"

#include "common/OBKTestMain.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The Qt Multimedia receiver's answers without a stream, and the local camera list.
class QtMultimediaReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutStream_data();
    void answersWithoutStream();
    void localCameraList();
};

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

void QtMultimediaReceiverTest::localCameraList()
{
    // A video4linux class of our own: a camera with two nodes, a second device that shares its
    // description, and a node without a name.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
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

    UVCReceiver::setVideo4LinuxRoot(root.path());
    QCOMPARE(UVCReceiver::getDeviceNameList(), (QStringList{"Test Camera", "Other Cam", "Test Camera"}));
    QVERIFY(UVCReceiver::enabled());
    QVERIFY(UVCReceiver::deviceExists(QStringLiteral("Test Camera")));
    QVERIFY(!UVCReceiver::deviceExists(QStringLiteral("test camera")));
    QVERIFY(!UVCReceiver::deviceExists(QStringLiteral("Test Camera ")));

    UVCReceiver::setVideo4LinuxRoot(dir.filePath(QStringLiteral("missing")));
    QVERIFY(!UVCReceiver::enabled());
    QVERIFY(UVCReceiver::getDeviceNameList().isEmpty());
    UVCReceiver::setVideo4LinuxRoot(QStringLiteral("/sys/class/video4linux"));
}

OBK_REGISTER_TEST(QtMultimediaReceiverTest);
#include "QtMultimediaReceiverTest.moc"
