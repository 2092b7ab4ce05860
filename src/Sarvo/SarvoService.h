#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// The one object through which the application and its pages see the remote-operations
// service. So far it holds the service's state machine and its error; the sign-in, the tower
// list and the connection come in with their classes.
class SarvoService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY stateChanged)
    Q_PROPERTY(QString errorType READ errorType NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    enum State { LoggedOut, Authenticating, Awaiting2FA, Ready, AcquiringControl, Provisioning, Connected, Releasing, Error };
    Q_ENUM(State)

    static SarvoService *instance();

    void init();
    State state() const { return _state; }
    bool loggedIn() const { return _state != LoggedOut && _state != Error; }
    QString errorType() const { return _errorType; }
    QString errorMessage() const { return _errorMessage; }

    // The only way the state changes; false (and logged) for a move the service does not make,
    // false without a log for the state it is in.
    bool transitionTo(State target);
    Q_INVOKABLE void signOut();

signals:
    void stateChanged();
    void errorChanged();

private:
    friend class SarvoServiceTest;

    explicit SarvoService(QObject *parent);

    // Moves to Error with the type ("service_error" when empty) and message; refused, and
    // logged, while signed out or already in Error.
    bool _reportError(const QString &errorType, const QString &message);
    void _clearError();

    State _state = LoggedOut;
    QString _errorType;
    QString _errorMessage;
};
