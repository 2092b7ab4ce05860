/*
 * Names a final state and writes a debug line each time Qt reports it entered or exited.
 */
#include "OBKFinalState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

OBKFinalState::OBKFinalState(const QString &name, QState *parent)
    : QFinalState(parent)
{
    setObjectName(name);
    // The name is built when the signal fires, so a rename after construction still shows in the
    // log.
    connect(this, &QAbstractState::entered, this,
            [this] { qCDebug(OBKStateMachineLog).noquote() << "Entered" << displayName(); });
    connect(this, &QAbstractState::exited, this,
            [this] { qCDebug(OBKStateMachineLog).noquote() << "Exited" << displayName(); });
}

OBKFinalState::OBKFinalState(QState *parent)
    : OBKFinalState(QStringLiteral("FinalState"), parent)
{
}

QString OBKFinalState::displayName() const
{
    // The cast gives null outside any machine and inside a plain QStateMachine; both fall back to
    // the bare name.
    if (const auto *m = qobject_cast<OBKStateMachine *>(machine())) {
        return QStringLiteral("%1:%2").arg(objectName(), m->objectName());
    }
    return objectName();
}
