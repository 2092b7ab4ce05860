/*
 * Does the retrying inside eventTest(): returning false keeps the source active while its wait is
 * armed again, and returning true lets Qt take the transition to the target.
 */
#include "RetryTransition.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"

OBK_LOGGING_CATEGORY(RetryTransitionLog, "Utilities.StateMachine.RetryTransition")

RetryTransition::RetryTransition(WaitStateBase *source, QAbstractState *target, std::function<void()> retryAction,
                                 int maxRetries)
    : OBKSignalTransition(source, &WaitStateBase::timedOut)
    , _retryAction(std::move(retryAction))
    , _maxRetries(qMax(0, maxRetries))
{
    setTargetState(target);
    // Each visit of the source gets the full number of retries, also when it
    // completed after a retry last time.
    if (source) {
        connect(source, &QAbstractState::entered, this, [this] { _retryCount = 0; });
    }
}

bool RetryTransition::eventTest(QEvent *event)
{
    // Other events must not use up a retry.
    if (!QSignalTransition::eventTest(event)) {
        return false;
    }

    const auto *obkSource = qobject_cast<OBKState *>(sourceState());
    const QString name = obkSource ? obkSource->stateName() : QStringLiteral("unknown");

    // With _maxRetries at 2, the first two time-outs retry and the third returns true; at 0 the
    // first one does.
    if (_retryCount < _maxRetries) {
        // Counted here because onTransition() runs only when the transition is taken.
        ++_retryCount;
        qCDebug(RetryTransitionLog).noquote()
            << name << "timeout, retry" << _retryCount << "of" << _maxRetries;
        auto *waitState = qobject_cast<WaitStateBase *>(sourceState());
        if (waitState && !waitState->isWaitCompleted()) {
            // Comes before the retry action, so that a completion signal the action sets off at
            // once finds the wait connected.
            waitState->_rearm();
        }
        if (_retryAction) {
            _retryAction();
        }
        return false;
    }

    qCWarning(RetryTransitionLog).noquote() << name << "timeout after" << _maxRetries << "retries, advancing";
    return true;
}

void RetryTransition::onTransition(QEvent *)
{
    _retryCount = 0;
}
