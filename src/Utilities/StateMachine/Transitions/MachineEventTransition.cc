/*
 * Matches events by their type alone, without looking at their content.
 */
#include "MachineEventTransition.h"

MachineEventTransition::MachineEventTransition(QEvent::Type eventType, QAbstractState *target, QState *sourceState)
    : OBKAbstractTransition(sourceState)
    , _eventType(eventType)
{
    setTargetState(target);
}

bool MachineEventTransition::eventTest(QEvent *event)
{
    return event && event->type() == _eventType;
}

// Pure virtual in Qt, so a body is required although the transition has no work of its own.
void MachineEventTransition::onTransition(QEvent *)
{
}
