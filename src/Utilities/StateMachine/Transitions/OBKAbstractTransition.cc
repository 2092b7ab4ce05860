/*
 * Passes the source state to Qt, which makes it the transition's parent.
 */
#include "OBKAbstractTransition.h"

OBKAbstractTransition::OBKAbstractTransition(QState *sourceState)
    : QAbstractTransition(sourceState)
{
}
