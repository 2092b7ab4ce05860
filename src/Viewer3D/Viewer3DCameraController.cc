/*
 * Turns gestures in screen pixels into changes of one camera pose: orbit centre, heading, tilt and
 * distance. Gestures find the ground under the cursor with groundPointAt and move the pose through
 * the setters, which signal only a real change. Pan and orbit come in pairs, where the begin call
 * stores the anchor or pivot that later calls work against. A viewport with positive width and
 * height has to be set first, since without one the gestures do nothing.
 */
#include "Viewer3DCameraController.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QQuaternion>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(Viewer3DCameraControllerLog, "Viewer3d.Viewer3DCameraController")

namespace {

double radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

} // namespace

Viewer3DCameraController::Viewer3DCameraController(QObject *parent)
    : QObject(parent)
{
}

void Viewer3DCameraController::setOrbitCenter(const QVector3D &center)
{
    if (center == _orbitCenter) {
        return;
    }
    _orbitCenter = center;
    emit orbitCenterChanged();
}

void Viewer3DCameraController::setHeading(double heading)
{
    if (heading == _heading) {
        return;
    }
    _heading = heading;
    emit headingChanged();
}

void Viewer3DCameraController::setTilt(double tilt)
{
    // Clamped before the comparison, so that asking for 90 while already at 85 changes nothing and
    // emits nothing.
    tilt = std::clamp(tilt, kMinTilt, kMaxTilt);
    if (tilt == _tilt) {
        return;
    }
    _tilt = tilt;
    emit tiltChanged();
}

void Viewer3DCameraController::setDistance(double distance)
{
    distance = std::clamp(distance, kMinDistance, kMaxDistance);
    if (distance == _distance) {
        return;
    }
    _distance = distance;
    emit distanceChanged();
}

void Viewer3DCameraController::setFieldOfView(double fieldOfView)
{
    if (fieldOfView == _fieldOfView) {
        return;
    }
    _fieldOfView = fieldOfView;
    emit fieldOfViewChanged();
}

void Viewer3DCameraController::setViewportSize(const QSizeF &size)
{
    // QSizeF's comparison is fuzzy and also sound at zero.
    if (size == _viewportSize) {
        return;
    }
    _viewportSize = size;
    emit viewportSizeChanged();
}

void Viewer3DCameraController::reset()
{
    lookAt(QVector3D(), 0.0, 0.0, 1500.0);
}

void Viewer3DCameraController::lookAt(const QVector3D &center, double heading, double tilt, double distance)
{
    setOrbitCenter(center);
    setHeading(heading);
    setTilt(tilt);
    setDistance(distance);
}

std::optional<QVector3D> Viewer3DCameraController::groundPointAt(const QPointF &screenPos) const
{
    if (!_viewportValid()) {
        return std::nullopt;
    }
    const double w = _viewportSize.width();
    const double h = _viewportSize.height();
    const double theta = radians(_heading);
    const double tau = radians(_tilt);
    const double e = std::tan(radians(_fieldOfView) / 2.0);
    const double sinT = std::sin(theta);
    const double cosT = std::cos(theta);
    const double sinTau = std::sin(tau);
    const double cosTau = std::cos(tau);

    // At heading 0 the camera sits above the centre and tilting moves it towards -y; heading turns
    // it counterclockwise seen from above.
    const QVector3D camera = _orbitCenter
                             + float(_distance) * QVector3D(float(sinT * sinTau), float(-cosT * sinTau), float(cosTau));
    const QVector3D right(float(cosT), float(sinT), 0.0f);
    const QVector3D up(float(-sinT * cosTau), float(cosT * cosTau), float(sinTau));
    const QVector3D forward(float(-sinT * sinTau), float(cosT * sinTau), float(-cosTau));
    // Offsets on an image plane one unit ahead; b is flipped because screen y grows downwards. In
    // an 800 x 600 viewport with a 60 degree field, the middle of the right edge gives a = 0.577 *
    // 1.333 = 0.77 and b = 0, which from 1500 straight up is about 1155 to the right.
    const float a = float((2.0 * screenPos.x() / w - 1.0) * e * (w / h));
    const float b = float((1.0 - 2.0 * screenPos.y() / h) * e);
    const QVector3D direction = a * right + b * up + forward;
    // A level or rising ray has no ground ahead of it, and the division below needs a nonzero z.
    if (direction.z() >= 0.0f) {
        return std::nullopt;
    }
    const float s = -camera.z() / direction.z();
    if (s <= 0.0f) {
        return std::nullopt;
    }
    return camera + s * direction;
}

void Viewer3DCameraController::beginPan(const QPointF &screenPos)
{
    const std::optional<QVector3D> ground = groundPointAt(screenPos);
    _panActive = ground.has_value();
    if (ground) {
        _panAnchor = *ground;
    }
}

