#include "GimbalPeer.h"
#include "common/OBKTestMain.h"

#include "Camera/OBKCameraManager.h"
#include "Camera/VehicleCameraControl.h"
#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Gimbal/KeyboardGimbalController.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// Counts the key events that got past the application's filters to the window.
class KeysPassed : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            ++count;
        }
        return false;
    }
};

// The keyboard steering the scripted vehicle's gimbal through a real Qt Quick window's key
// events (sent to the window, as the platform delivers them), on the fixture's manual clock.
class KeyboardGimbalControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keysTakenOrPassed_data();
    void keysTakenOrPassed();
    void textFieldKeepsItsKeys();
    void heldKeysSetRates_data();
    void heldKeysSetRates();
    void releasingTheLastKeyStops();
    void lostReleaseStopsAfterSilence();
    void zoomKeys_data();
    void zoomKeys();
    void zoomTap();
    void trackingKey_data();
    void trackingKey();
    void goneCameraIsLeftAlone();

private:
    // With `cameraFlags` >= 0 the peer also has a camera (component 100) with these capability flags;
    // discoverCamera() announces it.
    bool startWithGimbal(int cameraFlags = -1);
    // Sends one key event to the window; true when the keyboard control took it.
    bool key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    bool press(int k) { return key(QEvent::KeyPress, k); }
    bool release(int k) { return key(QEvent::KeyRelease, k); }
    QList<QJsonObject> ratesAtPeer();
    // What was sent has reached the peer, and what it answered was dispatched.
    bool settle() { return _fixture->flushToPeer() && _fixture->flushFromPeer(); }
    // One heartbeat from the camera, and what the vehicle asked and got back for it dispatched.
    bool cameraHeartbeat();
    // The listed camera of component 100, once a heartbeat has announced it; null when none is.
    VehicleCameraControl *discoverCamera();
    VehicleCameraControl *listedCamera() const;
    // Command number and first three params of the camera commands (zoom, tracking, message
    // intervals) the peer received for component 100, in order.
    QList<QList<double>> cameraCommands();

    std::unique_ptr<PeerVehicleFixture> _fixture;
    std::unique_ptr<QQuickWindow> _window;
    std::unique_ptr<KeyboardGimbalController> _keyboard;
    KeysPassed _passed;
    Gimbal *_gimbal = nullptr;
};

void KeyboardGimbalControllerTest::init()
{
    _fixture = std::make_unique<PeerVehicleFixture>();
    SettingsManager::instance()->gimbalControllerSettings()->keyboardSpeed()->setRawValue(20);
    _window = std::make_unique<QQuickWindow>();
    _window->resize(200, 200);
    _window->installEventFilter(&_passed);
    _passed.count = 0;
    _keyboard = std::make_unique<KeyboardGimbalController>();
    _keyboard->setActive(true);
}

void KeyboardGimbalControllerTest::cleanup()
{
    _keyboard.reset();
    _window.reset();
    MultiVehicleManager::instance()->setActiveVehicle(nullptr);
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    _fixture.reset();
}

bool KeyboardGimbalControllerTest::startWithGimbal(int cameraFlags)
{
    QJsonObject config = GimbalPeer::config(
        {{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()}, {"compid", 190}}}});
    if (cameraFlags >= 0) {
        config.insert("camera", QJsonObject{{"heartbeatMs", 0},
                                            {"information", QJsonObject{{"vendor_name", "Acme"},
                                                                        {"model_name", "Cam1"},
                                                                        {"flags", cameraFlags}}}});
    }
    QString error;
    if (!_fixture->start(config, &error)) {
        qWarning() << error;
        return false;
    }
    _gimbal = GimbalPeer::bringUp(*_fixture);
    MultiVehicleManager::instance()->setActiveVehicle(_fixture->vehicle());
    _fixture->advance(MultiVehicleManager::kPhaseDelayMsecs);
    return _gimbal && MultiVehicleManager::instance()->activeVehicle() == _fixture->vehicle();
}

bool KeyboardGimbalControllerTest::key(QEvent::Type type, int k, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    const int before = _passed.count;
    QKeyEvent event(type, k, modifiers, QString(), autoRepeat);
    (void)QCoreApplication::sendEvent(_window.get(), &event);
    return _passed.count == before;
}

QList<QJsonObject> KeyboardGimbalControllerTest::ratesAtPeer()
{
    if (!_fixture->flushToPeer()) {
        return {};
    }
    return _fixture->peer().events(QStringLiteral("gimbalRates"));
}

