/*
 * Hands the history type and parent to Qt and sets the object name.
 */
#include "OBKHistoryState.h"

OBKHistoryState::OBKHistoryState(const QString &name, QHistoryState::HistoryType type, QState *parent)
    : QHistoryState(type, parent)
{
    setObjectName(name);
}
