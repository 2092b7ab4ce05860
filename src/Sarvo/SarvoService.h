#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the remote-operations service's set-up
// and its sign-out at shut-down.
class SarvoService : public QObject
{
    Q_OBJECT

public:
    enum State { LoggedOut, Authenticating, Awaiting2FA, Ready, AcquiringControl, Provisioning, Connected, Releasing, Error };
    Q_ENUM(State)

    static SarvoService *instance();

    void init();
    State state() const { return _state; }
    void signOut();

private:
    explicit SarvoService(QObject *parent);

    State _state = LoggedOut;
};
