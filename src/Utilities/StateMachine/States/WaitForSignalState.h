#pragma once

#include "Utilities/StateMachine/Helpers/CompletionConnection.h"
#include "Utilities/StateMachine/States/WaitStateBase.h"

#include <QtCore/QPointer>

// Waits for one signal of another object; the wait ends when it is emitted.
class WaitForSignalState : public WaitStateBase
{
    Q_OBJECT

public:
    template<typename Sender, typename Signal>
    WaitForSignalState(const QString &name, QState *parent, Sender *sender, Signal signal, int timeoutMsecs = 0)
        : WaitStateBase(name, parent, timeoutMsecs)
    {
        // Guarded: the sender may go away before this state is entered.
        QPointer<Sender> guarded(sender);
        _connect = [this, guarded, signal]() -> QMetaObject::Connection {
            if (!guarded) {
                return {};
            }
            return QObject::connect(guarded.data(), signal, this, [this] { waitComplete(); });
        };
    }

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private:
    std::function<QMetaObject::Connection()> _connect;
    CompletionConnection _completion;
};