bool KeyboardGimbalControllerTest::cameraHeartbeat()
{
    _fixture->peer().command({{"do", "send"},
                              {"name", "HEARTBEAT"},
                              {"compid", 100},
                              {"fields", QJsonObject{{"type", 30}, {"autopilot", 8}, {"mavlink_version", 3}}}});
    return _fixture->flushFromPeer() && settle();
}

VehicleCameraControl *KeyboardGimbalControllerTest::listedCamera() const
{
    QmlObjectListModel *cameras = _fixture->vehicle()->cameraManager()->cameras();
    for (int i = 0; i < cameras->count(); ++i) {
        auto *camera = qobject_cast<VehicleCameraControl *>(cameras->objectAt(i));
        if (camera && camera->compID() == 100) {
            return camera;
        }
    }
    return nullptr;
}

VehicleCameraControl *KeyboardGimbalControllerTest::discoverCamera()
{
    // The camera's information request may wait behind the one to the autopilot, which the peer
    // leaves unanswered, and a lost answer is retried after a back-off: the clock runs on, with a
    // camera heartbeat every second, for as long as the manager keeps asking.
    constexpr qint64 kStepMsecs = 100;
    constexpr qint64 kHorizonMsecs = 60000;
    for (qint64 waited = 0; waited <= kHorizonMsecs; waited += kStepMsecs) {
        if (waited % 1000 == 0 && !cameraHeartbeat()) {
            qWarning() << "camera heartbeat not delivered after" << waited << "ms";
            return nullptr;
        }
        VehicleCameraControl *camera = listedCamera();
        if (camera && _fixture->vehicle()->cameraManager()->currentCameraInstance() == camera) {
            return camera;
        }
        _fixture->clock().advance(kStepMsecs);
        if (!settle()) {
            qWarning() << "link to the peer stalled after" << waited << "ms";
            return nullptr;
        }
    }
    qWarning() << "camera 100 not current after" << kHorizonMsecs << "ms; listed:" << (listedCamera() != nullptr);
    return nullptr;
}

QList<QList<double>> KeyboardGimbalControllerTest::cameraCommands()
{
    QList<QList<double>> found;
    // Acknowledged commands may wait for the answer to the one before.
    if (!settle()) {
        return {{-1}};
    }
    for (const QJsonObject &fields : _fixture->fieldsAtPeer(QStringLiteral("COMMAND_LONG"))) {
        const int command = fields.value("command").toInt();
        if (fields.value("target_component").toInt() == 100 &&
            (command == 511 || command == 531 || command == 2004 || command == 2010)) {
            found.append({double(command), fields.value("param1").toDouble(), fields.value("param2").toDouble(),
                          fields.value("param3").toDouble()});
        }
    }
    return found;
}

void KeyboardGimbalControllerTest::keysTakenOrPassed_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("taken");

    QTest::newRow("W") << int(Qt::Key_W) << int(Qt::NoModifier) << true;
    QTest::newRow("Left arrow") << int(Qt::Key_Left) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Up") << int(Qt::Key_Up) << int(Qt::KeypadModifier) << true;
    QTest::newRow("E") << int(Qt::Key_E) << int(Qt::NoModifier) << true;
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    QTest::newRow("Shift+A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << false;
    QTest::newRow("X") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
}

void KeyboardGimbalControllerTest::keysTakenOrPassed()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);

    QCOMPARE(this->key(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers)), taken);
    // A release is taken only for what was held; an auto-repeated press changes nothing.
    if (taken) {
        QVERIFY(this->key(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), true));
    }
    QCOMPARE(this->key(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers)), taken);
    QVERIFY(!this->key(QEvent::KeyRelease, key));

    // Inactive, nothing is taken.
    _keyboard->setActive(false);
    QVERIFY(!this->key(QEvent::KeyPress, Qt::Key_W));
}

void KeyboardGimbalControllerTest::textFieldKeepsItsKeys()
{
    QVERIFY(startWithGimbal());
    auto *field = new QQuickItem(_window->contentItem());
    field->setFlag(QQuickItem::ItemAcceptsInputMethod);
    field->setFocus(true);
    _window->show();
    _window->requestActivate();
    QTRY_COMPARE_WITH_TIMEOUT(_window->activeFocusItem(), field, 5000);

    QVERIFY(!press(Qt::Key_W));
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs * 3);
    QVERIFY(!release(Qt::Key_W));
    QCOMPARE(_gimbal->pitchRate(), 0.0f);
    QVERIFY(ratesAtPeer().isEmpty());
}

void KeyboardGimbalControllerTest::heldKeysSetRates_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<float>("pitchRate");
    QTest::addColumn<float>("yawRate");

    QTest::newRow("W and D") << QList<int>{Qt::Key_W, Qt::Key_D} << 20.0f << 20.0f;
    QTest::newRow("W and S cancel") << QList<int>{Qt::Key_W, Qt::Key_S, Qt::Key_Left} << 0.0f << -20.0f;
    QTest::newRow("Down arrow") << QList<int>{Qt::Key_Down} << -20.0f << 0.0f;
}

