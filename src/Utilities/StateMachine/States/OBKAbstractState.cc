#include "OBKAbstractState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"


OBKAbstractState::OBKAbstractState(const QString &name, QState *parent)
    : QState(QState::ExclusiveStates, parent)
{
    setObjectName(name);
}

OBKStateMachine *OBKAbstractState::obkMachine() const
{
    return qobject_cast<OBKStateMachine *>(machine());
}

QString OBKAbstractState::stateName() const
{
    if (const OBKStateMachine *m = obkMachine()) {
        return QStringLiteral("%1:%2").arg(m->objectName(), objectName());
    }
    return objectName();
}

Vehicle *OBKAbstractState::vehicle() const
{
    const OBKStateMachine *m = obkMachine();
    return m ? m->vehicle() : nullptr;
}

void OBKAbstractState::setOnEntry(std::function<void()> callback)
{
    _onEntry = std::move(callback);
}

void OBKAbstractState::setOnExit(std::function<void()> callback)
{
    _onExit = std::move(callback);
}

void OBKAbstractState::setEventHandler(std::function<bool(QEvent *)> handler)
{
    _eventHandler = std::move(handler);
}

bool OBKAbstractState::event(QEvent *event)
{
    if (_eventHandler && _eventHandler(event)) {
        return true;
    }
    return QState::event(event);
}

void OBKAbstractState::onEntry(QEvent *event)
{
    _entered = true;
    ++_entryCount;
    QState::onEntry(event);
    qCDebug(OBKStateMachineLog).noquote() << "Entered" << stateName();
    if (_onEntry) {
        _onEntry();
    }
    onEnter();
}

void OBKAbstractState::onExit(QEvent *event)
{
    onLeave();
    if (_onExit) {
        _onExit();
    }
    QState::onExit(event);
    _entered = false;
    qCDebug(OBKStateMachineLog).noquote() << "Exited" << stateName();
}

void OBKAbstractState::onEnter()
{
}

void OBKAbstractState::onLeave()
{
}

void OBKAbstractState::queueInEntry(std::function<void()> call)
{
    const quint64 entry = _entryCount;
    QMetaObject::invokeMethod(
        this,
        [this, entry, call = std::move(call)] {
            if (_entered && _entryCount == entry) {
                call();
            }
        },
        Qt::QueuedConnection);
}
