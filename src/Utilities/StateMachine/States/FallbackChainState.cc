#include "FallbackChainState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

FallbackChainState::FallbackChainState(const QString &name, QState *parent, QList<Strategy> strategies)
    : OBKState(name, parent)
    , _strategies(std::move(strategies))
{
}

void FallbackChainState::addStrategy(const QString &strategyName, std::function<bool()> action)
{
    _strategies.append({strategyName, std::move(action)});
}

void FallbackChainState::onEnter()
{
    _currentIndex = -1;
    _successfulStrategy.clear();
    _tryNextStrategy();
}

void FallbackChainState::_tryNextStrategy()
{
    ++_currentIndex;
    const int total = static_cast<int>(_strategies.size());
    if (_currentIndex >= total) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "all strategies exhausted";
        emit error();
        return;
    }

    // A copy: a slot of the signals below may add strategies.
    const auto [strategyName, action] = _strategies.at(_currentIndex);
    qCDebug(OBKStateMachineLog).noquote() << stateName() << "trying strategy" << strategyName << "("
                                          << _currentIndex + 1 << "of" << total << ")";
    emit tryingStrategy(strategyName, _currentIndex, total);
    if (action && action()) {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "strategy succeeded:" << strategyName;
        _successfulStrategy = strategyName;
        emit strategySucceeded(strategyName);
        emit advance();
    } else {
        qCDebug(OBKStateMachineLog).noquote() << stateName() << "strategy failed:" << strategyName;
        emit strategyFailed(strategyName);
        queueInEntry([this] { _tryNextStrategy(); });
    }
}
