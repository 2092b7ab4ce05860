#include "CameraPeer.h"

#include "Camera/OBKCameraManager.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Camera/VehicleCameraControl.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// One MAVLink camera against the scripted camera component: capture commands and their
// results, the status requests with their alternating methods, video streams and tracking.
class VehicleCameraControlPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void timeLapseThenCaptureStatus();
    void silentCameraSettingsGiveUp();
    void refusedCaptureEndsIdle_data();
    void refusedCaptureEndsIdle();
    void missingStreamIsAskedFor();
    void switchingStreams();
    void trackingOff();

private:
    // A camera with these capability flags (and what `extra` adds), listed and past its start-up.
    VehicleCameraControl *startCamera(int flags, const QJsonObject &extra = {});

    std::unique_ptr<CameraPeer> _peer;
};

namespace {

constexpr int kCaptureVideo = 1;
constexpr int kCaptureImage = 2;
constexpr int kHasVideoStream = 256;
constexpr int kTrackingPoint = 512;

QJsonObject stream(int id, int count, const QString &name, int flags = 0)
{
    return {{"stream_id", id}, {"count", count},  {"type", 1},   {"flags", flags},
            {"name", name},    {"uri", QString::number(5600 + id)}, {"resolution_h", 1280}, {"resolution_v", 720}};
}

QList<QList<double>> commandParams(const QList<QJsonObject> &commands)
{
    QList<QList<double>> params;
    for (const QJsonObject &command : commands) {
        params.append({command.value("command").toDouble(), command.value("param1").toDouble(),
                       command.value("param2").toDouble()});
    }
    return params;
}

} // namespace

void VehicleCameraControlPeerTest::init()
{
    QSettings().clear();
    _peer = std::make_unique<CameraPeer>();
}

VehicleCameraControl *VehicleCameraControlPeerTest::startCamera(int flags, const QJsonObject &extra)
{
    QJsonObject config{{"information", QJsonObject{{"vendor_name", "Acme"}, {"model_name", "Cam1"}, {"flags", flags}}},
                       {"settings", QJsonObject{{"mode_id", 0}, {"zoomLevel", 1}, {"focusLevel", 1}}},
                       {"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 0}}},
                       {"storage", QJsonObject{{"storage_id", 1}, {"storage_count", 1}, {"status", 2}}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        config.insert(it.key(), it.value());
    }
    QString error;
    if (!_peer->start(config, &error) || !_peer->discover() || !_peer->step(2500)) {
        qWarning() << "camera did not start" << error;
        return nullptr;
    }
    return _peer->camera();
}

void VehicleCameraControlPeerTest::timeLapseThenCaptureStatus()
{
    VehicleCameraControl *camera = startCamera(kCaptureImage | kCaptureVideo);
    QVERIFY(camera);
    camera->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
    camera->setPhotoLapse(2.5);
    camera->setPhotoLapseCount(10);
    const qsizetype requestsBefore = _peer->commands(100, 512).size();

    QVERIFY(camera->takePhoto());
    QVERIFY(_peer->settle());
    const QList<QJsonObject> starts = _peer->commands(100, 2000);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts.first().value("param2").toDouble(), 2.5);
    QCOMPARE(starts.first().value("param3").toDouble(), 10.0);

    // Accepted: the capture status is asked for 1000 ms later, by message request.
    QVERIFY(_peer->step(900));
    QCOMPARE(_peer->commands(100, 512).size(), requestsBefore);
    QVERIFY(_peer->step(100));
    const QList<QJsonObject> requests = _peer->commands(100, 512);
    QCOMPARE(requests.size(), requestsBefore + 1);
    QCOMPARE(requests.last().value("param1").toDouble(), 262.0);
}

void VehicleCameraControlPeerTest::silentCameraSettingsGiveUp()
{
    LogLineRecorder log(QStringLiteral("Camera."));
    // The camera accepts every request but never sends CAMERA_SETTINGS.
    QString error;
    QVERIFY2(_peer->start({{"information", QJsonObject{{"model_name", "Cam1"}, {"flags", kCaptureImage}}}}, &error),
             qPrintable(error));
    QVERIFY(_peer->discover());
    QVERIFY(_peer->step(12000, 250));
    QList<int> settingsRequests;
    for (const QJsonObject &command : _peer->commands()) {
        const int number = command.value("command").toInt();
        if ((number == 512 && command.value("param1").toInt() == 260) || number == 522) {
            settingsRequests.append(number);
        }
    }
    QCOMPARE(settingsRequests, (QList<int>{512, 522, 512, 522, 512, 522}));
    QVERIFY(log.contains(QStringLiteral("Giving up requesting camera settings after")));
}

void VehicleCameraControlPeerTest::refusedCaptureEndsIdle_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("denied") << 2;
    QTest::newRow("unsupported") << 3;
    QTest::newRow("cancelled") << 6;
}

