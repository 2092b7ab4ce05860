#include "CameraPeer.h"

#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "FactSystem/Fact.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Camera discovery against the scripted vehicle's camera component: the information requests,
// their alternation and back-off, the list of cameras and the field of view.
class OBKCameraManagerPeerTest : public QObject
{
    Q_OBJECT

private slots:
    void answeringCameraReplacesSimulated();
    void refusingCameraBacksOff_data();
    void refusingCameraBacksOff();
    void joystickStepsAreRateLimited();
    void componentsNeverAsked_data();
    void componentsNeverAsked();
    void cameraAndStreamStepsShareOneLimit();
    void severalCamerasWrapAndLoseTheCurrent();
};

namespace {

QJsonObject cameraInformation()
{
    return {{"vendor_name", "Acme"},   {"model_name", "Cam1"},  {"resolution_h", 1920},
            {"resolution_v", 1080},    {"flags", 2 | 64},       {"cam_definition_version", 0}};
}

int requestedMessage(const QJsonObject &command)
{
    return command.value("command").toInt() == 512 ? int(command.value("param1").toDouble()) : -1;
}

} // namespace

void OBKCameraManagerPeerTest::answeringCameraReplacesSimulated()
{
    CameraPeer peer;
    QString error;
    QVERIFY2(peer.start({{"information", cameraInformation()}}, &error), qPrintable(error));
    OBKCameraManager *manager = peer.manager();
    QCOMPARE(manager->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});
    QSignalSpy currentChanged(manager, &OBKCameraManager::currentCameraChanged);

    QVERIFY(peer.discover());
    const QList<QJsonObject> commands = peer.commands();
    QVERIFY(!commands.isEmpty());
    QCOMPARE(commands.first().value("command").toInt(), 512);
    QCOMPARE(requestedMessage(commands.first()), 259);
    QCOMPARE(manager->cameraLabels(), QStringList{QStringLiteral("Cam1")});
    QCOMPARE(manager->currentCamera(), 0);
    QCOMPARE(manager->currentCameraInstance(), peer.camera());
    QVERIFY(currentChanged.count() >= 1);

    // The field of view: the horizontal angle as reported, the vertical one from the 16:9 image.
    GimbalControllerSettings *gimbal = SettingsManager::instance()->gimbalControllerSettings();
    const struct {
        double hfov;
        bool taken;
    } reports[] = {{0.0, false}, {180.0, false}, {90.0, true}};
    for (const auto &report : reports) {
        gimbal->cameraHFov()->setRawValue(80.0);
        peer.command({{"do", "send"},
                      {"name", "CAMERA_FOV_STATUS"},
                      {"compid", 100},
                      {"fields", QJsonObject{{"hfov", report.hfov}, {"vfov", 1.0}}}});
        QVERIFY(peer.settle());
        QCOMPARE(gimbal->cameraHFov()->rawValue().toDouble(), report.taken ? report.hfov : 80.0);
    }
    QVERIFY(qAbs(gimbal->cameraVFov()->rawValue().toDouble() - 58.72) < 0.01);

    // Silence: within 5.5 s the simulated camera is back, and the video side is told.
    QSignalSpy streamChanged(manager, &OBKCameraManager::streamChanged);
    peer.setSilent(true);
    QVERIFY(peer.step(5500, 500));
    QCOMPARE(manager->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});
    QCOMPARE(manager->currentCamera(), 0);
    QVERIFY(streamChanged.count() >= 1);
}

void OBKCameraManagerPeerTest::refusingCameraBacksOff_data()
{
    QTest::addColumn<int>("compid");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("askedAgain");
    QTest::newRow("camera component") << 100 << 10 << true;
    QTest::newRow("autopilot") << 1 << 12 << false;
}

