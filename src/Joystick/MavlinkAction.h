#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

class Vehicle;

// One user-defined MAVLink command with fixed parameters, named by its label.
class MavlinkAction : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Vehicle/Vehicle.h")
    QML_ELEMENT

    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)

public:
    explicit MavlinkAction(QObject *parent = nullptr);
    MavlinkAction(const QString &label, const QString &description, int command, int compId,
                  const std::array<float, 7> &params, QObject *parent);

    QString label() const { return _label; }
    QString description() const { return _description; }

    // COMMAND_LONG through the vehicle's command queue; nothing for a null vehicle.
    Q_INVOKABLE void sendTo(Vehicle *vehicle) const;

private:
    QString _label;
    QString _description;
    int _command = 60073;
    int _compId = 251;
    std::array<float, 7> _params{};
};
