/*
 * Runs one camera control against a scripted MAVLink camera and checks what it sends and how it
 * takes the answers. `startCamera` brings a camera with chosen capabilities through its start-up;
 * a case then calls the control, lets the traffic settle or moves the time on with `step`, and
 * reads the peer's list of received commands. `setCamera` changes what the camera will answer from
 * then on. The start-up itself sends requests, so cases that count them take a number before and
 * compare the difference. MAVLink command and message numbers are written out as they appear in
 * that list.
 */
#include "CameraPeer.h"
#include "FakeVideoManager.h"

#include "Camera/CameraHooks.h"
#include "Camera/OBKCameraManager.h"
#include "Camera/OBKVideoStreamInfo.h"
#include "Camera/VehicleCameraControl.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// One MAVLink camera against the scripted camera component: capture commands and their
// results, the status requests with their alternating methods, the record clock, zoom and focus,
// video streams and tracking.
class VehicleCameraControlPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void timeLapseThenCaptureStatus();
    void silentStatusGivesUp_data();
    void silentStatusGivesUp();
    void refusedCaptureEndsIdle_data();
    void refusedCaptureEndsIdle();
    void recordClockRunsThroughStatusPolls();
    void idleCameraLeavesLocalRecordingClock();
    void everyLensCommandIsSent_data();
    void everyLensCommandIsSent();
    void missingStreamIsAskedFor();
    void silentStreamsGiveUp_data();
    void silentStreamsGiveUp();
    void switchingStreams();
    void trackingOff();
    void resetLocksCaptureAndModes();

private:
    // A camera with these capability flags (and what `extra` adds), listed and past its start-up.
    VehicleCameraControl *startCamera(int flags, const QJsonObject &extra = {});
    // Changes the scripted camera's set-up; true once it is in force.
    bool setCamera(const QJsonObject &change);

    // There is no `cleanup`: the peer of a case lives until the next `init` replaces it.
    std::unique_ptr<CameraPeer> _peer;
};

namespace {

// Bits of the MAVLink camera capability flags, to be combined with `|`.
constexpr int kCaptureVideo = 1;
constexpr int kCaptureImage = 2;
constexpr int kHasModes = 4;
constexpr int kHasBasicZoom = 64;
constexpr int kHasBasicFocus = 128;
constexpr int kHasVideoStream = 256;
constexpr int kTrackingPoint = 512;

// `count` is the number of streams the camera announces and need not match the number of entries
// in its set-up; a case uses this for a stream that never arrives.
QJsonObject stream(int id, int count, const QString &name, int flags = 0)
{
    return {{"stream_id", id}, {"count", count},  {"type", 1},   {"flags", flags},
            {"name", name},    {"uri", QString::number(5600 + id)}, {"resolution_h", 1280}, {"resolution_v", 720}};
}

// Reduces each command to number, `param1` and `param2`, in the order received. A parameter absent
// from the record reads as 0, and later parameters are not compared.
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
    // The control keeps choices such as the thermal mode in the settings; left in place they would
    // reach the next case.
    QSettings().clear();
    _peer = std::make_unique<CameraPeer>();
}