void OBKCameraManagerPeerTest::refusingCameraBacksOff()
{
    QFETCH(int, compid);
    QFETCH(int, attempts);
    QFETCH(bool, askedAgain);

    CameraPeer peer;
    QString error;
    // Without information to give, the camera denies every request for it.
    QVERIFY2(peer.start({{"compid", compid}}, &error), qPrintable(error));
    const auto requests = [&peer, compid] {
        QList<int> kinds;
        for (const QJsonObject &command : peer.commands(compid)) {
            if (requestedMessage(command) == 259 || command.value("command").toInt() == 521) {
                kinds.append(command.value("command").toInt());
            }
        }
        return kinds;
    };

    peer.setSilent(true);
    QVERIFY(peer.heartbeat(compid));
    QVERIFY(peer.settle());
    // The message request and the dedicated command alternate; the waits before the message
    // requests double from 2 s.
    QList<int> expected{512, 521};
    QCOMPARE(requests(), expected);
    for (int n = 2; n < attempts; n += 2) {
        const qint64 wait = 1000LL << (n / 2);
        QVERIFY(peer.step(wait - 100, 1000));
        QCOMPARE(requests().size(), n);
        QVERIFY(peer.step(100));
        QVERIFY(peer.settle());
        expected << 512 << 521;
        QCOMPARE(requests(), expected);
    }
    // Then it gives up.
    QVERIFY(peer.step(130000, 5000));
    QCOMPARE(requests().size(), attempts);
    QCOMPARE(peer.manager()->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});

    // Back after more than 5 s of silence: a camera component starts over at once (the message
    // request, refused, then the dedicated command).
    QVERIFY(peer.step(6000, 1000));
    QVERIFY(peer.heartbeat(compid));
    QVERIFY(peer.settle());
    if (askedAgain) {
        expected << 512 << 521;
    }
    QCOMPARE(requests(), expected);
}

void OBKCameraManagerPeerTest::componentsNeverAsked_data()
{
    QTest::addColumn<int>("compid");
    QTest::newRow("component 2") << 2;
    QTest::newRow("component 106") << 106;
}

void OBKCameraManagerPeerTest::componentsNeverAsked()
{
    QFETCH(int, compid);
    CameraPeer peer;
    QString error;
    QVERIFY2(peer.start({{"compid", compid}, {"information", cameraInformation()}}, &error), qPrintable(error));
    peer.setSilent(true);
    QVERIFY(peer.heartbeat(compid));
    QVERIFY(peer.step(3000, 1000));
    QVERIFY(peer.commands(compid).isEmpty());
    QCOMPARE(peer.manager()->cameraLabels(), QStringList{QStringLiteral("Simulated Camera")});
}

void OBKCameraManagerPeerTest::joystickStepsAreRateLimited()
{
    CameraPeer peer;
    QString error;
    QVERIFY2(peer.start({{"information", cameraInformation()}}, &error), qPrintable(error));
    QVERIFY(peer.discover());
    OBKCameraManager *manager = peer.manager();
    QVERIFY(peer.step(100));
    const qsizetype before = peer.commands(100, 531).size();
    // Steps 20 ms apart: only those more than 40 ms after the last one that passed go through.
    for (int i = 0; i < 4; ++i) {
        manager->_stepZoom(1);
        QVERIFY(peer.settle());
        peer.fixture().clock().advance(20);
    }
    QCOMPARE(peer.commands(100, 531).size() - before, 2);
}

// Stepping the stream or the camera from the joystick: at most one of either per second; the
// stream wraps around, and an index that is current or out of range changes nothing.
void OBKCameraManagerPeerTest::cameraAndStreamStepsShareOneLimit()
{
    CameraPeer peer;
    QString error;
    QJsonObject information = cameraInformation();
    information.insert("flags", 256);
    const auto stream = [](int id, const QString &name) {
        return QJsonObject{{"stream_id", id}, {"count", 2},          {"type", 1},
                           {"name", name},    {"uri", QString::number(5600 + id)}, {"resolution_h", 1280},
                           {"resolution_v", 720}};
    };
    QVERIFY2(peer.start({{"information", information}, {"streams", QJsonArray{stream(1, "wide"), stream(2, "tele")}}}, &error),
             qPrintable(error));
    QVERIFY(peer.discover());
    QVERIFY(peer.step(2500));
    OBKCameraManager *manager = peer.manager();
    MavlinkCameraControlInterface *camera = manager->currentCameraInstance();
    QVERIFY(camera);
    QCOMPARE(camera->streamLabels().size(), 2);
    QCOMPARE(camera->currentStream(), 0);

    QSignalSpy currentChanged(manager, &OBKCameraManager::currentCameraChanged);
    for (const int index : {0, -1, 1}) {
        manager->setCurrentCamera(index);
    }
    QCOMPARE(currentChanged.count(), 0);

    manager->_stepStream(1);
    QCOMPARE(camera->currentStream(), 1);
    manager->_stepStream(1);
    QCOMPARE(camera->currentStream(), 1);
    peer.fixture().clock().advance(1001);
    manager->_stepCamera(1);
    QCOMPARE(manager->currentCamera(), 0);
    manager->_stepStream(1);
    QCOMPARE(camera->currentStream(), 1);
    peer.fixture().clock().advance(1001);
    manager->_stepStream(1);
    QCOMPARE(camera->currentStream(), 0);
}