void KeyboardGimbalControllerTest::heldKeysSetRates()
{
    QFETCH(QList<int>, keys);
    QFETCH(float, pitchRate);
    QFETCH(float, yawRate);

    QVERIFY(startWithGimbal());
    for (int k : keys) {
        QVERIFY(press(k));
    }
    // The rates follow on the next hold tick.
    QCOMPARE(_gimbal->pitchRate(), 0.0f);
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->pitchRate(), pitchRate);
    QCOMPARE(_gimbal->yawRate(), yawRate);
    QTRY_VERIFY_WITH_TIMEOUT(!ratesAtPeer().isEmpty(), 10000);
    const QJsonObject sent = ratesAtPeer().last();
    QVERIFY(std::abs(sent.value("y").toDouble() - pitchRate * 0.017453292) < 1e-5);
    QVERIFY(std::abs(sent.value("z").toDouble() - yawRate * 0.017453292) < 1e-5);
}

void KeyboardGimbalControllerTest::releasingTheLastKeyStops()
{
    QVERIFY(startWithGimbal());
    QVERIFY(press(Qt::Key_D));
    QVERIFY(press(Qt::Key_W));
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
    QVERIFY(release(Qt::Key_W));
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->pitchRate(), 0.0f);
    QCOMPARE(_gimbal->yawRate(), 20.0f);

    const auto zeros = [this] {
        int count = 0;
        for (const QJsonObject &rate : ratesAtPeer()) {
            count += rate.value("y").toDouble() == 0 && rate.value("z").toDouble() == 0 ? 1 : 0;
        }
        return count;
    };
    QVERIFY(release(Qt::Key_D));
    QCOMPARE(_gimbal->yawRate(), 0.0f);
    // Zero rates at once, then the stopping burst of 20 over 2 s; then quiet.
    _fixture->clock().advance(GimbalController::kStopRepeatCount * GimbalController::kStopRepeatMsecs);
    QCOMPARE(zeros(), 1 + GimbalController::kStopRepeatCount);
    _fixture->clock().advance(3000);
    QCOMPARE(zeros(), 1 + GimbalController::kStopRepeatCount);
}

void KeyboardGimbalControllerTest::lostReleaseStopsAfterSilence()
{
    QVERIFY(startWithGimbal());
    QVERIFY(press(Qt::Key_D));
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->yawRate(), 20.0f);

    _fixture->clock().advance(KeyboardGimbalController::kLostReleaseMsecs - 2 * KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->yawRate(), 20.0f);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no key event in 30000 ms while keys were held"));
    _fixture->clock().advance(3 * KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->yawRate(), 0.0f);
    // The late release is no longer the controller's.
    QVERIFY(!release(Qt::Key_D));
}

namespace {

constexpr int kCameraHasBasicZoom = 64;
constexpr int kCameraTrackingPoint = 512;
constexpr double kContinuousZoom = 1; // ZOOM_TYPE_CONTINUOUS
constexpr double kTrackingImageStatus = 275;

} // namespace

void KeyboardGimbalControllerTest::zoomKeys_data()
{
    QTest::addColumn<int>("cameraFlags");
    QTest::addColumn<QList<QList<double>>>("sent");

    QTest::newRow("zoom") << kCameraHasBasicZoom
                          << QList<QList<double>>{{531, kContinuousZoom, 1, 0},
                                                  {531, kContinuousZoom, 0, 0},
                                                  {531, kContinuousZoom, -1, 0},
                                                  {531, kContinuousZoom, 0, 0}};
    // Taken, nothing sent.
    QTest::newRow("no zoom") << kCameraTrackingPoint << QList<QList<double>>{};
}

void KeyboardGimbalControllerTest::zoomKeys()
{
    QFETCH(int, cameraFlags);
    QFETCH(QList<QList<double>>, sent);

    QVERIFY(startWithGimbal(cameraFlags));
    QVERIFY(discoverCamera());

    // E, then Q; E released while Q is still down. Each key is held until the camera has answered:
    // the vehicle refuses a zoom command while the one before is unanswered.
    QVERIFY(press(Qt::Key_E));
    QVERIFY(settle());
    QVERIFY(press(Qt::Key_Q));
    QVERIFY(settle());
    QVERIFY(release(Qt::Key_E));
    QVERIFY(settle());
    QVERIFY(release(Qt::Key_Q));
    QCOMPARE(cameraCommands(), sent);
}

