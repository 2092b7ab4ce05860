#pragma once

#include "Utilities/StateMachine/Helpers/ErrorRecoveryBuilder.h"
#include "Utilities/StateMachine/States/OBKState.h"

#include "Utilities/Time/OBKTimer.h"

// Runs one operation with a layered recovery policy: the primary action with
// retries, then once a fallback, then (or when the overall time limit runs
// out) the rollback and the configured end. Built by ErrorRecoveryBuilder.
class ErrorRecoveryState : public OBKState
{
    Q_OBJECT

public:
    // "primary" or "fallback" after a success, else empty.
    QString recoveryPath() const { return _recoveryPath; }
    int attemptCount() const { return _attemptCount; }

signals:
    void retrying(int attempt, int maxAttempts);
    void tryingFallback();
    void rollingBack();
    void succeeded();
    void exhausted();

protected:
    void onEnter() override;
    void onLeave() override;

private slots:
    void _executeAction();
    void _onTimeout();

private:
    friend class ErrorRecoveryBuilder;
    ErrorRecoveryState(const QString &name, QState *parent);

    void _succeed(const QString &path, const char *message);
    void _handleExhausted();

    std::function<bool()> _action;
    std::function<bool()> _fallback;
    std::function<void()> _rollback;
    int _maxRetries = 0;
    int _retryDelayMsecs = 0;
    int _timeoutMsecs = 0;
    ErrorRecoveryBuilder::ExhaustedBehavior _behavior = ErrorRecoveryBuilder::EmitError;
    int _attemptCount = 0;
    bool _fallbackTried = false;
    QString _recoveryPath;
    OBKTimer _retryTimer;
    OBKTimer _timeoutTimer;
};
