#include "CameraPeer.h"
#include "FakeVideoManager.h"

#include "Camera/CameraHooks.h"
#include "Camera/CameraMetaData.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/SimulatedCameraControl.h"
#include "FactSystem/Fact.h"
#include "Settings/FlyViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/Vehicle.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryFile>
#include <QtTest/QTest>

// The simulated camera of a vehicle without a MAVLink camera, and the built-in camera table.
class SimulatedCameraTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void photoTriggersTheAutopilot();
    void recordClockFollowsTheVideoManager();
    void sensorTable_data();
    void sensorTable();

private:
    SimulatedCameraControl *start(bool hasVideo, bool showSimpleCamera);

    FakeVideoManager _video;
    std::unique_ptr<CameraPeer> _peer;
};

void SimulatedCameraTest::init()
{
    CameraHooks::setVideoManagerSource([this]() -> QObject * { return &_video; });
    _peer = std::make_unique<CameraPeer>();
}

void SimulatedCameraTest::cleanup()
{
    _peer.reset();
    CameraHooks::setVideoManagerSource(nullptr);
    _video.recording = false;
}

SimulatedCameraControl *SimulatedCameraTest::start(bool hasVideo, bool showSimpleCamera)
{
    _video.hasVideo = hasVideo;
    SettingsManager::instance()->init();
    SettingsManager::instance()->flyViewSettings()->showSimpleCameraControl()->setRawValue(showSimpleCamera);
    QString error;
    if (!_peer->start({}, &error)) {
        qWarning() << error;
        return nullptr;
    }
    return _peer->manager()->simulatedCamera();
}

void SimulatedCameraTest::photoTriggersTheAutopilot()
{
    SimulatedCameraControl *camera = start(false, true);
    QVERIFY(camera);
    QCOMPARE(_peer->manager()->currentCameraInstance(), camera);
    QCOMPARE(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_PHOTO);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateDisabled);

    QVERIFY(camera->takePhoto());
    QVERIFY(_peer->settle());
    const QList<QJsonObject> triggers = _peer->commands(1, 203);
    QCOMPARE(triggers.size(), 1);
    QCOMPARE(triggers.first().value("param5").toDouble(), 1.0);
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    QVERIFY(!camera->takePhoto());
    _peer->fixture().clock().advance(499);
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    _peer->fixture().clock().advance(1);
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateIdle);
}

void SimulatedCameraTest::recordClockFollowsTheVideoManager()
{
    SimulatedCameraControl *camera = start(true, false);
    QVERIFY(camera);
    QCOMPARE(camera->cameraMode(), MavlinkCameraControlInterface::CAM_MODE_VIDEO);
    QVERIFY(!camera->hasModes());
    QVERIFY(camera->startVideoRecording());
    QVERIFY(_video.recording);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    _peer->fixture().clock().advance(3725 * 1000);
    QCOMPARE(camera->recordTimeStr(), QStringLiteral("01:02:05"));

    // The recording ends elsewhere: the clock stops with it.
    _video.setRecording(false);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);
    _peer->fixture().clock().advance(2000);
    QCOMPARE(camera->recordTime(), 0u);
    QCOMPARE(camera->recordTimeStr(), QStringLiteral("00:00:00"));
    QVERIFY(!camera->stopVideoRecording());
}

void SimulatedCameraTest::sensorTable_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("warning");

    const QJsonObject row{{"canonicalName", "A"}, {"brand", "B"},          {"model", "C"},
                          {"sensorWidth", 1},     {"sensorHeight", 1},     {"imageWidth", 10},
                          {"imageHeight", 10},    {"focalLength", 5},      {"landscape", true},
                          {"fixedOrientation", false}, {"minTriggerInterval", 0}, {"deprecatedTranslatedName", ""}};
    QJsonObject second = row;
    second.insert("canonicalName", "D");
    QJsonObject lens = second;
    lens.insert("lens", "wide");
    const auto table = [](int version, const QJsonArray &rows) {
        return QJsonDocument(QJsonObject{{"fileType", "CameraMetaData"}, {"version", version}, {"cameraMetaData", rows}})
            .toJson();
    };
    QTest::newRow("built in") << QByteArray() << QStringList() << QString();
    QTest::newRow("version 2") << table(2, {row}) << QStringList() << "Internal Error:";
    QTest::newRow("unknown key stops") << table(1, {row, lens, second}) << QStringList{"A"} << "lens";
    QTest::newRow("non-object stops") << table(1, {row, 7, second}) << QStringList{"A"}
                                      << "Entry in CameraMetaData array is not object";
}

void SimulatedCameraTest::sensorTable()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QString, warning);

    LogLineRecorder log(QStringLiteral("Camera."));
    QList<CameraMetaData *> rows;
    if (file.isEmpty()) {
        rows = CameraMetaData::parseCameraMetaData();
        QCOMPARE(rows.size(), 35);
        QCOMPARE(rows.first()->canonicalName, QStringLiteral("Canon S100 PowerShot"));
        QCOMPARE(rows.last()->canonicalName, QStringLiteral("Workswell Wiris Security Visual Camera"));
        QCOMPARE(rows.last()->model, QStringLiteral("Wiris Security"));
        QVERIFY(rows.last()->deprecatedTranslatedName.isEmpty());
    } else {
        QTemporaryFile json;
        QVERIFY(json.open() && json.write(file) == file.size());
        json.close();
        rows = CameraMetaData::parseCameraMetaData(json.fileName());
        QStringList read;
        for (const CameraMetaData *row : std::as_const(rows)) {
            read.append(row->canonicalName);
        }
        QCOMPARE(read, names);
        QVERIFY(log.contains(warning));
    }
    qDeleteAll(rows);
}

OBK_REGISTER_TEST(SimulatedCameraTest);
#include "SimulatedCameraTest.moc"
