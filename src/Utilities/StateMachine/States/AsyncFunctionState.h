#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"

// Starts an asynchronous job on entry and waits until the job's completion
// signal (connectToCompletion) or waitComplete() ends the wait.
class AsyncFunctionState : public WaitStateBase
{
    Q_OBJECT

public:
    using SetupFunction = std::function<void(AsyncFunctionState *)>;

    AsyncFunctionState(const QString &name, QState *parent, SetupFunction setupFunction, int timeoutMsecs = 0);

    template<typename Sender, typename Signal>
    void connectToCompletion(Sender *sender, Signal signal)
    {
        _completion.replace(QObject::connect(sender, signal, this, [this] { waitComplete(); }));
    }

protected:
    void onWaitEntered() override;
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private:
    SetupFunction _setupFunction;
    CompletionConnection _completion;
};
