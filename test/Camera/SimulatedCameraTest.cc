/*
 * Tests the camera that the manager simulates when the vehicle has no MAVLink camera, and the
 * parser of the camera table. `init` puts a fake video manager behind the camera hook, and `start`
 * sets whether there is video and whether the simple camera is enabled before it starts the peer.
 * Modes, photo state and video state follow from these two switches. Time comes from the fixture's
 * clock, which the cases advance by hand, so limits are checked to the millisecond. The table
 * cases need no vehicle and call the parser directly.
 */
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
    void capabilitiesFollowVideoAndSetting_data();
    void capabilitiesFollowVideoAndSetting();
    void sensorTable_data();
    void sensorTable();

private:
    SimulatedCameraControl *start(bool hasVideo, bool showSimpleCamera);

    // The hook hands out the address of this member. It is declared before `_peer` and so outlives
    // it.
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
    // The peer goes while the hook still leads to a live video manager; then the hook is cleared,
    // so that no later test gets a pointer into this object.
    _peer.reset();
    CameraHooks::setVideoManagerSource(nullptr);
    // `start` sets `hasVideo` each time but not `recording`, which would otherwise carry over into
    // the next case.
    _video.recording = false;
}

// Both switches are set before the peer starts, so the simulated camera has them from its first
// moment. The empty set-up describes no MAVLink camera. Returns null if the peer does not start.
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
    // Component 1 is the autopilot and 203 MAVLink's camera trigger command (digicam control),
    // where `param5` set to 1 takes the picture.
    const QList<QJsonObject> triggers = _peer->commands(1, 203);
    QCOMPARE(triggers.size(), 1);
    QCOMPARE(triggers.first().value("param5").toDouble(), 1.0);
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    // A second photo is refused while the first is under way; that state lasts 500 ms, and the two
    // advances of 499 and 1 ms meet its end exactly.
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
    // 3725 s are 1 h (3600), 2 min (120) and 5 s, so each field of the text has its own value.
    _peer->fixture().clock().advance(3725 * 1000);
    QCOMPARE(camera->recordTimeStr(), QStringLiteral("01:02:05"));

    // The recording ends elsewhere: the state is idle (the panel then shows no time), the clock runs
    // on until the next start, and there is nothing left to stop.
    _video.setRecording(false);
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateIdle);
    _peer->fixture().clock().advance(2000);
    // 3725 s before the recording ended and 2 s after it.
    QCOMPARE(camera->recordTime(), 3727u * 1000u);
    QVERIFY(!camera->stopVideoRecording());
    QVERIFY(camera->startVideoRecording());
    QCOMPARE(camera->recordTime(), 0u);
    _peer->fixture().clock().advance(5000);
    QCOMPARE(camera->recordTimeStr(), QStringLiteral("00:00:05"));
    QVERIFY(camera->stopVideoRecording());
    // Stopping through the camera sets the clock to 0, unlike a recording that ends in the video
    // manager.
    QCOMPARE(camera->recordTime(), 0u);
}

void SimulatedCameraTest::capabilitiesFollowVideoAndSetting_data()
{
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<bool>("showSimpleCamera");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hasModes");
    QTest::addColumn<int>("photoState");
    QTest::addColumn<int>("videoState");
    // A part of the log line expected when a photo is refused; empty in the row where a photo is
    // possible at once.
    QTest::addColumn<QString>("photoRefusal");

    using I = MavlinkCameraControlInterface;
    QTest::newRow("video only") << true << false << int(I::CAM_MODE_VIDEO) << false
                                << int(I::CapturePhotosStateDisabled) << int(I::CaptureVideoStateIdle)
                                << "Camera does not handle image capture";
    // With both switches on the camera starts in video mode, so the photo is refused for the mode
    // and not for a missing ability.
    QTest::newRow("video and photos") << true << true << int(I::CAM_MODE_VIDEO) << true
                                      << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateIdle)
                                      << "Camera not in correct mode: \"CAM_MODE_VIDEO\"";
    QTest::newRow("photos only") << false << true << int(I::CAM_MODE_PHOTO) << false
                                 << int(I::CapturePhotosStateIdle) << int(I::CaptureVideoStateDisabled) << QString();
    QTest::newRow("neither") << false << false << int(I::CAM_MODE_UNDEFINED) << false
                             << int(I::CapturePhotosStateDisabled) << int(I::CaptureVideoStateDisabled)
                             << "Camera does not handle image capture";
}

