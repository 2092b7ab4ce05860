#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Runs its child states in parallel and advances when every child region has
// reached a final state. The children to wait for are counted on entry.
class ParallelState : public OBKState
{
    Q_OBJECT

public:
    ParallelState(const QString &name, QState *parent);

    int childrenToWaitFor() const { return _childrenToWaitFor; }
    int childrenFinished() const { return _childrenFinished; }

signals:
    void allComplete();

protected:
    void onEnter() override;

private slots:
    void _onChildFinished();

private:
    int _childrenToWaitFor = 0;
    int _childrenFinished = 0;
};
