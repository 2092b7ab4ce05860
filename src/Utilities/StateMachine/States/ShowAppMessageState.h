#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Shows a message to the operator on entry, then advances.
class ShowAppMessageState : public OBKState
{
    Q_OBJECT

public:
    ShowAppMessageState(const QString &name, QState *parent, const QString &message,
                        const QString &title = QString());

protected:
    void onEnter() override;

private:
    QString _message;
    QString _title;
};
