/*
 * Keeps the local error state in a guarded pointer, which reads as null once that state is
 * destroyed.
 */
#include "OBKState.h"

OBKState::OBKState(const QString &name, QState *parent)
    : OBKAbstractState(name, parent)
{
}

void OBKState::setLocalErrorState(QAbstractState *state)
{
    _localErrorState = state;
}

QAbstractState *OBKState::localErrorState() const
{
    return _localErrorState;
}
