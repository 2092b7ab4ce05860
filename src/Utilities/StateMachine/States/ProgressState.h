#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// A step that reports its own progress: its action gets the state, calls
// setProgress() as the work goes on and ends the step with advance(). An
// owner that weights its machine's progress forwards progressChanged() to
// OBKStateMachine::setSubProgress().
class ProgressState : public OBKState
{
    Q_OBJECT

public:
    ProgressState(const QString &name, QState *parent, std::function<void(ProgressState *)> action);

    // Clamped to [0, 1]; ignored once the state was left.
    void setProgress(float progress);
    float progress() const { return _progress; }

signals:
    void progressChanged(float progress);

protected:
    void onEnter() override;

private:
    std::function<void(ProgressState *)> _action;
    float _progress = 0.0f;
};
