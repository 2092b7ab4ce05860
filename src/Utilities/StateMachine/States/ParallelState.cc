/*
 * Counts the finished() signals of the direct child regions against the number of children found
 * on entry, and advances when the two match.
 */
#include "ParallelState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

ParallelState::ParallelState(const QString &name, QState *parent)
    : OBKState(name, parent)
{
    setChildMode(QState::ParallelStates);
}

void ParallelState::onEnter()
{
    _childrenFinished = 0;
    _childrenToWaitFor = 0;
    // A child region is done when it enters one of its final states, which
    // Qt reports as the region's finished().
    const auto children = findChildren<QState *>(Qt::FindDirectChildrenOnly);
    for (QState *child : children) {
        ++_childrenToWaitFor;
        // The same children are connected again on every entry. Without the unique connection a
        // second entry would count each finish twice, so with two regions a single finish would
        // already read 2 of 2.
        connect(child, &QState::finished, this, &ParallelState::_onChildFinished, Qt::UniqueConnection);
    }
}

void ParallelState::_onChildFinished()
{
    // A finish that arrives after the exit must not count.
    if (!isEntered()) {
        return;
    }
    ++_childrenFinished;
    qCDebug(OBKStateMachineLog).noquote()
        << stateName() << "child finished:" << _childrenFinished << "/" << _childrenToWaitFor;
    if (_childrenToWaitFor > 0 && _childrenFinished == _childrenToWaitFor) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "all parallel children complete";
        emit allComplete();
        emit advance();
    }
}
