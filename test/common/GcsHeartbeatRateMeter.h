#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class ScriptedVehicle;

// The ground station's HEARTBEATs as a scripted vehicle received them, timed by the vehicle's own
// clock: the test's process (in a window test, the program's too) may be held while they arrive
// and read the vehicle's reports of them late. Between begin() and end() it gives the rate and
// the longest time without one, the ends of the measurement counting as heartbeats' edges.
class GcsHeartbeatRateMeter : public QObject
{
    Q_OBJECT

public:
    explicit GcsHeartbeatRateMeter(ScriptedVehicle *vehicle, int gcsSystemId = 255, QObject *parent = nullptr);

    // Marks the start and the end of the measurement on the vehicle's clock; false when the vehicle
    // did not answer within the bound.
    bool begin();
    bool end();

    int beats() const;
    double seconds() const;
    double rate() const;
    double longestGapSeconds() const;
    // "N heartbeats in S s (R a second), longest gap G s", for a failed check.
    QString summary() const;

private:
    bool _mark(double *at);
    void _heard(const QJsonObject &event);

    ScriptedVehicle *_vehicle;
    int _gcsSystemId;
    QList<double> _arrivals; // the vehicle's clock, ms
    double _begin = -1;
    double _end = -1;
};
