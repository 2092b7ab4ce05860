#pragma once

#include <QtCore/QObject>

class Vehicle;

// Thin stand-in for component metadata of the vehicle, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class ComponentInformationManager : public QObject
{
    Q_OBJECT

public:
    explicit ComponentInformationManager(Vehicle *vehicle, QObject *parent = nullptr);

private:
    Vehicle *_vehicle = nullptr;
};
