/*
 * Ties a nested machine to this state and turns the machine's finish or error into this state's
 * own result signals.
 */
#include "SubMachineState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

SubMachineState::SubMachineState(const QString &name, QState *parent, QStateMachine *childMachine)
    : OBKState(name, parent)
    , _childMachine(childMachine)
{
    // Without a machine this state has nothing to wait for and emits no result by itself.
    if (!childMachine) {
        return;
    }
    // Has to come before setInitialState(), since Qt accepts only a direct child as the initial
    // state. It also hands ownership of the machine to this state.
    childMachine->setParent(this);
    setInitialState(childMachine);
    connect(childMachine, &QStateMachine::finished, this, &SubMachineState::_onChildFinished);
    if (auto *obkChild = qobject_cast<OBKStateMachine *>(childMachine)) {
        connect(obkChild, &OBKStateMachine::error, this, &SubMachineState::_onChildError);
    }
}

QStateMachine *SubMachineState::childMachine() const
{
    return _childMachine;
}

void SubMachineState::_onChildFinished()
{
    // A result reported after this state was left must not trigger its transitions.
    if (!isEntered()) {
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "child machine finished";
    emit advance();
}

void SubMachineState::_onChildError()
{
    if (!isEntered()) {
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "child machine error";
    emit childError();
    emit error();
}
