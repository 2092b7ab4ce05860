#pragma once

#include <QtStateMachine/QFinalState>

// A final state that logs its entry and exit.
class OBKFinalState : public QFinalState
{
    Q_OBJECT

public:
    OBKFinalState(const QString &name, QState *parent);
    explicit OBKFinalState(QState *parent);

    // "State:Machine" inside an OBKStateMachine, else the object name.
    QString displayName() const;
};