void VehicleCameraControlPeerTest::refusedCaptureEndsIdle()
{
    QFETCH(int, result);
    VehicleCameraControl *camera = startCamera(kCaptureImage, {{"acks", QJsonObject{{"2000", result}}}});
    QVERIFY(camera);
    QVERIFY(camera->takePhoto());
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    QVERIFY(_peer->settle());
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateIdle);
    QVERIFY(camera->takePhoto());
}

void VehicleCameraControlPeerTest::missingStreamIsAskedFor()
{
    // Two streams announced, only the first one ever sent.
    VehicleCameraControl *camera =
        startCamera(kHasVideoStream, {{"streams", QJsonArray{stream(1, 2, QStringLiteral("main"))}}});
    QVERIFY(camera);
    QCOMPARE(camera->streamLabels(), QStringList{QStringLiteral("main")});
    QList<QJsonObject> asked;
    for (const QJsonObject &command : _peer->commands()) {
        if (command.value("command").toInt() == 2504) {
            asked.append(command);
        }
    }
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().value("param1").toDouble(), 2.0);
}

void VehicleCameraControlPeerTest::switchingStreams()
{
    VehicleCameraControl *camera = startCamera(
        kHasVideoStream,
        {{"streams", QJsonArray{stream(1, 3, QStringLiteral("wide")), stream(2, 3, QStringLiteral("ir"), 2),
                                stream(3, 3, QStringLiteral("tele"))}}});
    QVERIFY(camera);
    // The thermal stream is listed but not offered as a choice.
    QCOMPARE(camera->streams()->count(), 3);
    QCOMPARE(camera->streamLabels(), (QStringList{QStringLiteral("wide"), QStringLiteral("tele")}));
    QCOMPARE(camera->thermalStreamInstance()->streamID(), uchar(2));

    QSignalSpy streamChanged(_peer->manager(), &OBKCameraManager::streamChanged);
    const qsizetype before = _peer->commands().size();
    camera->setCurrentStream(1);
    QVERIFY(_peer->settle());
    const QList<QList<double>> sent = commandParams(_peer->commands().mid(before));
    QCOMPARE(sent, (QList<QList<double>>{{2503, 1, 0}, {2502, 3, 0}, {512, 270, 3}}));
    QCOMPARE(camera->currentStreamInstance()->uri(), QStringLiteral("5603"));
    QCOMPARE(streamChanged.count(), 1);

    // Out of range, or the current one: nothing is sent.
    for (const int index : {-1, 1, 2}) {
        camera->setCurrentStream(index);
    }
    QVERIFY(_peer->settle());
    QCOMPARE(_peer->commands().size(), before + 3);
}

void VehicleCameraControlPeerTest::trackingOff()
{
    VehicleCameraControl *camera = startCamera(kCaptureImage | kTrackingPoint);
    QVERIFY(camera);
    camera->setTrackingEnabled(true);
    camera->startTrackingPoint(QPointF(0.5, 0.5), 0.02);
    QVERIFY(_peer->settle());
    const qsizetype before = _peer->commands().size();
    camera->setTrackingEnabled(false);
    QVERIFY(_peer->settle());
    const QList<QList<double>> sent = commandParams(_peer->commands().mid(before));
    QCOMPARE(sent, (QList<QList<double>>{{2010, 0, 0}, {511, 275, -1}}));
}

OBK_REGISTER_TEST(VehicleCameraControlPeerTest);
#include "VehicleCameraControlPeerTest.moc"
