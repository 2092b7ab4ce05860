/*
 * Turns key presses seen by an application-wide event filter into gimbal rates, camera zoom and
 * point tracking for the active vehicle. Held axis and zoom keys are kept as bit masks, and
 * changes to them pass through two setters that start or stop the shared hold timer. Gimbal rates
 * go out from the timer's tick, whereas zoom and tracking act directly on the key event. The
 * controller and camera that were started are remembered, so the matching stop reaches them even
 * after the active vehicle has changed.
 */
#include "KeyboardGimbalController.h"

#include "Gimbal/GimbalController.h"
#include "Settings/GimbalControllerSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

OBK_LOGGING_CATEGORY(KeyboardGimbalControllerLog, "Gimbal.KeyboardGimbalController")

namespace {

// At most one of the three fields is set for a key; the else-if chains in eventFilter() rely on
// that.
struct KeyClass
{
    uint8_t axis = 0;
    uint8_t zoom = 0;
    bool tracking = false;

    bool any() const { return axis != 0 || zoom != 0 || tracking; }
};

// The numbers must stay equal to the Axis and Zoom enum bits in the header: up 1, down 2, left 4,
// right 8, zoom in 1, zoom out 2. Keys that share a case share one held bit.
KeyClass classify(int key)
{
    switch (key) {
    case Qt::Key_W:
    case Qt::Key_Up:
        return {1, 0, false};
    case Qt::Key_S:
    case Qt::Key_Down:
        return {2, 0, false};
    case Qt::Key_A:
    case Qt::Key_Left:
        return {4, 0, false};
    case Qt::Key_D:
    case Qt::Key_Right:
        return {8, 0, false};
    case Qt::Key_E:
        return {0, 1, false};
    case Qt::Key_Q:
        return {0, 2, false};
    case Qt::Key_F:
        return {0, 0, true};
    default:
        return {};
    }
}

// Text fields and open popups keep their keys.
bool focusWantsKeys(QQuickWindow *window)
{
    // The walk goes up through the parents because the focused item may sit deep inside a popup,
    // whose ancestor is the overlay. With no focused item the loop is skipped and the keys are
    // free to use.
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        if ((item->flags() & QQuickItem::ItemAcceptsInputMethod) || item->inherits("QQuickOverlay")) {
            return true;
        }
    }
    return false;
}

// A null object and a property the object lacks both read as false, so callers can pass
// _currentCamera() unchecked.
bool boolProperty(const QObject *object, const char *name)
{
    return object && object->property(name).toBool();
}

QString binary(uint8_t bits)
{
    return QString::number(bits, 2);
}

} // namespace

KeyboardGimbalController::KeyboardGimbalController(QObject *parent)
    : QObject(parent)
{
    qCDebug(KeyboardGimbalControllerLog) << "New keyboard gimbal controller" << this;
    _holdTimer.setInterval(kHoldTickMsecs);
    (void)connect(&_holdTimer, &OBKTimer::timeout, this, &KeyboardGimbalController::_onHoldTick);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        (void)connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            // A null focus window means no window of the application has the focus, so key
            // releases may never arrive here.
            if (!window) {
                _releaseAll();
            }
        });
    }
    if (MultiVehicleManager *manager = MultiVehicleManager::instance()) {
        (void)connect(manager, &MultiVehicleManager::activeVehicleChanged, this, [this] { _releaseAll(); });
    }
}

KeyboardGimbalController::~KeyboardGimbalController()
{
    if (_active) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    // Runs while the members still exist, so a moving gimbal or zoom gets its stop before the
    // timer and pointers are destroyed.
    _releaseAll();
    qCDebug(KeyboardGimbalControllerLog) << "Keyboard gimbal controller gone" << this;
}

void KeyboardGimbalController::setActive(bool active)
{
    if (active == _active) {
        return;
    }
    _active = active;
    qCDebug(KeyboardGimbalControllerLog) << "active" << active;
    if (active) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        _releaseAll();
    }
    emit activeChanged();
}

void KeyboardGimbalController::setVideoWidth(double width)
{
    if (std::abs(width - _videoWidth) <= 1e-12) {
        return;
    }
    _videoWidth = width;
    emit videoWidthChanged();
}

// Goes through the setters rather than clearing the masks, since they send the stops. With nothing
// held it sends nothing, and a target being tracked stays tracked.
void KeyboardGimbalController::_releaseAll()
{
    _trackingKeyDown = false;
    _setHeldAxes(0);
    _setHeldZoom(0);
}

void KeyboardGimbalController::_touchKeyEvent()
{
    _lastKeyEventMsecs = OBKClock::nowMsecs();
}

