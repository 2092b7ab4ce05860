#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for the autopilot's standard modes, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class StandardModes : public QObject
{
    Q_OBJECT

public:
    explicit StandardModes(Vehicle *vehicle, QObject *parent = nullptr);

    // Asks for the mode list again when the sequence number changed.
    void availableModesMonitorReceived(uint8_t seq);
    // Completes at once, from the event loop, until the mode protocol is built.
    void request();

signals:
    void modesUpdated();
    void requestCompleted();

private:
    Vehicle *_vehicle = nullptr;
};
