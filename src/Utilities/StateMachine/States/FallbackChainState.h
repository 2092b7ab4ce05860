#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include <QtCore/QList>

// Tries named strategies in order, one per pass of the event loop, until one
// succeeds; error() when all fail. A strategy without an action fails.
class FallbackChainState : public OBKState
{
    Q_OBJECT

public:
    using Strategy = std::pair<QString, std::function<bool()>>;

    FallbackChainState(const QString &name, QState *parent, QList<Strategy> strategies = {});

    void addStrategy(const QString &strategyName, std::function<bool()> action);
    QString successfulStrategy() const { return _successfulStrategy; }

signals:
    void tryingStrategy(const QString &name, int index, int total);
    void strategyFailed(const QString &name);
    void strategySucceeded(const QString &name);

protected:
    void onEnter() override;

private slots:
    void _tryNextStrategy();

private:
    QList<Strategy> _strategies;
    int _currentIndex = -1;
    QString _successfulStrategy;
};
