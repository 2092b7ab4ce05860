#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for the initial-connect sequence, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class InitialConnectStateMachine : public QObject
{
    Q_OBJECT

public:
    explicit InitialConnectStateMachine(Vehicle *vehicle, QObject *parent = nullptr);

    void start() { _running = true; }
    bool isRunning() const { return _running; }

signals:
    void progressUpdate(float progress);

private:
    Vehicle *_vehicle = nullptr;
    bool _running = false;
};
