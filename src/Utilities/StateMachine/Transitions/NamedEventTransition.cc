/*
 * Gives all named events one registered type and tells them apart by name.
 */
#include "NamedEventTransition.h"

NamedEventTransition::Event::Event(const QString &name)
    : QEvent(eventType())
    , _name(name)
{
}

QEvent::Type NamedEventTransition::Event::eventType()
{
    // Registered once, on first use: registerEventType() returns a new number on each call, so
    // posted events would otherwise never match.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

NamedEventTransition::NamedEventTransition(const QString &eventName, QAbstractState *target, QState *sourceState)
    : OBKAbstractTransition(sourceState)
    , _eventName(eventName)
{
    setTargetState(target);
}

bool NamedEventTransition::eventTest(QEvent *event)
{
    // The type is compared first, because the cast is valid only for an Event.
    return event && event->type() == Event::eventType()
           && static_cast<const Event *>(event)->name() == _eventName;
}

void NamedEventTransition::onTransition(QEvent *)
{
}
