#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

#include "Utilities/Time/OBKTimer.h"

// Runs an action on entry and retries it, spaced by a delay, until it
// succeeds or the retries are used up: at most maxRetries + 1 runs per entry.
class RetryState : public OBKState
{
    Q_OBJECT

public:
    enum ExhaustedBehavior { EmitError = 0, EmitAdvance = 1 };
    Q_ENUM(ExhaustedBehavior)

    RetryState(const QString &name, QState *parent, std::function<bool()> action, int maxRetries,
               int retryDelayMsecs = 0, ExhaustedBehavior behavior = EmitError);

    bool wasSkipped() const { return _skipped; }
    int attemptCount() const { return _attemptCount; }

signals:
    void retrying(int attempt, int maxAttempts);
    void succeeded();
    void exhausted();
    void skipped();

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _executeAction();

private:
    std::function<bool()> _action;
    int _maxRetries = 0;
    int _retryDelayMsecs = 0;
    ExhaustedBehavior _behavior = EmitError;
    int _attemptCount = 0;
    bool _skipped = false;
    OBKTimer _retryTimer;
};
