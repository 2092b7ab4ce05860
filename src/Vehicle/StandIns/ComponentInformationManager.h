#pragma once

#include <QtCore/QObject>

#include <functional>

class Vehicle;

// Thin stand-in for component metadata of the vehicle, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class ComponentInformationManager : public QObject
{
    Q_OBJECT

public:
    explicit ComponentInformationManager(Vehicle *vehicle, QObject *parent = nullptr);

    // Calls `completion` from the event loop, until the metadata protocol is built.
    void requestAllComponentInformation(std::function<void()> completion);

signals:
    void progressUpdate(float progress);

private:
    Vehicle *_vehicle = nullptr;
};
