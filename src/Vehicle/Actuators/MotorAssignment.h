/*
 * Guides a motor identification through three states, from idle through prepared to running.
 * initAssignment() must succeed before start() has an effect, and selectMotor() counts only while
 * running. The timer and the command acknowledgements drive the steps in between, and the signals
 * report progress to the user interface.
 */
#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/VehicleTypes.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class Fact;
class OBKTimer;
class QmlObjectListModel;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(MotorAssignmentLog)

// Finds out which output drives which motor: spins the motors one by one, the user clicks the one
// that spun, and the output functions are rewritten in the clicked order.
class MotorAssignment : public QObject, public VehicleTypes
{
    Q_OBJECT

public:
    // The confirmation text spells out this thrust and the spin time below as 15% and 0.5 seconds,
    // so change them together.
    static constexpr float kSpinValue = 0.15f;
    static constexpr float kSpinSeconds = 0.5f;

    MotorAssignment(QObject *parent, Vehicle *vehicle, QmlObjectListModel *actuatorOutputs);

    bool initAssignment(int selectedOutputIndex, int firstMotorFunction, int numMotors);
    void start();
    void selectMotor(int motorNumber);
    void spinCurrentMotor();
    void abort();

    bool active() const { return _state == State::Running; }
    QString message() const { return _message; }

signals:
    void activeChanged();
    void messageChanged();
    void onAbort();

public slots:
    void spinTimeout() { spinCurrentMotor(); }

private:
    enum class State { Idle = 0, Init = 1, Running = 2 };

    void _sendMavlinkRequest(int function, float value);
    static void _ackHandler(void *resultHandlerData, int compId, const mavlink_command_ack_t &ack,
                            MavCmdResultFailureCode_t failureCode);

    Vehicle *_vehicle = nullptr;
    QmlObjectListModel *_actuatorOutputs = nullptr;
    int _selectedOutputIndex = -1;
    int _firstMotorFunction = 0;
    int _numMotors = 0;
    OBKTimer *_spinTimer = nullptr;
    State _state = State::Idle;
    bool _assignMotors = false;
    // Clicked motor numbers in spin order; the size also tells which motor is next.
    QList<int> _selectedMotors;
    bool _commandInProgress = false;
    // Facts by output, then by channel, collected again by each initAssignment().
    QList<QList<Fact *>> _functionFacts;
    QString _message;
};
