#pragma once

#include <QtCore/QObject>

class Vehicle;

// Stand-in until the vehicle setup pages land: the per-vehicle setup plug-in.
class AutoPilotPlugin : public QObject
{
    Q_OBJECT

public:
    AutoPilotPlugin(Vehicle *vehicle, QObject *parent);
    ~AutoPilotPlugin() override;

    Vehicle *vehicle() const { return _vehicle; }

private:
    Vehicle *_vehicle = nullptr;
};
