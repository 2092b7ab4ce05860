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
    // False until the first complete parameter load has been checked.
    bool setupComplete() const { return _setupComplete; }

    // Runs each time the vehicle's parameters have become ready, before that is announced.
    virtual void parametersReadyPreChecks();

signals:
    void setupCompleteChanged();

private:
    Vehicle *_vehicle = nullptr;
    bool _setupComplete = false;
};