// Returns null if the start fails. The 2500 ms take in the first round of requests, the one for
// the storage after two seconds included, so that it does not mix with what a case sends.
VehicleCameraControl *VehicleCameraControlPeerTest::startCamera(int flags, const QJsonObject &extra)
{
    QJsonObject config{{"information", QJsonObject{{"vendor_name", "Acme"}, {"model_name", "Cam1"}, {"flags", flags}}},
                       {"settings", QJsonObject{{"mode_id", 0}, {"zoomLevel", 1}, {"focusLevel", 1}}},
                       {"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 0}}},
                       {"storage", QJsonObject{{"storage_id", 1}, {"storage_count", 1}, {"status", 2}}}};
    // Replaces a whole default object: an `extra` with "captureStatus" has to name both states.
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

// Changes future answers and sends no message to the control, which learns of the change at its
// next request. A case that needs a message at once uses "send".
bool VehicleCameraControlPeerTest::setCamera(const QJsonObject &change)
{
    QJsonObject command = change;
    command.insert(QStringLiteral("do"), QStringLiteral("camera"));
    _peer->command(command);
    return !_peer->fixture().peer().waitForEvent(QStringLiteral("cameraSet")).isEmpty();
}

void VehicleCameraControlPeerTest::timeLapseThenCaptureStatus()
{
    VehicleCameraControl *camera = startCamera(kCaptureImage | kCaptureVideo);
    QVERIFY(camera);
    camera->setPhotoCaptureMode(MavlinkCameraControlInterface::PHOTO_CAPTURE_TIMELAPSE);
    camera->setPhotoLapse(2.5);
    camera->setPhotoLapseCount(10);
    // 512 is MAVLink's request for a message, used in the start-up as well, so the number so far
    // is taken first.
    const qsizetype requestsBefore = _peer->commands(100, 512).size();

    QVERIFY(camera->takePhoto());
    QVERIFY(_peer->settle());
    const QList<QJsonObject> starts = _peer->commands(100, 2000);
    QCOMPARE(starts.size(), 1);
    // `param2` is the interval in seconds, `param3` the number of photos.
    QCOMPARE(starts.first().value("param2").toDouble(), 2.5);
    QCOMPARE(starts.first().value("param3").toDouble(), 10.0);

    // Accepted: the capture status is asked for 1000 ms later, by message request.
    QVERIFY(_peer->step(900));
    // Nothing may be sent yet after 900 ms; the next 100 ms complete the 1000.
    QCOMPARE(_peer->commands(100, 512).size(), requestsBefore);
    QVERIFY(_peer->step(100));
    const QList<QJsonObject> requests = _peer->commands(100, 512);
    QCOMPARE(requests.size(), requestsBefore + 1);
    // 262 is the capture status message.
    QCOMPARE(requests.last().value("param1").toDouble(), 262.0);
}

void VehicleCameraControlPeerTest::silentStatusGivesUp_data()
{
    QTest::addColumn<int>("messageId");
    QTest::addColumn<int>("legacyCommand");
    QTest::addColumn<QString>("warning");
    // The message number goes with the general request 512; the second number is the older command
    // made for this one message.
    QTest::newRow("camera settings") << 260 << 522 << "Giving up requesting camera settings after";
    QTest::newRow("storage information") << 261 << 525 << "Giving up requesting storage info after";
}

void VehicleCameraControlPeerTest::silentStatusGivesUp()
{
    QFETCH(int, messageId);
    QFETCH(int, legacyCommand);
    QFETCH(QString, warning);
    // Created before the start, because the requests and the warning belong to the start-up.
    LogLineRecorder log(QStringLiteral("Camera."));
    // The camera never sends CAMERA_SETTINGS or STORAGE_INFORMATION. It does not know the legacy
    // requests: an accepted legacy storage request would start the count afresh.
    QString error;
    // `startCamera` is not used here, as its defaults would supply the settings and the storage.
    // The result 3 stands for "unsupported".
    QVERIFY2(_peer->start({{"information", QJsonObject{{"model_name", "Cam1"}, {"flags", kCaptureImage}}},
                           {"acks", QJsonObject{{QString::number(legacyCommand), 3}}}},
                          &error),
             qPrintable(error));
    QVERIFY(_peer->discover());
    QVERIFY(_peer->step(12000, 250));
    // Six requests in all, the two ways in turn.
    QList<int> requests;
    // Reads the undivided list, because the order between the two kinds of request is what counts;
    // one list for each command would lose it.
    for (const QJsonObject &command : _peer->commands()) {
        const int number = command.value("command").toInt();
        // 512 asks for other messages too, so its `param1` must match; the older command needs no
        // such test.
        if ((number == 512 && command.value("param1").toInt() == messageId) || number == legacyCommand) {
            requests.append(number);
        }
    }
    QCOMPARE(requests, (QList<int>{512, legacyCommand, 512, legacyCommand, 512, legacyCommand}));
    QVERIFY(log.contains(warning));
}

void VehicleCameraControlPeerTest::refusedCaptureEndsIdle_data()
{
    // Values of MAVLink's command result, given back as the answer to the photo command.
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
    // The state changes with the call, before the camera has answered; the refusal has to take it
    // back, or the next photo would be blocked.
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateCapturingSinglePhoto);
    QVERIFY(_peer->settle());
    QCOMPARE(camera->capturePhotosState(), MavlinkCameraControlInterface::CapturePhotosStateIdle);
    QVERIFY(camera->takePhoto());
}

// The camera records and says so at every poll: the shown time runs on from the start, and a
// recording time of the camera's own sets it.
void VehicleCameraControlPeerTest::recordClockRunsThroughStatusPolls()
{
    // With video capture of its own the camera records itself, so no video manager is needed.
    VehicleCameraControl *camera = startCamera(kCaptureVideo);
    QVERIFY(camera);
    // Set before the start, so that the first poll after it already reports a recording.
    QVERIFY(setCamera({{"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 1}}}}));
    const qsizetype pollsBefore = _peer->commands(100, 512).size();
    QVERIFY(camera->startVideoRecording());
    QVERIFY(_peer->settle());
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);
    QCOMPARE(camera->recordTime(), 0u);

    // Polled 1 s after the start, then every 5 s.
    QVERIFY(_peer->step(11500));
    // Polls at 1, 6 and 11 s fall into the 11.5 s.
    QCOMPARE(_peer->commands(100, 512).size() - pollsBefore, 3);
    // A clock restarted by the poll at 11 s would show half a second at most.
    QVERIFY2(camera->recordTime() >= 11000 && camera->recordTime() <= 11500, qPrintable(camera->recordTimeStr()));

    QVERIFY(setCamera({{"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 1},
                                                     {"recording_time_ms", 60000}}}}));
    // The next poll falls at 16 s and brings 60000 ms; the clock then runs on for the half second
    // up to 16.5 s, which explains the upper bound.
    QVERIFY(_peer->step(5000));
    QVERIFY2(camera->recordTime() >= 60000 && camera->recordTime() < 61000, qPrintable(camera->recordTimeStr()));

    // Stopped: the clock stops at 0.
    QVERIFY(setCamera({{"captureStatus", QJsonObject{{"image_status", 0}, {"video_status", 0}}}}));
    QVERIFY(camera->stopVideoRecording());
    QVERIFY(_peer->settle());
    QCOMPARE(camera->recordTime(), 0u);
    // Two more seconds would show on a clock that had been set to 0 but still ran.
    QVERIFY(_peer->step(2000));
    QCOMPARE(camera->recordTime(), 0u);
}

// A camera that only streams records through the video manager; the camera's own report that it
// records nothing leaves that recording's clock running.
void VehicleCameraControlPeerTest::idleCameraLeavesLocalRecordingClock()
{
    FakeVideoManager video;
    CameraHooks::setVideoManagerSource([&video]() -> QObject * { return &video; });
    // Clears the hook also when a check leaves the case early. Being declared after `video`, the
    // guard runs before `video` is destroyed.
    const auto restore = qScopeGuard([] { CameraHooks::setVideoManagerSource(nullptr); });
    // A video stream without video capture is what sends the recording to the video manager.
    VehicleCameraControl *camera = startCamera(kHasVideoStream);
    QVERIFY(camera);
    QVERIFY(camera->startVideoRecording());
    QVERIFY(video.recording);
    QVERIFY(_peer->step(2000));
    QVERIFY2(camera->recordTime() >= 1900, qPrintable(camera->recordTimeStr()));

    // Sent unasked, so the case does not depend on whether the control polls a camera that only
    // streams.
    _peer->command({{"do", "send"},
                    {"name", "CAMERA_CAPTURE_STATUS"},
                    {"compid", 100},
                    {"fields", QJsonObject{{"image_status", 0}, {"video_status", 0}}}});
    QVERIFY(_peer->fixture().flushFromPeer());
    QVERIFY(_peer->step(1000));
    // 2000 ms and 1000 ms with some tolerance; a clock reset by the message would show about 1000.
    QVERIFY2(camera->recordTime() >= 2900, qPrintable(camera->recordTimeStr()));
    QCOMPARE(camera->captureVideoState(), MavlinkCameraControlInterface::CaptureVideoStateCapturing);

    QVERIFY(camera->stopVideoRecording());
    QCOMPARE(camera->recordTime(), 0u);
}

void VehicleCameraControlPeerTest::everyLensCommandIsSent_data()
{
    QTest::addColumn<int>("command");
    QTest::newRow("zoom") << 531;
    QTest::newRow("focus") << 532;
}

// Asked for one after another while the first still awaits its answer: each goes, in order.
void VehicleCameraControlPeerTest::everyLensCommandIsSent()
{
    QFETCH(int, command);
    VehicleCameraControl *camera = startCamera(kCaptureImage | kHasBasicZoom | kHasBasicFocus);
    QVERIFY(camera);
    if (command == 531) {
        camera->stepZoom(1);
        camera->stepZoom(1);
        camera->stepZoom(-1);
        camera->startZoom(1);
        camera->stopZoom();
    } else {
        camera->stepFocus(1);
        camera->stepFocus(1);
        camera->stepFocus(-1);
        camera->startFocus(1);
        camera->stopFocus();
    }
    // Type 0 is a step, 1 continuous; the second parameter the direction.
    const QList<QList<double>> expected{
        {double(command), 0, 1}, {double(command), 0, 1}, {double(command), 0, -1}, {double(command), 1, 1},
        {double(command), 1, 0}};
    QList<QList<double>> sent;
    // One `settle` may bring only part of the commands, as the next can wait for an answer. The
    // loop ends when all five have come or after ten rounds, so a lost command fails the
    // comparison instead of hanging the test.
    for (int answers = 0; answers < 2 * int(expected.size()) && sent.size() < expected.size(); ++answers) {
        QVERIFY(_peer->settle());
        sent = commandParams(_peer->commands(100, command));
    }
    QCOMPARE(sent, expected);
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
    // Stream 1 was described, so the first request of this kind names stream 2.
    QCOMPARE(asked.first().value("param1").toDouble(), 2.0);

    // The repetition uses the other request; once stream 2 arrives the search ends and the
    // video side is told.
    QSignalSpy autoStream(camera, &VehicleCameraControl::autoStreamChanged);
    // Both spies start after stream 1 is known and so record what the arrival of stream 2 causes.
    QSignalSpy streamChanged(_peer->manager(), &OBKCameraManager::streamChanged);
    // Collects both forms of the request: 2504 carries the stream in `param1`, while 512 has the
    // message, 269, in `param1` and the stream in `param2`.
    const auto forStream2 = [this] {
        QList<QList<double>> found;
        for (const QList<double> &sent : commandParams(_peer->commands())) {
            if ((sent[0] == 2504 && sent[1] == 2) || (sent[0] == 512 && sent[1] == 269 && sent[2] == 2)) {
                found.append(sent);
            }
        }
        return found;
    };
    QVERIFY(_peer->step(1000));
    // Only the first two are compared, since the search may already have gone on to a third.
    QCOMPARE(forStream2().mid(0, 2), (QList<QList<double>>{{2504, 2, 0}, {512, 269, 2}}));
    QVERIFY(setCamera({{"streams", QJsonArray{stream(1, 2, QStringLiteral("main")), stream(2, 2, QStringLiteral("zoom"))}}}));
    QVERIFY(_peer->step(2000));
    QCOMPARE(camera->streamLabels(), (QStringList{QStringLiteral("main"), QStringLiteral("zoom")}));
    QCOMPARE(autoStream.count(), 1);
    QVERIFY(streamChanged.count() >= 1);
    // Three seconds are several times the pause between repetitions, so an unchanged number shows
    // that the search has ended.
    const qsizetype asked2 = forStream2().size();
    QVERIFY(_peer->step(3000));
    QCOMPARE(forStream2().size(), asked2);
}

void VehicleCameraControlPeerTest::silentStreamsGiveUp_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<int>("messageId");
    QTest::addColumn<int>("legacyCommand");
    QTest::addColumn<int>("requests");
    // A camera that never describes its stream is asked six more times, then no more.
    QTest::newRow("stream information") << QJsonObject{} << 269 << 2504 << 7;
    // One that never reports its stream's status is asked five times in all.
    QTest::newRow("stream status") << QJsonObject{{"streams", QJsonArray{stream(1, 1, QStringLiteral("main"))}}} << 270
                                   << 2505 << 5;
}

// Counts the requests of both forms together over a time long enough for one too many to show. The
// number includes those already sent in `startCamera`.
void VehicleCameraControlPeerTest::silentStreamsGiveUp()
{
    QFETCH(QJsonObject, extra);
    QFETCH(int, messageId);
    QFETCH(int, legacyCommand);
    QFETCH(int, requests);
    VehicleCameraControl *camera = startCamera(kHasVideoStream, extra);
    QVERIFY(camera);
    QVERIFY(_peer->step(12000, 500));
    int asked = 0;
    for (const QList<double> &sent : commandParams(_peer->commands())) {
        // Either match adds one; the comparison with `messageId` keeps 512 requests for other
        // messages out.
        asked += (sent[0] == 512 && sent[1] == messageId) || sent[0] == legacyCommand;
    }
    QCOMPARE(asked, requests);
    // With no stream described there is nothing to choose and no automatic stream; a missing
    // status leaves the described stream usable.
    if (extra.isEmpty()) {
        QVERIFY(camera->streamLabels().isEmpty());
        QVERIFY(!camera->autoStream());
    } else {
        QCOMPARE(camera->streamLabels(), QStringList{QStringLiteral("main")});
    }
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
    // Found by its thermal flag, the fourth argument of `stream`.
    QCOMPARE(camera->thermalStreamInstance()->streamID(), uchar(2));

    QSignalSpy streamChanged(_peer->manager(), &OBKCameraManager::streamChanged);
    const qsizetype before = _peer->commands().size();
    // The index counts the offered labels, not the listed streams: 1 is "tele", stream 3, whereas
    // the second listed stream is the thermal one.
    camera->setCurrentStream(1);
    QVERIFY(_peer->settle());
    const QList<QList<double>> sent = commandParams(_peer->commands().mid(before));
    // Stop stream 1, start stream 3, then ask for the status (270) of stream 3. The order matters:
    // the old stream ends before the new one begins.
    QCOMPARE(sent, (QList<QList<double>>{{2503, 1, 0}, {2502, 3, 0}, {512, 270, 3}}));
    QCOMPARE(camera->currentStreamInstance()->uri(), QStringLiteral("5603"));
    QCOMPARE(streamChanged.count(), 1);

    // Out of range, or the current one: nothing is sent.
    for (const int index : {-1, 1, 2}) {
        // With two labels 2 is already out of range, although three streams are listed; 1 became
        // the current one above.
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
    // The point is given as a fraction of the picture, so this is its middle.
    camera->startTrackingPoint(QPointF(0.5, 0.5), 0.02);
    // A camera that tracks points only is never asked for a rectangle.
    camera->startTrackingRect(QRectF(0.1, 0.1, 0.2, 0.2));
    QVERIFY(_peer->settle());
    // 2004 tracks a point, 2005 a rectangle.
    QCOMPARE(_peer->commands(100, 2004).size(), 1);
    QVERIFY(_peer->commands(100, 2005).isEmpty());
    const qsizetype before = _peer->commands().size();
    camera->setTrackingEnabled(false);
    QVERIFY(_peer->settle());
    const QList<QList<double>> sent = commandParams(_peer->commands().mid(before));
    // 2010 stops the tracking; 511 sets the interval of message 275, the tracking status, to -1,
    // which in MAVLink turns it off.
    QCOMPARE(sent, (QList<QList<double>>{{2010, 0, 0}, {511, 275, -1}}));
}

// From the reset until the camera answers it, mode and capture actions do nothing; the lens and the
// photo interval stay free.
void VehicleCameraControlPeerTest::resetLocksCaptureAndModes()
{
    using I = MavlinkCameraControlInterface;
    // "silent" leaves the reset command 529 without an answer, which holds the lock open for as
    // long as the case needs.
    VehicleCameraControl *camera = startCamera(kCaptureImage | kCaptureVideo | kHasModes | kHasBasicZoom,
                                               {{"acks", QJsonObject{{"529", "silent"}}}});
    QVERIFY(camera);
    QCOMPARE(camera->cameraMode(), I::CAM_MODE_PHOTO);
    camera->resetSettings();
    QVERIFY(_peer->settle());
    QCOMPARE(_peer->commands(100, 529).size(), 1);
    QCOMPARE(_peer->commands(100, 529).first().value("param1").toDouble(), 1.0);

    // The return values tell the caller of the refusal. The calls below without one are judged by
    // the unchanged state and, at the end, by the commands received.
    QVERIFY(!camera->takePhoto());
    QVERIFY(!camera->stopTakePhoto());
    QVERIFY(!camera->startVideoRecording());
    QVERIFY(!camera->stopVideoRecording());
    QVERIFY(!camera->toggleVideoRecording());
    camera->setCameraModeVideo();
    camera->setCameraMode(I::CAM_MODE_VIDEO);
    camera->toggleCameraMode();
    camera->setPhotoCaptureMode(I::PHOTO_CAPTURE_TIMELAPSE);
    camera->formatCard(1);
    QCOMPARE(camera->cameraMode(), I::CAM_MODE_PHOTO);
    QCOMPARE(camera->photoCaptureMode(), I::PHOTO_CAPTURE_SINGLE);
    QCOMPARE(camera->capturePhotosState(), I::CapturePhotosStateIdle);
    camera->setPhotoLapse(3.0);
    QCOMPARE(camera->photoLapse(), 3.0);
    // Made during the lock; the command it must cause is checked at the end of the case.
    camera->setZoomLevel(40);

    // The camera answers the repeated reset: the lock is gone.
    QVERIFY(setCamera({{"acks", QJsonObject{}}}));
    // Time enough for the unanswered reset to be repeated and now accepted.
    QVERIFY(_peer->step(10000));
    QVERIFY(camera->takePhoto());
    // Without a storage id, the first storage.
    camera->formatCard();
    QVERIFY(_peer->settle());
    // One photo command in the whole case: the attempt during the lock was dropped, not kept and
    // sent after it.
    QCOMPARE(_peer->commands(100, 2000).size(), 1);
    QVERIFY(_peer->commands(100, 2500).isEmpty());
    QVERIFY(_peer->commands(100, 2501).isEmpty());
    QVERIFY(_peer->commands(100, 530).isEmpty());
    // One format command again, although it was asked for twice: storage 1, and 1 to carry it out.
    QCOMPARE(commandParams(_peer->commands(100, 526)), (QList<QList<double>>{{526, 1, 1}}));
    // Zoom type 2 sets a level, here 40, where the types 0 and 1 give a step and a continuous
    // movement.
    QCOMPARE(commandParams(_peer->commands(100, 531)), (QList<QList<double>>{{531, 2, 40}}));
}

OBK_REGISTER_TEST(VehicleCameraControlPeerTest);
#include "VehicleCameraControlPeerTest.moc"
