/*
 * Stands in for a positioning backend: feed() emits the given position at once, while the start
 * and stop calls only flip a flag.
 */
#pragma once

#include <QtPositioning/QGeoPositionInfoSource>

// A position source a test feeds by hand.
class ScriptedPositionSource : public QGeoPositionInfoSource
{
public:
    explicit ScriptedPositionSource(int minimumIntervalMs, QObject *parent = nullptr)
        : QGeoPositionInfoSource(parent)
        , _minimumIntervalMs(minimumIntervalMs)
    {
    }
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return _minimumIntervalMs; }
    Error error() const override { return NoError; }
    void startUpdates() override { running = true; }
    void stopUpdates() override { running = false; }
    // Sends neither a position nor an error; a test answers with feed().
    void requestUpdate(int) override {}

    void feed(const QGeoPositionInfo &info) { emit positionUpdated(info); }

    // Lets a test see whether updates were requested; feed() emits regardless of it.
    bool running = false;

private:
    const int _minimumIntervalMs;
};
