/*
 * Collects the arrival times of one system's HEARTBEATs from the vehicle's events and works out
 * count, rate and gap over a window set by begin() and end(). Both window ends are times the
 * vehicle reports in answer to a mark, so they compare directly with the arrivals. The figures are
 * computed on demand, and describe the window once end() has returned true.
 */
#include "GcsHeartbeatRateMeter.h"

#include "common/OBKTestHelpers.h"
#include "common/ScriptedVehicle.h"

#include <QtCore/QJsonObject>

#include <algorithm>

GcsHeartbeatRateMeter::GcsHeartbeatRateMeter(ScriptedVehicle *vehicle, int gcsSystemId, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _gcsSystemId(gcsSystemId)
{
    connect(vehicle, &ScriptedVehicle::eventReceived, this, &GcsHeartbeatRateMeter::_heard);
}

void GcsHeartbeatRateMeter::_heard(const QJsonObject &event)
{
    if (event.value(QStringLiteral("event")).toString() == QLatin1String("message")
        && event.value(QStringLiteral("name")).toString() == QLatin1String("HEARTBEAT")
        && event.value(QStringLiteral("sysid")).toInt() == _gcsSystemId) {
        _arrivals.append(event.value(QStringLiteral("at")).toDouble());
    }
}

// Without an answer *at keeps its value: after begin(), a failed end() leaves _end at -1, and
// seconds() and rate() give 0.
bool GcsHeartbeatRateMeter::_mark(double *at)
{
    _vehicle->command({{"do", "mark"}});
    const QJsonObject mark = _vehicle->waitForEvent(QStringLiteral("mark"), {}, OBKTest::peerStartMs);
    if (mark.isEmpty()) {
        return false;
    }
    *at = mark.value(QStringLiteral("at")).toDouble();
    return true;
}

bool GcsHeartbeatRateMeter::begin()
{
    _end = -1;
    return _mark(&_begin);
}

bool GcsHeartbeatRateMeter::end()
{
    return _begin >= 0 && _mark(&_end);
}

int GcsHeartbeatRateMeter::beats() const
{
    return int(std::count_if(_arrivals.cbegin(), _arrivals.cend(), [this](double at) { return at >= _begin && at <= _end; }));
}

double GcsHeartbeatRateMeter::seconds() const
{
    return _end > _begin ? (_end - _begin) / 1000.0 : 0.0;
}

double GcsHeartbeatRateMeter::rate() const
{
    return seconds() > 0 ? beats() / seconds() : 0.0;
}

double GcsHeartbeatRateMeter::longestGapSeconds() const
{
    // Starting from _begin counts the wait before the first beat: with begin 1000, beats at 2000
    // and 4500 and end 5000, the gaps are 1000, 2500 and 500, giving 2.5 s.
    double previous = _begin;
    double longest = 0;
    for (const double at : _arrivals) {
        if (at < _begin || at > _end) {
            continue;
        }
        longest = std::max(longest, at - previous);
        previous = at;
    }
    return std::max(longest, _end - previous) / 1000.0;
}

QString GcsHeartbeatRateMeter::summary() const
{
    return QStringLiteral("%1 heartbeats in %2 s (%3 a second), longest gap %4 s")
        .arg(beats())
        .arg(seconds(), 0, 'f', 1)
        .arg(rate(), 0, 'f', 2)
        .arg(longestGapSeconds(), 0, 'f', 1);
}
