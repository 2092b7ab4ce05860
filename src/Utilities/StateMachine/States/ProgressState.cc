/*
 * Passes itself to the action on entry; the state then stays active until something outside its
 * own code ends it.
 */
#include "ProgressState.h"

ProgressState::ProgressState(const QString &name, QState *parent, std::function<void(ProgressState *)> action)
    : OBKState(name, parent)
    , _action(std::move(action))
{
}

void ProgressState::onEnter()
{
    // Reset before the action runs, so that progress reported from within the action is kept.
    _progress = 0.0f;
    if (_action) {
        _action(this);
    }
}

void ProgressState::setProgress(float progress)
{
    if (!isEntered()) {
        return;
    }
    // For example, 1.7 is stored and emitted as 1.0, and -0.2 as 0.0.
    _progress = qBound(0.0f, progress, 1.0f);
    emit progressChanged(_progress);
}
