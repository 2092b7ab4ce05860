#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class OBKTimer;
class QmlObjectListModel;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorTestActuator.h")

OBK_DECLARE_LOGGING_CATEGORY(ActuatorTestingLog)

namespace ActuatorTesting {

class Actuator;

// Turns slider values into a stream of actuator test commands: one command outstanding at a time,
// the active actuators served in turn; an actuator whose value is not refreshed within 100 ms is
// released.
class ActuatorTest : public QObject, public VehicleTypes
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *actuators READ actuators NOTIFY actuatorsChanged)
    Q_PROPERTY(ActuatorTesting::Actuator *allMotorsActuator READ allMotorsActuator NOTIFY actuatorsChanged)
    Q_PROPERTY(bool hadFailure READ hadFailure NOTIFY hadFailureChanged)

public:
    static constexpr int kWatchdogMsecs = 100;

    explicit ActuatorTest(Vehicle *vehicle);
    ~ActuatorTest() override;

    QmlObjectListModel *actuators() const { return _actuators; }
    Actuator *allMotorsActuator() const { return _allMotorsActuator; }
    bool hadFailure() const { return _hadFailure; }

    // Takes the actuators over, in display order.
    void replaceActuators(const QList<Actuator *> &actuators);

    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE void setChannelTo(int index, float value);
    // index -1: every actuator.
    Q_INVOKABLE void stopControl(int index);

signals:
    void actuatorsChanged();
    void hadFailureChanged();

private:
    enum class ActuatorState { NotActive = 0, Active = 1, StopRequest = 2, Stopping = 3 };
    struct State
    {
        ActuatorState state = ActuatorState::NotActive;
        float value = 0.f;
        qint64 lastUpdateMsecs = 0;
    };

    void _watchdogTimeout();
    void _sendNext();
    void _sendMavlinkRequest(int function, float value, float timeout);
    static void _ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                            MavCmdResultFailureCode_t failureCode);

    QmlObjectListModel *_actuators = nullptr;
    Vehicle *_vehicle = nullptr;
    Actuator *_allMotorsActuator = nullptr;
    bool _active = false;
    bool _commandInProgress = false;
    QList<State> _states;
    int _current = -1;
    bool _hadFailure = false;
    OBKTimer *_watchdogTimer = nullptr;
};

} // namespace ActuatorTesting
