/*
 * Runs the stored action when the transition is taken; an empty one is skipped.
 */
#include "InternalTransition.h"

void InternalTransition::onTransition(QEvent *)
{
    if (_action) {
        _action();
    }
}
