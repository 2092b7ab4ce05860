#include "SendMavlinkCommandState.h"

#include "MissionManager/MissionCommandTree.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/OBKStateMachine.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(SendMavlinkCommandStateLog, "Utilities.StateMachine.SendMavlinkCommandState")

SendMavlinkCommandState::SendMavlinkCommandState(const QString &name, QState *parent, MAV_CMD command, float param1,
                                                 float param2, float param3, float param4, float param5, float param6,
                                                 float param7)
    : WaitStateBase(name, parent, 0)
    , _command(command)
    , _params{param1, param2, param3, param4, param5, param6, param7}
{
}

void SendMavlinkCommandState::connectWaitSignal()
{
    if (Vehicle *const vehicle = this->vehicle(); vehicle && !_connection.isValid()) {
        _connection.replace(
            connect(vehicle, &Vehicle::mavCommandResult, this, &SendMavlinkCommandState::_mavCommandResult));
    }
}

void SendMavlinkCommandState::disconnectWaitSignal()
{
    _connection.drop();
}

void SendMavlinkCommandState::onWaitEntered()
{
    Vehicle *const vehicle = this->vehicle();
    if (!vehicle) {
        qCWarning(SendMavlinkCommandStateLog).noquote() << "No vehicle available" << stateName();
        waitFailed();
        return;
    }
    vehicle->sendCommandLong(vehicle->defaultComponentId(), MAV_CMD(_command), false, _params[0], _params[1],
                             _params[2], _params[3], _params[4], _params[5], _params[6]);
}

void SendMavlinkCommandState::_mavCommandResult(int, int, int command, int ackResult, int failureCode)
{
    auto *const sender = qobject_cast<Vehicle *>(this->sender());
    if (!sender) {
        qWarning() << "Vehicle dynamic cast on sender() failed!";
        return;
    }
    const OBKStateMachine *machine = obkMachine();
    if (!machine || sender != machine->vehicle() || command != _command) {
        return;
    }

    const QString name = MissionCommandTree::instance()->friendlyName(_command);
    switch (failureCode) {
    case VehicleTypes::NoResponseToCommand:
        qCDebug(SendMavlinkCommandStateLog).noquote()
            << QStringLiteral("%1 Command - No response from vehicle").arg(name);
        break;
    case VehicleTypes::DuplicateCommand:
        qCWarning(SendMavlinkCommandStateLog).noquote()
            << QStringLiteral("%1 Command - Duplicate command pending").arg(name);
        break;
    default:
        if (ackResult == MAV_RESULT_ACCEPTED) {
            qCDebug(SendMavlinkCommandStateLog).noquote() << QStringLiteral("%1 Command succeeded").arg(name);
            emit success();
            waitComplete();
            return;
        }
        qCWarning(SendMavlinkCommandStateLog).noquote()
            << QStringLiteral("%1 Command failed = ack.result: %2").arg(name).arg(ackResult);
        break;
    }
    waitFailed();
}
