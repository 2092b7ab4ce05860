#pragma once

#include <QtCore/QObject>

#include <array>
#include <functional>

class Vehicle;

// One user-defined MAVLink command with fixed parameters, named by its label.
class MavlinkAction : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Vehicle/Vehicle.h")

    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)

public:
    using Params = std::array<float, 7>;
    // The vehicle layer sends the command; this layer only knows what to send.
    using Sender = std::function<void(Vehicle *vehicle, int compId, int command, const Params &params)>;
    static void setSender(Sender sender);

    explicit MavlinkAction(QObject *parent = nullptr);
    MavlinkAction(const QString &label, const QString &description, int command, int compId, const Params &params,
                  QObject *parent);

    QString label() const { return _label; }
    QString description() const { return _description; }
    int command() const { return _command; }
    int compId() const { return _compId; }
    const Params &params() const { return _params; }

    // COMMAND_LONG through the vehicle's command queue; nothing for a null vehicle.
    Q_INVOKABLE void sendTo(Vehicle *vehicle) const;

private:
    QString _label;
    QString _description;
    int _command = 60073;
    int _compId = 251;
    Params _params{};
};
