/*
 * Connects the entry and exit signals of the machine's states, nested ones included, to the
 * virtual slots that subclasses implement, and keeps the handles so that disabling can undo those
 * connections. attachStates() may run again at each start of the machine, because states already
 * connected are passed over.
 */
#include "StateMachineDiagnostic.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

StateMachineDiagnostic::StateMachineDiagnostic(OBKStateMachine *machine)
    : QObject(machine)
    , _machine(machine)
{
}

void StateMachineDiagnostic::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (enabled) {
        attachStates();
    } else {
        for (const QMetaObject::Connection &connection : std::as_const(_connections)) {
            disconnect(connection);
        }
        _connections.clear();
    }
}

void StateMachineDiagnostic::attachStates()
{
    // A disabled diagnostic attaches nothing, so the machine can call this without checking the
    // flag.
    if (!_enabled || !_machine) {
        return;
    }
    // Unique connections: a state attached on an earlier run is skipped.
    const auto states = _machine->findChildren<QAbstractState *>();
    for (QAbstractState *state : states) {
        const QMetaObject::Connection entered = connect(state, &QAbstractState::entered, this,
                                                        &StateMachineDiagnostic::_onStateEntered,
                                                        Qt::UniqueConnection);
        // An invalid handle means the entry was connected before, and the exit with it, as the two
        // are made together.
        if (entered) {
            _connections.append(entered);
            _connections.append(connect(state, &QAbstractState::exited, this,
                                        &StateMachineDiagnostic::_onStateExited,
                                        Qt::UniqueConnection));
        }
    }
}

void StateMachineDiagnostic::_onMachineStarted()
{
}

void StateMachineDiagnostic::_onMachineStopped()
{
}
