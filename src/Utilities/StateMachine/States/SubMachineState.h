#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include <QtCore/QPointer>

class QStateMachine;

// Runs a nested machine: the machine becomes this state's only child, so Qt
// starts it when this state is entered and stops it when it is left. The
// nested machine's finish advances; its error() (an OBKStateMachine's) fails.
class SubMachineState : public OBKState
{
    Q_OBJECT

public:
    SubMachineState(const QString &name, QState *parent, QStateMachine *childMachine);

    QStateMachine *childMachine() const;

signals:
    void childError();

private slots:
    void _onChildFinished();
    void _onChildError();

private:
    QPointer<QStateMachine> _childMachine;
};
