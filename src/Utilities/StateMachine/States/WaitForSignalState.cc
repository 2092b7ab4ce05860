/*
 * Makes the stored connection when a wait starts and drops it when the wait ends.
 */
#include "WaitForSignalState.h"

void WaitForSignalState::connectWaitSignal()
{
    _completion.replace(_connect ? _connect() : QMetaObject::Connection());
}

void WaitForSignalState::disconnectWaitSignal()
{
    _completion.drop();
}
