#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Runs a forward action on entry; when it fails, runs the rollback that undoes
// its partial effects and ends with error().
class RollbackState : public OBKState
{
    Q_OBJECT

public:
    RollbackState(const QString &name, QState *parent, std::function<bool()> forward,
                  std::function<void()> rollback);

signals:
    void forwardSucceeded();
    void forwardFailed();
    void rollingBack();
    void rollbackComplete();

protected:
    void onEnter() override;

private:
    std::function<bool()> _forward;
    std::function<void()> _rollback;
};