// Cameras at 101 and 102 answer through messages sent in their name: stepping wraps both ways,
// and losing the current one goes back to the first camera.
void OBKCameraManagerPeerTest::severalCamerasWrapAndLoseTheCurrent()
{
    CameraPeer peer;
    QString error;
    QVERIFY2(peer.start({{"information", cameraInformation()}}, &error), qPrintable(error));
    QVERIFY(peer.discover());
    OBKCameraManager *manager = peer.manager();
    // 101 gives its picture size, 102 only its sensor size.
    const QJsonObject shapes[] = {{{"resolution_h", 640}, {"resolution_v", 480}}, {{"sensor_size_h", 8.0}, {"sensor_size_v", 4.0}}};
    for (const int compid : {101, 102}) {
        QVERIFY(peer.heartbeat(compid));
        const QByteArray name = QByteArrayLiteral("Cam") + QByteArray::number(compid);
        QJsonArray model;
        for (const char c : name) {
            model.append(int(c));
        }
        QJsonObject fields = shapes[compid - 101];
        fields.insert(QStringLiteral("model_name"), model);
        peer.command({{"do", "send"}, {"name", "CAMERA_INFORMATION"}, {"compid", compid}, {"fields", fields}});
        QVERIFY(peer.settle());
        QVERIFY(peer.camera(compid));
    }
    QCOMPARE(manager->cameraLabels(), (QStringList{"Cam1", "Cam101", "Cam102"}));

    // The vertical angle follows each camera's own picture shape: 4:3, then 2:1 from the sensor.
    GimbalControllerSettings *gimbal = SettingsManager::instance()->gimbalControllerSettings();
    for (const auto &[compid, vfov] : {std::pair{101, 73.74}, std::pair{102, 53.13}}) {
        peer.command({{"do", "send"},
                      {"name", "CAMERA_FOV_STATUS"},
                      {"compid", compid},
                      {"fields", QJsonObject{{"hfov", 90.0}}}});
        QVERIFY(peer.settle());
        QVERIFY2(qAbs(gimbal->cameraVFov()->rawValue().toDouble() - vfov) < 0.01,
                 qPrintable(gimbal->cameraVFov()->rawValue().toString()));
    }
    QCOMPARE(manager->currentCamera(), 0);

    peer.fixture().clock().advance(1001);
    manager->_stepCamera(-1);
    QCOMPARE(manager->currentCamera(), 2);
    peer.fixture().clock().advance(1001);
    manager->_stepCamera(1);
    QCOMPARE(manager->currentCamera(), 0);
    manager->setCurrentCamera(2);
    QCOMPARE(manager->currentCameraInstance(), peer.camera(102));

    // 100 and 101 keep beating; 102 falls silent.
    QSignalSpy currentChanged(manager, &OBKCameraManager::currentCameraChanged);
    for (int second = 0; second < 6; ++second) {
        QVERIFY(peer.step(1000, 500));
        QVERIFY(peer.heartbeat(101));
    }
    QCOMPARE(manager->cameraLabels(), (QStringList{"Cam1", "Cam101"}));
    QCOMPARE(manager->currentCamera(), 0);
    QCOMPARE(currentChanged.count(), 1);
}

OBK_REGISTER_TEST(OBKCameraManagerPeerTest);
#include "OBKCameraManagerPeerTest.moc"