// Moving the centre carries the camera along without turning it, so the ground under the cursor
// shifts by the same vector: with the anchor at x = 100 and the cursor now over x = 130, the
// centre moves by -30. Positions off the ground are skipped without ending the pan.
void Viewer3DCameraController::panTo(const QPointF &screenPos)
{
    if (!_panActive) {
        return;
    }
    const std::optional<QVector3D> ground = groundPointAt(screenPos);
    if (ground) {
        setOrbitCenter(_orbitCenter + (_panAnchor - *ground));
    }
}

void Viewer3DCameraController::_rotateAround(const QVector3D &pivot, double deltaHeading, double deltaTilt)
{
    // Clamped first so that the centre turns by the tilt really applied: 10 degrees from 80 become
    // 5.
    const double newTilt = std::clamp(_tilt + deltaTilt, kMinTilt, kMaxTilt);
    QVector3D center = _orbitCenter;
    if (deltaHeading != 0.0) {
        const QQuaternion turn = QQuaternion::fromAxisAndAngle(QVector3D(0, 0, 1), float(deltaHeading));
        center = pivot + turn.rotatedVector(center - pivot);
        setHeading(_heading + deltaHeading);
    }
    const double delta = newTilt - _tilt;
    if (delta != 0.0) {
        // Read after setHeading, because the tilt axis is the camera's right vector at the new
        // heading.
        const double h = radians(_heading);
        const QVector3D axis(float(std::cos(h)), float(std::sin(h)), 0.0f);
        const QQuaternion turn = QQuaternion::fromAxisAndAngle(axis, float(delta));
        center = pivot + turn.rotatedVector(center - pivot);
        setTilt(newTilt);
    }
    setOrbitCenter(center);
}

void Viewer3DCameraController::beginOrbit(const QPointF &screenPos)
{
    if (!_viewportValid()) {
        _orbitActive = false;
        return;
    }
    _orbitPivot = groundPointAt(screenPos).value_or(_orbitCenter);
    _orbitActive = true;
    _orbitLastPos = screenPos;
}

void Viewer3DCameraController::orbitTo(const QPointF &screenPos)
{
    if (!_orbitActive || !_viewportValid()) {
        return;
    }
    const QPointF delta = screenPos - _orbitLastPos;
    _orbitLastPos = screenPos;
    // A drag across the full width is one whole turn and across the full height 180 degrees. In an
    // 800 x 600 viewport, 80 pixels right and 60 up give +36 heading and +18 tilt.
    _rotateAround(_orbitPivot, delta.x() / _viewportSize.width() * 360.0,
                  -(delta.y() / _viewportSize.height() * 180.0));
}

void Viewer3DCameraController::rotateBy(double degrees, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    _rotateAround(groundPointAt(screenPos).value_or(_orbitCenter), degrees, 0.0);
}

void Viewer3DCameraController::tiltBy(double degrees, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    _rotateAround(groundPointAt(screenPos).value_or(_orbitCenter), 0.0, degrees);
}

void Viewer3DCameraController::zoomBy(double factor, const QPointF &screenPos)
{
    if (factor <= 0.0 || !_viewportValid()) {
        return;
    }
    const double newDistance = std::clamp(_distance * factor, kMinDistance, kMaxDistance);
    // Taken from the clamped distance, so that centre and distance scale alike at a limit: at 60,
    // a factor of 0.5 stops at 50 and gives 0.833.
    const double ratio = newDistance / _distance;
    if (ratio == 1.0) {
        return;
    }
    const std::optional<QVector3D> ground = groundPointAt(screenPos);
    if (ground) {
        // Scaling centre and distance by one ratio about the ground point slides the camera along
        // its line to that point, which therefore stays at the same pixel.
        setOrbitCenter(*ground + float(ratio) * (_orbitCenter - *ground));
    }
    qCDebug(Viewer3DCameraControllerLog) << "Zoom to distance" << newDistance;
    setDistance(newDistance);
}

void Viewer3DCameraController::zoom(double amount, const QPointF &screenPos)
{
    if (!_viewportValid()) {
        return;
    }
    // Positive amounts zoom in: 120 gives a factor of 0.887. The floor covers an exponential that
    // underflows to zero, a factor zoomBy ignores.
    zoomBy(std::max(0.001, std::exp(-0.001 * amount)), screenPos);
}

double Viewer3DCameraController::sceneUnitsPerPixel() const
{
    if (!_viewportValid()) {
        return 0.0;
    }
    return 2.0 * _distance * std::tan(radians(_fieldOfView) / 2.0) / _viewportSize.height();
}

static void obkRegisterViewer3DCameraControllerQmlType()
{
    qmlRegisterType<Viewer3DCameraController>("OBK", 1, 0, "Viewer3DCameraController");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DCameraControllerQmlType)