void SimulatedCameraTest::capabilitiesFollowVideoAndSetting()
{
    QFETCH(bool, hasVideo);
    QFETCH(bool, showSimpleCamera);
    QFETCH(int, mode);
    QFETCH(bool, hasModes);
    QFETCH(int, photoState);
    QFETCH(int, videoState);
    QFETCH(QString, photoRefusal);

    SimulatedCameraControl *camera = start(hasVideo, showSimpleCamera);
    QVERIFY(camera);
    QCOMPARE(int(camera->cameraMode()), mode);
    QCOMPARE(camera->hasModes(), hasModes);
    QCOMPARE(int(camera->capturePhotosState()), photoState);
    QCOMPARE(int(camera->captureVideoState()), videoState);
    QCOMPARE(camera->compID(), 0);
    QVERIFY(!camera->stopTakePhoto());

    // Created after `start`, so lines logged during the start-up cannot satisfy the checks below.
    LogLineRecorder log(QStringLiteral("Camera."));
    if (!photoRefusal.isEmpty()) {
        QVERIFY(!camera->takePhoto());
        QVERIFY2(log.contains(photoRefusal), qPrintable(log.lines().join('\n')));
    }
    if (hasModes) {
        // The simulated camera knows photo and video mode; survey is rejected with a log line and
        // the mode stays as it was.
        camera->setCameraMode(MavlinkCameraControlInterface::CAM_MODE_SURVEY);
        QVERIFY(log.contains(QStringLiteral("Invalid mode")));
        QCOMPARE(int(camera->cameraMode()), mode);
        camera->setCameraModePhoto();
        // The same call that was refused above succeeds once the mode is photo.
        QVERIFY(camera->takePhoto());
    }
    // Time lapse is refused outright: the photo mode stays single.
    camera->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
    QCOMPARE(camera->photoCaptureMode(), MavlinkCameraControlInterface::PHOTO_CAPTURE_SINGLE);
}

void SimulatedCameraTest::sensorTable_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("warning");

    // A complete row. `second` differs from it in the name alone and `lens` adds one key, so a
    // rejection can come from nothing but that key.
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
    // An unexpected version rejects the file as a whole: the valid row is not returned.
    QTest::newRow("version 2") << table(2, {row}) << QStringList() << "Internal Error:";
    // Reading stops at the bad row and keeps what came before: of A, the row with "lens" and D,
    // only A is returned. D is valid and shows that reading does not go on after the fault.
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
        // Since the parser stops at a bad row, the number of rows and the last one show that the
        // built-in table was read to its end.
        QCOMPARE(rows.size(), 35);
        QCOMPARE(rows.first()->canonicalName, QStringLiteral("Canon S100 PowerShot"));
        QCOMPARE(rows.last()->canonicalName, QStringLiteral("Workswell Wiris Security Visual Camera"));
        QCOMPARE(rows.last()->model, QStringLiteral("Wiris Security"));
        QVERIFY(rows.last()->deprecatedTranslatedName.isEmpty());
    } else {
        QTemporaryFile json;
        QVERIFY(json.open() && json.write(file) == file.size());
        // Closing writes out what is buffered, so the parser sees the whole text. The file is
        // removed with `json`, so it has to be parsed inside this block.
        json.close();
        rows = CameraMetaData::parseCameraMetaData(json.fileName());
        QStringList read;
        for (const CameraMetaData *row : std::as_const(rows)) {
            read.append(row->canonicalName);
        }
        QCOMPARE(read, names);
        QVERIFY(log.contains(warning));
    }
    // The rows belong to the caller.
    qDeleteAll(rows);
}

OBK_REGISTER_TEST(SimulatedCameraTest);
#include "SimulatedCameraTest.moc"
