#pragma once

#include <QtCore/QObject>

class Vehicle;

// Stand-in until autotune lands: the vehicle's autotune helper.
class Autotune : public QObject
{
    Q_OBJECT

public:
    explicit Autotune(Vehicle *vehicle);
    ~Autotune() override;

    Vehicle *vehicle() const { return _vehicle; }

private:
    Vehicle *_vehicle = nullptr;
};
