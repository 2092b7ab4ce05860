#include "GimbalPeer.h"
#include "common/OBKTestMain.h"

#include "Comms/MAVLinkProtocol.h"
#include "FactSystem/Fact.h"
#include "Gimbal/KeyboardGimbalController.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Vehicle/MultiVehicleManager.h"

#include <QtCore/QPointF>
#include <QtGui/QKeyEvent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

// A camera as the keyboard control sees it: the properties and invokables it reaches by name.
// It only records: what the real camera sends for these calls belongs to the camera's tests.
class RecordingCamera : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasZoom MEMBER hasZoom CONSTANT)
    Q_PROPERTY(bool supportsTrackingPoint MEMBER supportsTrackingPoint CONSTANT)
    Q_PROPERTY(bool trackingImageIsActive MEMBER trackingImageIsActive CONSTANT)
    Q_PROPERTY(bool trackingEnabled READ trackingEnabled WRITE setTrackingEnabled)

public:
    bool hasZoom = true;
    bool supportsTrackingPoint = true;
    bool trackingImageIsActive = false;
    QStringList calls;

    bool trackingEnabled() const { return _trackingEnabled; }
    void setTrackingEnabled(bool enabled)
    {
        _trackingEnabled = enabled;
        calls.append(QStringLiteral("setTrackingEnabled(%1)").arg(enabled));
    }
    Q_INVOKABLE void startZoom(int direction) { calls.append(QStringLiteral("startZoom(%1)").arg(direction)); }
    Q_INVOKABLE void stopZoom() { calls.append(QStringLiteral("stopZoom")); }
    Q_INVOKABLE void startTrackingPoint(QPointF point, double radius)
    {
        calls.append(QStringLiteral("startTrackingPoint(%1,%2,%3)").arg(point.x()).arg(point.y()).arg(radius));
    }
    Q_INVOKABLE void stopTracking() { calls.append(QStringLiteral("stopTracking")); }

private:
    bool _trackingEnabled = false;
};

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
    void zoomKeys();
    void trackingKey_data();
    void trackingKey();
    void goneCameraIsLeftAlone();

private:
    bool startWithGimbal();
    // Sends one key event to the window; true when the keyboard control took it.
    bool key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    bool press(int k) { return key(QEvent::KeyPress, k); }
    bool release(int k) { return key(QEvent::KeyRelease, k); }
    QList<QJsonObject> ratesAtPeer();
    // Makes `camera` the active vehicle's current camera; false when the camera manager keeps its own.
    bool useCamera(QObject *camera);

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

bool KeyboardGimbalControllerTest::startWithGimbal()
{
    QString error;
    if (!_fixture->start(GimbalPeer::config({{"control", QJsonObject{{"sysid", MAVLinkProtocol::getSystemId()},
                                                                      {"compid", 190}}}}),
                         &error)) {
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

bool KeyboardGimbalControllerTest::useCamera(QObject *camera)
{
    QObject *manager = _fixture->vehicle()->property("cameraManager").value<QObject *>();
    if (!manager) {
        return false;
    }
    // The stand-in manager takes it as a dynamic property; a manager with its own camera keeps it.
    (void)manager->setProperty("currentCameraInstance", QVariant::fromValue(camera));
    return manager->property("currentCameraInstance").value<QObject *>() == camera;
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

void KeyboardGimbalControllerTest::zoomKeys()
{
    QVERIFY(startWithGimbal());
    RecordingCamera camera;
    if (!useCamera(&camera)) {
        QSKIP("the camera manager publishes its own current camera: drive the scripted camera instead");
    }

    // E, then Q; E released while Q is still down.
    QVERIFY(press(Qt::Key_E));
    QVERIFY(press(Qt::Key_Q));
    QVERIFY(release(Qt::Key_E));
    QVERIFY(release(Qt::Key_Q));
    QCOMPARE(camera.calls, (QStringList{"startZoom(1)", "stopZoom", "startZoom(-1)", "stopZoom"}));

    // A camera without zoom: taken, nothing called.
    camera.hasZoom = false;
    camera.calls.clear();
    QVERIFY(press(Qt::Key_E));
    QVERIFY(release(Qt::Key_E));
    QVERIFY(camera.calls.isEmpty());
}

void KeyboardGimbalControllerTest::trackingKey_data()
{
    QTest::addColumn<double>("videoWidth");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("width 1000") << 1000.0
                                << QStringList{"setTrackingEnabled(1)", "startTrackingPoint(0.5,0.5,0.02)",
                                               "setTrackingEnabled(0)"};
    QTest::newRow("narrow video: the whole frame") << 10.0
                                                   << QStringList{"setTrackingEnabled(1)",
                                                                  "startTrackingPoint(0.5,0.5,1)",
                                                                  "setTrackingEnabled(0)"};
    QTest::newRow("no video width") << 0.0 << QStringList{};
}

void KeyboardGimbalControllerTest::trackingKey()
{
    QFETCH(double, videoWidth);
    QFETCH(QStringList, calls);

    QVERIFY(startWithGimbal());
    RecordingCamera camera;
    if (!useCamera(&camera)) {
        QSKIP("the camera manager publishes its own current camera: drive the scripted camera instead");
    }
    _keyboard->setVideoWidth(videoWidth);

    // F starts tracking the centre of the frame; F again releases it and switches tracking off.
    QVERIFY(press(Qt::Key_F));
    QVERIFY(release(Qt::Key_F));
    QVERIFY(press(Qt::Key_F));
    QVERIFY(release(Qt::Key_F));
    QCOMPARE(camera.calls, calls);

    // Direction keys stop while the camera tracks.
    if (!calls.isEmpty()) {
        camera.setTrackingEnabled(true);
        QVERIFY(press(Qt::Key_W));
        _fixture->clock().advance(KeyboardGimbalController::kHoldTickMsecs);
        QCOMPARE(_gimbal->pitchRate(), 0.0f);
        QVERIFY(!release(Qt::Key_W));
    }
}

void KeyboardGimbalControllerTest::goneCameraIsLeftAlone()
{
    QVERIFY(startWithGimbal());
    auto *camera = new RecordingCamera;
    if (!useCamera(camera)) {
        delete camera;
        QSKIP("the camera manager publishes its own current camera: drive the scripted camera instead");
    }
    QVERIFY(press(Qt::Key_E));
    QCOMPARE(camera->calls, QStringList{"startZoom(1)"});
    // The camera goes, and its manager lists it no more.
    delete camera;
    (void)useCamera(nullptr);
    QVERIFY(release(Qt::Key_E));
    // A new camera gets its own zoom; nothing reached the gone one.
    RecordingCamera next;
    QVERIFY(useCamera(&next));
    QVERIFY(press(Qt::Key_Q));
    QVERIFY(release(Qt::Key_Q));
    QCOMPARE(next.calls, (QStringList{"startZoom(-1)", "stopZoom"}));
    (void)useCamera(nullptr);
}

OBK_REGISTER_TEST(KeyboardGimbalControllerTest);
#include "KeyboardGimbalControllerTest.moc"
