/*
 * Asks the guard only after the signal itself has matched; an empty guard lets the signal pass.
 */
#include "GuardedTransition.h"

bool GuardedTransition::eventTest(QEvent *event)
{
    return QSignalTransition::eventTest(event) && (!_guard || _guard());
}
