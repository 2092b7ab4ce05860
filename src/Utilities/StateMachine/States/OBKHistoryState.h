#pragma once

#include <QtStateMachine/QHistoryState>

// A named history state: re-entering it restores the parent's last substates.
class OBKHistoryState : public QHistoryState
{
    Q_OBJECT

public:
    OBKHistoryState(const QString &name, QHistoryState::HistoryType type, QState *parent);
};
