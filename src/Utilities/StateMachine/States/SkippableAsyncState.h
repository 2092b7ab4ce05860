#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"

// An asynchronous job that is skipped when its predicate says so: then the
// skip action runs and skipped() follows from the event loop.
class SkippableAsyncState : public WaitStateBase
{
    Q_OBJECT

public:
    using SkipPredicate = std::function<bool()>;
    using Action = std::function<void(SkippableAsyncState *)>;
    using SkipAction = std::function<void()>;

    SkippableAsyncState(const QString &name, QState *parent, SkipPredicate skipPredicate, Action action,
                        SkipAction skipAction = {}, int timeoutMsecs = 0);

    template<typename Sender, typename Signal>
    void connectToCompletion(Sender *sender, Signal signal)
    {
        _completion.replace(QObject::connect(sender, signal, this, [this] { waitComplete(); }));
    }

    bool wasSkipped() const { return _skipped; }

signals:
    void skipped();

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private:
    SkipPredicate _skipPredicate;
    Action _action;
    SkipAction _skipAction;
    CompletionConnection _completion;
    bool _skipped = false;
};