void KeyboardGimbalControllerTest::zoomTap()
{
    QVERIFY(startWithGimbal(kCameraHasBasicZoom));
    QVERIFY(discoverCamera());

    // Taps release the key before the camera has answered the start: each request waits for the
    // answer to the one before and goes then, in order, so the lens ends stopped.
    for (int tap = 0; tap < 2; ++tap) {
        QVERIFY(press(Qt::Key_E));
        QVERIFY(release(Qt::Key_E));
    }
    const QList<QList<double>> startStop{{531, kContinuousZoom, 1, 0}, {531, kContinuousZoom, 0, 0}};
    const QList<QList<double>> expected = startStop + startStop;
    QList<QList<double>> sent;
    for (int answers = 0; answers < 2 * int(expected.size()) && sent.size() < expected.size(); ++answers) {
        sent = cameraCommands();
    }
    QCOMPARE(sent, expected);
}

void KeyboardGimbalControllerTest::trackingKey_data()
{
    QTest::addColumn<double>("videoWidth");
    QTest::addColumn<double>("radius");

    QTest::newRow("width 1000") << 1000.0 << 0.02;
    QTest::newRow("narrow video: the whole frame") << 10.0 << 1.0;
    // Nothing to size the point by: nothing sent.
    QTest::newRow("no video width") << 0.0 << 0.0;
}

void KeyboardGimbalControllerTest::trackingKey()
{
    QFETCH(double, videoWidth);
    QFETCH(double, radius);

    QVERIFY(startWithGimbal(kCameraTrackingPoint));
    VehicleCameraControl *camera = discoverCamera();
    QVERIFY(camera);
    _keyboard->setVideoWidth(videoWidth);

    // F starts tracking the centre of the frame.
    QVERIFY(press(Qt::Key_F));
    QVERIFY(release(Qt::Key_F));
    if (videoWidth <= 0) {
        QVERIFY(!camera->trackingEnabled());
        QVERIFY(cameraCommands().isEmpty());
        return;
    }
    QVERIFY(camera->trackingEnabled());
    const QList<QList<double>> started = cameraCommands();
    QCOMPARE(started.size(), 2);
    QCOMPARE(started.first().first(), 2004.0);
    QCOMPARE(float(started.first().at(1)), 0.5f);
    QCOMPARE(float(started.first().at(2)), 0.5f);
    QCOMPARE(float(started.first().at(3)), float(radius));
    QCOMPARE(started.last(), (QList<double>{511, kTrackingImageStatus, 500000, 0}));

    // Direction keys stop while the camera tracks.
    QVERIFY(press(Qt::Key_W));
    _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
    QCOMPARE(_gimbal->pitchRate(), 0.0f);
    QVERIFY(!release(Qt::Key_W));

    // F again releases the target and switches tracking off.
    QVERIFY(press(Qt::Key_F));
    QVERIFY(release(Qt::Key_F));
    QVERIFY(!camera->trackingEnabled());
    QCOMPARE(cameraCommands().mid(2), (QList<QList<double>>{{2010, 0, 0, 0}, {511, kTrackingImageStatus, -1, 0}}));
}

void KeyboardGimbalControllerTest::goneCameraIsLeftAlone()
{
    QVERIFY(startWithGimbal(kCameraHasBasicZoom));
    QPointer<VehicleCameraControl> camera = discoverCamera();
    QVERIFY(camera);
    QVERIFY(press(Qt::Key_E));
    QCOMPARE(cameraCommands(), (QList<QList<double>>{{531, kContinuousZoom, 1, 0}}));

    // The camera falls silent while E is held, and its manager lists it no more.
    _fixture->advance(OBKCameraManager::kLostCameraMsecs + 1500);
    QVERIFY(_fixture->flushFromPeer());
    QTRY_VERIFY_WITH_TIMEOUT(!camera, 10000);
    QVERIFY(!listedCamera());
    QVERIFY(release(Qt::Key_E));
    QVERIFY(press(Qt::Key_Q));
    QVERIFY(release(Qt::Key_Q));
    QCOMPARE(cameraCommands().size(), 1);

    // Back again, it is a new camera with its own zoom.
    VehicleCameraControl *next = discoverCamera();
    QVERIFY(next);
    QVERIFY(press(Qt::Key_Q));
    QVERIFY(settle());
    QVERIFY(release(Qt::Key_Q));
    QCOMPARE(cameraCommands().mid(1),
             (QList<QList<double>>{{531, kContinuousZoom, -1, 0}, {531, kContinuousZoom, 0, 0}}));
}

OBK_REGISTER_TEST(KeyboardGimbalControllerTest);
#include "KeyboardGimbalControllerTest.moc"
