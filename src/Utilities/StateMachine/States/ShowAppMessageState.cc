/*
 * Calls showAppMessage() with the stored texts on entry and emits advance() as soon as that call
 * returns, without waiting for any signal.
 */
#include "ShowAppMessageState.h"

#include "Utilities/OBKAppMessages.h"

ShowAppMessageState::ShowAppMessageState(const QString &name, QState *parent, const QString &message,
                                         const QString &title)
    : OBKState(name, parent)
    , _message(message)
    , _title(title)
{
}

void ShowAppMessageState::onEnter()
{
    showAppMessage(_message, _title);
    emit advance();
}
