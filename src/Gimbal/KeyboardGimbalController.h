#pragma once

#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class GimbalController;
class Vehicle;

// Steers the active vehicle's gimbal (W/A/S/D or the arrows), zooms its current camera (E, Q)
// and starts or releases point tracking (F) from the keyboard, through an application-wide event
// filter while `active`. The camera is reached through its published properties and invokables,
// so this needs no camera header.
class KeyboardGimbalController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(double videoWidth READ videoWidth WRITE setVideoWidth NOTIFY videoWidthChanged)

public:
    // Held keys with no key event for this long are taken as a lost release.
    static constexpr qint64 kLostReleaseMsecs = 30000;
    static constexpr int kHoldTickMsecs = 100;
    // The radius of a click's tracking target, in pixels.
    static constexpr double kTrackingRadiusPixels = 20.0;

    explicit KeyboardGimbalController(QObject *parent = nullptr);
    ~KeyboardGimbalController() override;

    bool active() const { return _active; }
    void setActive(bool active);
    double videoWidth() const { return _videoWidth; }
    void setVideoWidth(double width);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void activeChanged();
    void videoWidthChanged();

private slots:
    void _onHoldTick();

private:
    enum Axis : uint8_t { AxisUp = 1, AxisDown = 2, AxisLeft = 4, AxisRight = 8 };
    enum Zoom : uint8_t { ZoomIn = 1, ZoomOut = 2 };

    void _setHeldAxes(uint8_t axes);
    void _setHeldZoom(uint8_t zoom);
    void _applyZoom();
    void _toggleTracking();
    void _releaseAll();
    void _updateHoldTimer();
    void _touchKeyEvent();
    static QObject *_currentCamera();

    bool _active = false;
    uint8_t _heldAxes = 0;
    uint8_t _heldZoom = 0;
    bool _trackingKeyDown = false;
    double _videoWidth = 0;
    QPointer<GimbalController> _rateController;
    QPointer<QObject> _zoomCamera;
    int32_t _appliedZoom = 0;
    QPointer<QObject> _trackingCamera;
    bool _weEnabledTracking = false;
    OBKTimer _holdTimer;
    qint64 _lastKeyEventMsecs = -1; // on the program's clock; -1 before the first key
};