bool KeyboardGimbalController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // An application-wide filter sees the same key event again for each item it is delivered to.
    // Accepting it only at the window handles it once, before any item gets it.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !qobject_cast<QQuickWindow *>(watched)) {
        return QObject::eventFilter(watched, event);
    }
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const KeyClass key = classify(keyEvent->key());

    if (type == QEvent::KeyPress) {
        // Key combinations such as Ctrl+S are passed on. The keypad modifier is tolerated because
        // some platforms set it on the arrow keys.
        if (!key.any() || (keyEvent->modifiers() & ~Qt::KeypadModifier).toInt() != 0 ||
            focusWantsKeys(static_cast<QQuickWindow *>(watched))) {
            return QObject::eventFilter(watched, event);
        }
        _touchKeyEvent();
        // Auto-repeat only refreshes the time of the last key event. Axes dropped by _releaseAll()
        // therefore stay dropped until a real new press, and holding F toggles tracking once.
        if (keyEvent->isAutoRepeat()) {
            return true;
        }
        if (key.axis) {
            _setHeldAxes(_heldAxes | key.axis);
        } else if (key.zoom) {
            _setHeldZoom(_heldZoom | key.zoom);
        } else {
            _trackingKeyDown = true;
            _toggleTracking();
        }
        return true;
    }

    // A release is taken only for what this controller holds, whatever has the focus now.
    const bool ours = (key.axis && (_heldAxes & key.axis)) || (key.zoom && (_heldZoom & key.zoom)) ||
                      (key.tracking && _trackingKeyDown);
    if (!ours) {
        return QObject::eventFilter(watched, event);
    }
    if (keyEvent->isAutoRepeat()) {
        return true;
    }
    _touchKeyEvent();
    if (key.axis) {
        _setHeldAxes(_heldAxes & ~key.axis);
    } else if (key.zoom) {
        _setHeldZoom(_heldZoom & ~key.zoom);
    } else {
        _trackingKeyDown = false;
    }
    return true;
}

void KeyboardGimbalController::_updateHoldTimer()
{
    // The timer also runs for zoom alone, where its tick serves only to detect a lost release.
    if (_heldAxes == 0 && _heldZoom == 0) {
        _holdTimer.stop();
    } else if (!_holdTimer.isActive()) {
        _touchKeyEvent();
        _holdTimer.start();
    }
}

void KeyboardGimbalController::_setHeldAxes(uint8_t axes)
{
    if (axes == _heldAxes) {
        return;
    }
    _heldAxes = axes;
    qCDebug(KeyboardGimbalControllerLog) << "held axes" << binary(axes);
    // _rateController is set only by a tick that sent rates, so a key let go before the first tick
    // sends no stop.
    if (axes == 0 && _rateController) {
        // Zero rates plus the stopping burst; the pointer is cleared first, in case the stop re-enters.
        const QPointer<GimbalController> controller = std::exchange(_rateController, nullptr);
        controller->gimbalOnScreenControlStop();
    }
    _updateHoldTimer();
}

void KeyboardGimbalController::_setHeldZoom(uint8_t zoom)
{
    if (zoom == _heldZoom) {
        return;
    }
    _heldZoom = zoom;
    qCDebug(KeyboardGimbalControllerLog) << "held zoom" << binary(zoom);
    _applyZoom();
    _updateHoldTimer();
}

QObject *KeyboardGimbalController::_currentCamera()
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = manager ? manager->activeVehicle() : nullptr;
    if (!vehicle) {
        return nullptr;
    }
    auto *cameraManager = vehicle->property("cameraManager").value<QObject *>();
    return cameraManager ? cameraManager->property("currentCameraInstance").value<QObject *>() : nullptr;
}

void KeyboardGimbalController::_applyZoom()
{
    // Opposite keys cancel: with zoom in held (1), adding zoom out gives 1 - 1 = 0 and stops the
    // zoom; letting go of zoom out gives 1 again and restarts it.
    const int direction = ((_heldZoom & ZoomIn) ? 1 : 0) - ((_heldZoom & ZoomOut) ? 1 : 0);
    if (direction == _appliedZoom) {
        return;
    }
    _appliedZoom = direction;
    if (direction != 0) {
        QObject *camera = _currentCamera();
        if (camera && boolProperty(camera, "hasZoom")) {
            qCDebug(KeyboardGimbalControllerLog) << "zoom" << direction;
            _zoomCamera = camera;
            (void)QMetaObject::invokeMethod(camera, "startZoom", Q_ARG(int, direction));
        } else {
            qCDebug(KeyboardGimbalControllerLog) << "zoom" << direction << "ignored: no camera that can zoom";
            // Back to 0 because nothing was started, so the key's release finds no change and
            // sends no stop.
            _appliedZoom = 0;
        }
        return;
    }
    // The stop goes to the camera that was started, not the current one; the pointer is null if
    // that camera has been destroyed.
    if (_zoomCamera) {
        const QPointer<QObject> camera = std::exchange(_zoomCamera, nullptr);
        (void)QMetaObject::invokeMethod(camera.data(), "stopZoom");
    }
}

