/*
 * Walks the step list by index and queues each following step through the event loop, until the
 * list ends or a step fails.
 */
#include "SequenceState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

SequenceState::SequenceState(const QString &name, QState *parent, QList<Step> steps)
    : OBKState(name, parent)
    , _steps(std::move(steps))
{
}

void SequenceState::addStep(const QString &stepName, std::function<bool()> action)
{
    _steps.append({stepName, std::move(action)});
}

void SequenceState::onEnter()
{
    // One before the first step, because _executeNextStep() increments before it reads.
    _currentIndex = -1;
    _failedStep.clear();
    _executeNextStep();
}

void SequenceState::_executeNextStep()
{
    ++_currentIndex;
    // The size is read on each pass, so a step added while another runs is still reached. An empty
    // list advances at once.
    if (_currentIndex >= _steps.size()) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "sequence completed successfully";
        emit advance();
        return;
    }

    // A copy: a slot of stepCompleted() may add steps.
    const auto [stepName, action] = _steps.at(_currentIndex);
    qCDebug(OBKStateMachineLog).noquote()
        << stateName() << "executing step" << _currentIndex << ":" << stepName;
    if (!action || action()) {
        emit stepCompleted(stepName, _currentIndex);
        // Queued rather than called, so that events are handled between steps and leaving the
        // state drops the rest of the sequence.
        queueInEntry([this] { _executeNextStep(); });
    } else {
        // Stored before error(), so that its slots can read failedStep().
        _failedStep = stepName;
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "step failed:" << stepName;
        emit error();
    }
}
