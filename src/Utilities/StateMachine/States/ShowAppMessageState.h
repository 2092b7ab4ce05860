#pragma once

#include "Utilities/StateMachine/States/OBKState.h"

// Shows a message to the operator on entry, then advances. The utilities sit
// below the application object, so the application installs the presenter
// (its showAppMessage) at start-up; without one the message is only logged.
class ShowAppMessageState : public OBKState
{
    Q_OBJECT

public:
    using Presenter = std::function<void(const QString &message, const QString &title)>;

    ShowAppMessageState(const QString &name, QState *parent, const QString &message,
                        const QString &title = QString());

    static void setPresenter(Presenter presenter);

protected:
    void onEnter() override;

private:
    static Presenter &_presenter();

    QString _message;
    QString _title;
};
