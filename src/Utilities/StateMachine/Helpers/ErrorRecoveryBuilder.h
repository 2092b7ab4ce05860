#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class OBKStateMachine;
class ErrorRecoveryState;

// Collects a recovery policy (primary action with retries, a fallback, a
// rollback, an overall time limit and how to end when all fails) and builds
// the ErrorRecoveryState that runs it under a machine.
class ErrorRecoveryBuilder
{
public:
    enum ExhaustedBehavior { EmitError = 0, EmitAdvance = 1, LogAndEmitError = 2, LogAndContinue = 3 };

    ErrorRecoveryBuilder(OBKStateMachine *machine, const QString &name);

    ErrorRecoveryBuilder &setAction(std::function<bool()> action);
    ErrorRecoveryBuilder &setFallback(std::function<bool()> fallback);
    ErrorRecoveryBuilder &setRollback(std::function<void()> rollback);
    ErrorRecoveryBuilder &setMaxRetries(int maxRetries);
    ErrorRecoveryBuilder &setRetryDelay(int msecs);
    // 0: no overall time limit.
    ErrorRecoveryBuilder &setTimeout(int msecs);
    ErrorRecoveryBuilder &setExhaustedBehavior(ExhaustedBehavior behavior);

    // Null when the machine is gone.
    ErrorRecoveryState *build();

private:
    QPointer<OBKStateMachine> _machine;
    QString _name;
    std::function<bool()> _action;
    std::function<bool()> _fallback;
    std::function<void()> _rollback;
    int _maxRetries = 0;
    int _retryDelayMsecs = 1000;
    int _timeoutMsecs = 0;
    ExhaustedBehavior _behavior = EmitError;
};
