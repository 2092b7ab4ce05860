#pragma once

#include "SarvoEndpoints.h"
#include "SarvoPermissions.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

class Joystick;
class QAbstractItemModel;
class SarvoApiClient;
class SarvoAuthClient;
class SarvoChannelMap;
class SarvoConnectionController;
class SarvoCredentialStore;
class SarvoSocketClient;
class SarvoTerminalModel;
struct SarvoApiResult;

// The one object through which the application and its pages see the remote-operations
// service: the sign-in and its completion (organisation, teams, towers, then the Socket.IO
// session), the user's permissions, the towers and their presence, and one state machine with
// its error; the channel map and the connection controller to one tower.
class SarvoService : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Sarvo/SarvoTerminalModel.h")
    Q_MOC_INCLUDE("Sarvo/SarvoChannelMap.h")
    Q_MOC_INCLUDE("Sarvo/SarvoConnectionController.h")
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY stateChanged)
    Q_PROPERTY(QString errorType READ errorType NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(QString sessionConflictUserAgent READ sessionConflictUserAgent NOTIFY sessionConflictChanged)
    Q_PROPERTY(QDateTime sessionConflictLastActiveAt READ sessionConflictLastActiveAt NOTIFY sessionConflictChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString userDisplayName READ userDisplayName NOTIFY userChanged)
    Q_PROPERTY(QString organizationId READ organizationId NOTIFY userChanged)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY sessionDataChanged)
    Q_PROPERTY(QJsonValue organization READ organization NOTIFY sessionDataChanged)
    Q_PROPERTY(QJsonValue teams READ teams NOTIFY sessionDataChanged)
    Q_PROPERTY(QStringList permissions READ permissions NOTIFY permissionsChanged)
    Q_PROPERTY(bool canView READ canView NOTIFY permissionsChanged)
    Q_PROPERTY(bool canOperate READ canOperate NOTIFY permissionsChanged)
    Q_PROPERTY(bool canControlVideo READ canOperate NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageOrg READ canManageOrg NOTIFY permissionsChanged)
    Q_PROPERTY(bool canManageOwnOrg READ canManageOwnOrg NOTIFY permissionsChanged)
    Q_PROPERTY(QString role READ role NOTIFY permissionsChanged)
    Q_PROPERTY(bool isSuperAdmin READ isSuperAdmin NOTIFY permissionsChanged)
    Q_PROPERTY(bool isGuestAdmin READ isGuestAdmin NOTIFY permissionsChanged)
    Q_PROPERTY(SarvoTerminalModel *terminalModel READ terminalModel CONSTANT)
    Q_PROPERTY(SarvoConnectionController *connectionController READ connectionController CONSTANT)
    Q_PROPERTY(SarvoChannelMap *channelMap READ channelMap CONSTANT)
    Q_PROPERTY(QJsonValue featureFlags READ featureFlags NOTIFY userChanged)
    Q_PROPERTY(QUrl apiBaseUrl READ apiBaseUrl NOTIFY endpointsChanged)
    Q_PROPERTY(QUrl websocketUrl READ websocketUrl NOTIFY endpointsChanged)
    Q_PROPERTY(QUrl rtspBaseUrl READ rtspBaseUrl NOTIFY endpointsChanged)
    Q_PROPERTY(bool persistentStorageAvailable READ persistentStorageAvailable NOTIFY persistentStorageAvailableChanged)