void KeyboardGimbalController::_onHoldTick()
{
    // Auto-repeat presses keep moving this time forward. With the last event at 5000 ms, a tick at
    // 35000 still passes and one at 35100 releases everything.
    if (_lastKeyEventMsecs >= 0 && OBKClock::nowMsecs() - _lastKeyEventMsecs > kLostReleaseMsecs) {
        qCWarning(KeyboardGimbalControllerLog) << "no key event in" << kLostReleaseMsecs
                                               << "ms while keys were held, releasing: the key up was lost";
        _releaseAll();
        return;
    }
    if (_heldAxes == 0) {
        return;
    }
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    Vehicle *vehicle = manager ? manager->activeVehicle() : nullptr;
    GimbalController *controller = vehicle ? vehicle->gimbalController() : nullptr;
    // Clearing the axes stops the gimbal through the remembered controller, so it works even when
    // the vehicle is gone. The keys must be pressed anew to steer again.
    if (boolProperty(_currentCamera(), "trackingEnabled") || !controller || !controller->activeGimbal()) {
        _setHeldAxes(0);
        return;
    }
    // Read on every tick, so a changed setting takes effect while a key is held.
    const float speed = SettingsManager::instance()->gimbalControllerSettings()->keyboardSpeed()->rawValue().toFloat();
    const auto held = [this](uint8_t bit) { return (_heldAxes & bit) ? 1.0f : 0.0f; };
    _rateController = controller;
    // With up and right held (mask 9) and a speed of 10, both rates are 10; adding down makes the
    // pitch rate 0 while yaw continues.
    controller->setRates((held(AxisUp) - held(AxisDown)) * speed, (held(AxisRight) - held(AxisLeft)) * speed);
}

void KeyboardGimbalController::_toggleTracking()
{
    QObject *camera = _currentCamera();
    if (!camera) {
        qCDebug(KeyboardGimbalControllerLog) << "tracking ignored: no camera";
        return;
    }
    // Tracking that is merely enabled, with no target, does not count as a release: the press
    // falls through and starts a target.
    if (boolProperty(camera, "trackingEnabled") &&
        (_trackingCamera == camera || boolProperty(camera, "trackingImageIsActive"))) {
        qCDebug(KeyboardGimbalControllerLog) << "releasing the tracked target";
        _trackingCamera = nullptr;
        // If this class switched tracking on, it switches it off again; otherwise only the target
        // is dropped and the mode stays as it was found.
        if (_weEnabledTracking) {
            _weEnabledTracking = false;
            // Switching tracking off stops it on the camera too.
            (void)camera->setProperty("trackingEnabled", false);
        } else {
            (void)QMetaObject::invokeMethod(camera, "stopTracking");
        }
        return;
    }
    const bool pointTracking = boolProperty(camera, "supportsTrackingPoint");
    // A width of 0, the initial value, must stop here because the radius is divided by it.
    if (!pointTracking || _videoWidth <= 0) {
        qCDebug(KeyboardGimbalControllerLog) << "tracking ignored: point tracking" << pointTracking << "video width"
                                             << _videoWidth;
        return;
    }
    if (!boolProperty(camera, "trackingEnabled")) {
        (void)camera->setProperty("trackingEnabled", true);
        _weEnabledTracking = true;
    }
    // The radius is a fraction of the video width: 20 / 1280 = 0.015625. A width below 20 would
    // give more than 1 and is capped.
    const double radius = std::min(kTrackingRadiusPixels / _videoWidth, 1.0);
    qCDebug(KeyboardGimbalControllerLog) << "tracking the centre of the frame, radius" << radius;
    _trackingCamera = camera;
    (void)QMetaObject::invokeMethod(camera, "startTrackingPoint", Q_ARG(QPointF, QPointF(0.5, 0.5)),
                                    Q_ARG(double, radius));
}

static void obkRegisterGimbalQmlTypes()
{
    qmlRegisterType<KeyboardGimbalController>("OBK", 1, 0, "KeyboardGimbalController");
}
// Runs the registration when the application object is constructed, so the type is known before
// QML is loaded after that.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterGimbalQmlTypes)
