#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The 3D view's orbit camera: it looks at orbitCenter from distance, turned by heading about the
// vertical axis and tilted away from straight down. Gestures are anchored to the ground plane
// z = 0: a pan keeps the grabbed point under the cursor, a zoom keeps the point under the cursor
// fixed and an orbit turns around the point under the cursor. Lengths are scene units.
class Viewer3DCameraController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QVector3D orbitCenter READ orbitCenter WRITE setOrbitCenter NOTIFY orbitCenterChanged)
    Q_PROPERTY(double heading READ heading WRITE setHeading NOTIFY headingChanged)
    Q_PROPERTY(double tilt READ tilt WRITE setTilt NOTIFY tiltChanged)
    Q_PROPERTY(double distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(double fieldOfView READ fieldOfView WRITE setFieldOfView NOTIFY fieldOfViewChanged)
    Q_PROPERTY(QSizeF viewportSize READ viewportSize WRITE setViewportSize NOTIFY viewportSizeChanged)

public:
    static constexpr double kMinTilt = 0.0;
    static constexpr double kMaxTilt = 85.0;
    static constexpr double kMinDistance = 50.0;
    static constexpr double kMaxDistance = 50000.0;

    explicit Viewer3DCameraController(QObject *parent = nullptr);

    QVector3D orbitCenter() const { return _orbitCenter; }
    double heading() const { return _heading; }
    double tilt() const { return _tilt; }
    double distance() const { return _distance; }
    double fieldOfView() const { return _fieldOfView; }
    QSizeF viewportSize() const { return _viewportSize; }

    void setOrbitCenter(const QVector3D &center);
    void setHeading(double heading);
    void setTilt(double tilt);
    void setDistance(double distance);
    void setFieldOfView(double fieldOfView);
    void setViewportSize(const QSizeF &size);

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lookAt(const QVector3D &center, double heading, double tilt, double distance);
    Q_INVOKABLE void beginPan(const QPointF &screenPos);
    Q_INVOKABLE void panTo(const QPointF &screenPos);
    Q_INVOKABLE void beginOrbit(const QPointF &screenPos);
    Q_INVOKABLE void orbitTo(const QPointF &screenPos);
    Q_INVOKABLE void rotateBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void tiltBy(double degrees, const QPointF &screenPos);
    Q_INVOKABLE void zoom(double amount, const QPointF &screenPos);
    Q_INVOKABLE void zoomBy(double factor, const QPointF &screenPos);
    // The size of one screen pixel at the orbit centre's distance; 0 without a viewport.
    Q_INVOKABLE double sceneUnitsPerPixel() const;

    // The point of the plane z = 0 seen at a screen position, if the ray reaches it.
    std::optional<QVector3D> groundPointAt(const QPointF &screenPos) const;

signals:
    void orbitCenterChanged();
    void headingChanged();
    void tiltChanged();
    void distanceChanged();
    void viewportSizeChanged();
    void fieldOfViewChanged();

private:
    bool _viewportValid() const { return _viewportSize.width() > 0 && _viewportSize.height() > 0; }
    void _rotateAround(const QVector3D &pivot, double deltaHeading, double deltaTilt);

    QVector3D _orbitCenter;
    double _heading = 0.0;
    double _tilt = 0.0;
    double _distance = 1500.0;
    double _fieldOfView = 60.0;
    QSizeF _viewportSize{-1.0, -1.0};

    QVector3D _panAnchor;
    bool _panActive = false;
    QVector3D _orbitPivot;
    bool _orbitActive = false;
    QPointF _orbitLastPos;
};
