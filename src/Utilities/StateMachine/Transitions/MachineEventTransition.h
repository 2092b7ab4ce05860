#pragma once

#include "Utilities/StateMachine/Transitions/OBKAbstractTransition.h"

#include <QtCore/QEvent>

// Taken on an event of one type posted to the machine (QStateMachine::postEvent).
class MachineEventTransition : public OBKAbstractTransition
{
    Q_OBJECT

public:
    MachineEventTransition(QEvent::Type eventType, QAbstractState *target, QState *sourceState = nullptr);

    QEvent::Type eventType() const { return _eventType; }

protected:
    bool eventTest(QEvent *event) override;
    void onTransition(QEvent *event) override;

private:
    QEvent::Type _eventType;
};
