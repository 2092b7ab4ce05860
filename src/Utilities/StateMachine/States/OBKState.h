#pragma once

#include "Utilities/StateMachine/States/OBKAbstractState.h"

#include <QtCore/QPointer>

// The plain concrete state and the base of the ready-made state family.
class OBKState : public OBKAbstractState
{
    Q_OBJECT

public:
    OBKState(const QString &name, QState *parent);

    // With a local error state the machine's factories leave out the
    // transition to the global error state.
    void setLocalErrorState(QAbstractState *state);
    QAbstractState *localErrorState() const;

private:
    QPointer<QAbstractState> _localErrorState;
};
