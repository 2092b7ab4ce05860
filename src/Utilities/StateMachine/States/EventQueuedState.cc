#include "EventQueuedState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

EventQueuedState::EventQueuedState(const QString &name, QState *parent, const QSet<QString> &expectedEvents,
                                   int timeoutMsecs)
    : WaitStateBase(name, parent, timeoutMsecs)
    , _expectedEvents(expectedEvents)
{
}

void EventQueuedState::connectWaitSignal()
{
    if (OBKStateMachine *m = obkMachine()) {
        _machineEventConnection =
            connect(m, &OBKStateMachine::machineEvent, this, &EventQueuedState::_onMachineEvent,
                    Qt::UniqueConnection);
    }
}

void EventQueuedState::disconnectWaitSignal()
{
    if (_machineEventConnection) {
        disconnect(_machineEventConnection);
    }
    _machineEventConnection = QMetaObject::Connection();
}

void EventQueuedState::_onMachineEvent(const QString &eventName)
{
    if (!_expectedEvents.contains(eventName)) {
        return;
    }
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "received expected event:" << eventName;
    _receivedEvent = eventName;
    emit eventReceived(eventName);
    waitComplete();
}