public:
    enum State { LoggedOut, Authenticating, Awaiting2FA, Ready, AcquiringControl, Provisioning, Connected, Releasing, Error };
    Q_ENUM(State)

    static SarvoService *instance();

    // Once, after the settings: the endpoints from the server address, then the stored session
    // restored when allowed.
    void init();

    State state() const { return _state; }
    bool loggedIn() const { return _state != LoggedOut && _state != Error; }
    QString errorType() const { return _errorType; }
    QString errorMessage() const { return _errorMessage; }
    QString sessionConflictUserAgent() const;
    QDateTime sessionConflictLastActiveAt() const;
    QString userId() const;
    QString userDisplayName() const;
    QString organizationId() const;
    QString organizationName() const;
    QJsonValue organization() const { return _organization; }
    QJsonValue teams() const { return _teams; }
    QStringList permissions() const { return _permissions.sorted(); }
    bool canView() const { return _permissions.canView(); }
    bool canOperate() const { return _permissions.canOperate(); }
    bool canManageOrg() const { return _permissions.canManageOrg(); }
    bool canManageOwnOrg() const { return _permissions.canManageOwnOrg(); }
    QString role() const { return _permissions.role; }
    bool isSuperAdmin() const { return _permissions.isSuperAdmin; }
    bool isGuestAdmin() const { return _permissions.isGuestAdmin; }
    SarvoTerminalModel *terminalModel() const { return _terminalModel; }
    SarvoConnectionController *connectionController() const { return _connectionController; }
    SarvoChannelMap *channelMap() const { return _channelMap; }
    QJsonValue featureFlags() const;
    QUrl apiBaseUrl() const { return _endpoints.apiBaseUrl; }
    QUrl websocketUrl() const { return _endpoints.websocketUrl; }
    QUrl rtspBaseUrl() const { return _endpoints.rtspBaseUrl; }
    QUrl whepBaseUrl() const { return _endpoints.whepBaseUrl; }
    bool persistentStorageAvailable() const;
    SarvoApiClient *apiClient() const { return _apiClient; }
    SarvoSocketClient *socketClient() const { return _socketClient; }

    // The only way the state changes; false (and logged) for a move the service does not make,
    // false without a log for the state it is in.
    bool transitionTo(State target);

    Q_INVOKABLE void signIn(const QString &username, const QString &password, bool forceLogin);
    Q_INVOKABLE void signIn(const QString &username, const QString &password) { signIn(username, password, false); }
    Q_INVOKABLE void submitTwoFactorCode(const QString &code);
    Q_INVOKABLE void restoreSession();
    Q_INVOKABLE void signOut();
    // At the program's end. When the session is to be restored at the next start (auto-restore
    // on, token kept by the desktop's store), only the tower and the socket are let go, the pilot
    // role given back first; otherwise the session ends as with signOut().
    void shutdown();
    Q_INVOKABLE bool hasPermission(const QString &alias) const { return _permissions.has(alias); }
    Q_INVOKABLE bool hasFeatureFlag(const QString &name) const;

signals:
    void stateChanged();
    void errorChanged();
    void userChanged();
    void sessionDataChanged();
    void sessionConflictChanged();
    void permissionsChanged();
    void endpointsChanged();
    void persistentStorageAvailableChanged();

private:
    friend class SarvoServiceTest;
    friend class SarvoConnectionControllerTest;

    enum class SignInStep { None, LoadingToken, FetchingOrganization, FetchingTeams, FetchingTowers, ConnectingSocket };

    explicit SarvoService(QObject *parent);

    bool _updateEndpoints();
    void _rebuildClients();
    void _rebuildSocketClient(const QString &organizationId);
    // Moves to Error with the type ("service_error" when empty) and message; refused, and
    // logged, while signed out or already in Error.
    bool _reportError(const QString &errorType, const QString &message);
    bool _reportResultError(const SarvoApiResult &result);
    void _clearError();
    void _setError(const QString &errorType, const QString &message);
    void _clearSessionData();
    void _cancelSignInSteps();
    void _refreshPermissions();
    void _onAuthStateChanged();
    void _onTokenLoaded(const QString &token);
    void _onOrganizationFetched(const SarvoApiResult &result, const QJsonValue &record);
    void _onTeamsFetched(const SarvoApiResult &result);
    void _onTowersFetched(const SarvoApiResult &result);
    void _onSocketStateChanged();
    void _onSessionInvalidated(const QString &errorType, const QString &message);
    bool _inWorkingState() const { return _state >= Ready && _state <= Releasing; }
    void _syncActiveJoystick();
    void _onActiveJoystickChanged(Joystick *joystick);

    SarvoCredentialStore *_credentialStore = nullptr;
    SarvoAuthClient *_authClient = nullptr;
    SarvoApiClient *_apiClient = nullptr;
    SarvoSocketClient *_socketClient = nullptr;
    SarvoTerminalModel *_terminalModel = nullptr;
    SarvoChannelMap *_channelMap = nullptr;
    SarvoConnectionController *_connectionController = nullptr;
    State _state = LoggedOut;
    SignInStep _signInStep = SignInStep::None;
    QMetaObject::Connection _tokenLoadConnection;
    QString _errorType;
    QString _errorMessage;
    QJsonValue _organization = QJsonValue(QJsonValue::Undefined);
    QJsonValue _teams = QJsonValue(QJsonValue::Undefined);
    SarvoPermissions _permissions;
    SarvoEndpoints _endpoints;
    bool _initialized = false;
    bool _joystickHandedOver = false;
};
