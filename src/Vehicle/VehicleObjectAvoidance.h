#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>

class Fact;
class Vehicle;
struct mavlink_obstacle_distance_t;

// Obstacle distances around a vehicle for the map, and collision prevention switched on and
// off through the vehicle's "CP_DIST" parameter.
class VehicleObjectAvoidance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(QList<int> distances READ distances NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(qreal increment READ increment NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int minDistance READ minDistance NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int maxDistance READ maxDistance NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(qreal angleOffset READ angleOffset NOTIFY objectAvoidanceChanged)
    Q_PROPERTY(int gridSize READ gridSize NOTIFY objectAvoidanceChanged)

public:
    // What one OBSTACLE_DISTANCE message tells, with the grid computed from it.
    struct Obstacles
    {
        QList<int> distances; // cm
        double increment = 0.0; // degrees
        int minDistance = 0; // cm
        int maxDistance = 0; // cm
        double angleOffset = 0.0; // degrees
        QList<QPointF> grid;
        QList<int> gridDistances;
    };

    explicit VehicleObjectAvoidance(Vehicle *vehicle);

    bool available() const { return !_obstacles.distances.isEmpty(); }
    bool enabled() const;
    QList<int> distances() const { return _obstacles.distances; }
    double increment() const { return _obstacles.increment; }
    int minDistance() const { return _obstacles.minDistance; }
    int maxDistance() const { return _obstacles.maxDistance; }
    double angleOffset() const { return _obstacles.angleOffset; }
    int gridSize() const { return int(_obstacles.grid.size()); }

    // The vehicle hands over each obstacle message.
    void setObstacles(const Obstacles &obstacles);
    // One OBSTACLE_DISTANCE; `headingDegrees` is the vehicle's setpoint yaw the sectors turn with.
    void handleObstacleDistance(const mavlink_obstacle_distance_t &obstacle, double headingDegrees);

    // Turns collision prevention on at this distance (cm), or off; nothing without "CP_DIST".
    Q_INVOKABLE void start(int minDistance);
    Q_INVOKABLE void stop();
    // A null point, or 0, out of range.
    Q_INVOKABLE QPointF grid(int i) const;
    Q_INVOKABLE int distance(int i) const;

signals:
    void objectAvoidanceChanged();

private:
    Fact *_collisionPreventionDistance() const;
    void _setCollisionPreventionDistance(int value);

    Vehicle *_vehicle = nullptr;
    Obstacles _obstacles;
};
