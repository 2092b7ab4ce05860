#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"
#include "Vehicle/VehicleTypes.h"

// Sends one COMMAND_LONG to the vehicle's default component through its command queue at entry
// and waits for the outcome: success() and advance() when accepted, error() otherwise.
class SendMavlinkCommandState : public WaitStateBase
{
    Q_OBJECT

public:
    SendMavlinkCommandState(const QString &name, QState *parent, MAV_CMD command, float param1 = 0.0f,
                            float param2 = 0.0f, float param3 = 0.0f, float param4 = 0.0f, float param5 = 0.0f,
                            float param6 = 0.0f, float param7 = 0.0f);

signals:
    void success();

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _mavCommandResult(int vehicleId, int targetComponent, int command, int ackResult, int failureCode);

private:
    int _command = 0;
    float _params[7] = {};
    CompletionConnection _connection;
};
