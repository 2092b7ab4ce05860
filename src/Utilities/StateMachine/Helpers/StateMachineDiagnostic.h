#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class OBKStateMachine;

// Common part of the diagnostic objects that watch a machine from outside:
// the enabled flag and the connections to the entry and exit of its states.
// The machine is the parent; it attaches the diagnostics to its states and
// tells them about each run's start and end.
class StateMachineDiagnostic : public QObject
{
    Q_OBJECT

public:
    explicit StateMachineDiagnostic(OBKStateMachine *machine);

    OBKStateMachine *machine() const { return _machine; }

    // Enabling connects to the states that exist now; the machine connects
    // the ones added later when a run starts.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void attachStates();

public slots:
    virtual void _onMachineStarted();
    virtual void _onMachineStopped();

protected slots:
    virtual void _onStateEntered() = 0;
    virtual void _onStateExited() = 0;

private:
    OBKStateMachine *_machine = nullptr;
    bool _enabled = false;
    QList<QMetaObject::Connection> _connections;
};
