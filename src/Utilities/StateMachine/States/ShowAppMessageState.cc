#include "ShowAppMessageState.h"

#include "Utilities/StateMachine/OBKStateMachine.h"

ShowAppMessageState::ShowAppMessageState(const QString &name, QState *parent, const QString &message,
                                         const QString &title)
    : OBKState(name, parent)
    , _message(message)
    , _title(title)
{
}

ShowAppMessageState::Presenter &ShowAppMessageState::_presenter()
{
    static Presenter presenter;
    return presenter;
}

void ShowAppMessageState::setPresenter(Presenter presenter)
{
    _presenter() = std::move(presenter);
}

void ShowAppMessageState::onEnter()
{
    if (const Presenter &presenter = _presenter()) {
        presenter(_message, _title);
    } else {
        qCInfo(OBKStateMachineLog).noquote() << stateName() << "message:" << _message;
    }
    emit advance();
}
