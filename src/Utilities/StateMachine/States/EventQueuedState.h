#pragma once

#include "Utilities/StateMachine/States/WaitStateBase.h"

#include <QtCore/QSet>

// Waits for one of the named events that the machine sends with machineEvent().
class EventQueuedState : public WaitStateBase
{
    Q_OBJECT

public:
    EventQueuedState(const QString &name, QState *parent, const QSet<QString> &expectedEvents,
                     int timeoutMsecs = 0);

    QString receivedEvent() const { return _receivedEvent; }

signals:
    void eventReceived(const QString &eventName);

protected:
    void connectWaitSignal() override;
    void disconnectWaitSignal() override;

private slots:
    void _onMachineEvent(const QString &eventName);

private:
    QSet<QString> _expectedEvents;
    QString _receivedEvent;
    QMetaObject::Connection _machineEventConnection;
};
