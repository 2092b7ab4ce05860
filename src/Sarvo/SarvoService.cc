#include "SarvoService.h"

#include "SarvoAdditionalVideoStreams.h"
#include "SarvoApiClient.h"
#include "SarvoApiResult.h"
#include "SarvoAuthClient.h"
#include "SarvoChannelMap.h"
#include "SarvoConnectionController.h"
#include "SarvoControlSession.h"
#include "SarvoCredentialStore.h"
#include "SarvoMavlinkLink.h"
#include "SarvoOperationLog.h"
#include "SarvoSocketClient.h"
#include "SarvoTerminalModel.h"
#include "SarvoVideoProvider.h"

#include "FactSystem/Fact.h"
#include "Joystick/Joystick.h"
#include "Joystick/JoystickManager.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtQml/QQmlEngine>

namespace {

bool allowed(SarvoService::State from, SarvoService::State to)
{
    using S = SarvoService;
    if (to == S::LoggedOut) {
        return true;
    }
    switch (from) {
    case S::LoggedOut: return to == S::Authenticating;
    case S::Authenticating: return to == S::Awaiting2FA || to == S::Ready || to == S::Error;
    case S::Awaiting2FA: return to == S::Authenticating || to == S::Error;
    case S::Ready: return to == S::AcquiringControl || to == S::Error;
    case S::AcquiringControl: return to == S::Provisioning || to == S::Error;
    case S::Provisioning: return to == S::Connected || to == S::Error;
    case S::Connected: return to == S::Releasing || to == S::Error;
    case S::Releasing: return to == S::Ready || to == S::Error;
    case S::Error: return to == S::Authenticating || to == S::Ready;
    }
    return false;
}

// Null until the settings manager has made its groups.
SarvoSettings *sarvoSettings()
{
    SettingsManager *settings = SettingsManager::instance();
    return settings ? settings->sarvoSettings() : nullptr;
}

} // namespace

SarvoService::SarvoService(QObject *parent)
    : QObject(parent)
    , _credentialStore(new SarvoCredentialStore(this))
    , _terminalModel(new SarvoTerminalModel(this))
    , _channelMap(new SarvoChannelMap(this))
{
    (void)connect(_credentialStore, &SarvoCredentialStore::persistentStorageAvailableChanged, this,
                  &SarvoService::persistentStorageAvailableChanged);
    (void)_updateEndpoints();
    _rebuildClients();
    _refreshPermissions();
    _connectionController = new SarvoConnectionController(this);
}

SarvoService *SarvoService::instance()
{
    static QPointer<SarvoService> service;
    if (!service) {
        service = new SarvoService(QCoreApplication::instance());
    }
    return service;
}

void SarvoService::init()
{
    if (_initialized) {
        return;
    }
    const SarvoEndpoints before = _endpoints;
    if (_updateEndpoints()
        && (before.apiBaseUrl != _endpoints.apiBaseUrl || before.websocketUrl != _endpoints.websocketUrl
            || before.rtspBaseUrl != _endpoints.rtspBaseUrl)) {
        _rebuildClients();
    }
    _initialized = true;
    // The operator's hand controller drives the channels while signed in.
    if (JoystickManager *joysticks = JoystickManager::instance()) {
        (void)connect(joysticks, &JoystickManager::activeJoystickChanged, this, &SarvoService::_onActiveJoystickChanged);
        (void)connect(this, &SarvoService::stateChanged, this, &SarvoService::_syncActiveJoystick);
        _syncActiveJoystick();
    }
    SarvoSettings *settings = sarvoSettings();
    if (settings && settings->autoRestoreSession()->rawValue().toBool()
        && _credentialStore->persistentStorageAvailable()) {
        _authClient->restoreSession();
    }
}

bool SarvoService::_updateEndpoints()
{
    SarvoSettings *settings = sarvoSettings();
    const QString serverAddress = settings ? settings->serverAddress()->rawValue().toString() : QString();
    const SarvoEndpoints endpoints = SarvoEndpoints::fromServerAddress(serverAddress);
    if (endpoints == _endpoints) {
        return false;
    }
    _endpoints = endpoints;
    emit endpointsChanged();
    return true;
}

void SarvoService::_rebuildClients()
{
    _cancelSignInSteps();
    delete _apiClient;
    delete _authClient;
    const QUrl base = sarvoEnsureTrailingSlash(_endpoints.apiBaseUrl);
    _authClient = new SarvoAuthClient(base, _credentialStore, this);
    _apiClient = new SarvoApiClient(base, this);
    // One manager, so that REST, sign-in and socket share the session cookie.
    _apiClient->setNetworkAccessManager(_authClient->networkAccessManager());
    _rebuildSocketClient(QString());

    (void)connect(_apiClient, &SarvoApiClient::sessionInvalidated, this, &SarvoService::_onSessionInvalidated);
    (void)connect(_authClient, &SarvoAuthClient::sessionInvalidated, this, &SarvoService::_onSessionInvalidated);
    (void)connect(_authClient, &SarvoAuthClient::stateChanged, this, &SarvoService::_onAuthStateChanged);
    (void)connect(_authClient, &SarvoAuthClient::sessionConflictChanged, this, &SarvoService::sessionConflictChanged);
    (void)connect(_authClient, &SarvoAuthClient::userChanged, this, [this] {
        emit userChanged();
        _refreshPermissions();
    });
    (void)connect(_apiClient, &SarvoApiClient::organizationFetched, this, &SarvoService::_onOrganizationFetched);
    (void)connect(_apiClient, &SarvoApiClient::teamsFetched, this, &SarvoService::_onTeamsFetched);
    (void)connect(_apiClient, &SarvoApiClient::towersFetched, this, &SarvoService::_onTowersFetched);
}

void SarvoService::_rebuildSocketClient(const QString &organizationId)
{
    if (_socketClient) {
        (void)disconnect(_socketClient, nullptr, this, nullptr);
        _socketClient->disconnectFromServer();
        delete _socketClient;
    }
    _socketClient = new SarvoSocketClient(_endpoints.websocketUrl, organizationId, this);
    _socketClient->setCookieSource(_authClient->networkAccessManager());
    for (const char *event : {"towers:new", "towers:disconnect", "towers:updated"}) {
        (void)_socketClient->subscribe(QLatin1String(event));
    }
    (void)connect(_socketClient, &SarvoSocketClient::stateChanged, this, &SarvoService::_onSocketStateChanged);
    (void)connect(_socketClient, &SarvoSocketClient::eventReceived, _terminalModel, &SarvoTerminalModel::applyPresenceEvent);
}

QString SarvoService::sessionConflictUserAgent() const
{
    return _authClient->sessionConflictUserAgent();
}

QDateTime SarvoService::sessionConflictLastActiveAt() const
{
    return _authClient->sessionConflictLastActiveAt();
}

QString SarvoService::userId() const
{
    return _authClient->userId();
}

QString SarvoService::userDisplayName() const
{
    const QString name = _authClient->userDisplayName();
    return name.isEmpty() ? _authClient->userId() : name;
}

QString SarvoService::organizationId() const
{
    return _authClient->organizationId();
}

QString SarvoService::organizationName() const
{
    const QString title = _organization.toObject().value(QStringLiteral("title")).toString();
    return title.isEmpty() ? organizationId() : title;
}

bool SarvoService::persistentStorageAvailable() const
{
    return _credentialStore->persistentStorageAvailable();
}

QJsonValue SarvoService::featureFlags() const
{
    return _authClient->featureFlags();
}

bool SarvoService::hasFeatureFlag(const QString &name) const
{
    return _authClient->featureFlags().toObject().value(name).toBool(false);
}

bool SarvoService::transitionTo(State target)
{
    if (target == _state) {
        return false;
    }
    if (!allowed(_state, target)) {
        logSarvoOperation(QStringLiteral("service.transitionRejected"), false, target);
        return false;
    }
    _state = target;
    emit stateChanged();
    logSarvoOperation(QStringLiteral("service.transition"), true, target);
    return true;
}

void SarvoService::signIn(const QString &username, const QString &password, bool forceLogin)
{
    // When a step of our own failed after the server let the operator in (organisation, teams,
    // towers, socket), the sign-in client is still signed in while the page shows the error and
    // offers to sign in again: that half-made session goes first, or the new sign-in is ignored.
    if (_state == Error && _authClient->state() == SarvoAuthClient::Ready) {
        _authClient->clearSession();
    }
    _authClient->signIn(username, password, forceLogin);
}

void SarvoService::submitTwoFactorCode(const QString &code)
{
    _authClient->submitTwoFactorCode(code);
}

void SarvoService::restoreSession()
{
    _authClient->restoreSession();
}

void SarvoService::signOut()
{
    if (_connectionController->connected()) {
        _connectionController->disconnectTerminal(true);
    }
    _cancelSignInSteps();
    _socketClient->disconnectFromServer();
    _apiClient->setToken(QString());
    _clearSessionData();
    _authClient->signOut();
}

void SarvoService::shutdown()
{
    SarvoSettings *settings = sarvoSettings();
    if (!settings || !settings->autoRestoreSession()->rawValue().toBool() || !_credentialStore->persistentStorageAvailable()) {
        signOut();
        return;
    }
    if (_connectionController->connected()) {
        _connectionController->disconnectTerminal(true);
    }
    _cancelSignInSteps();
    _socketClient->disconnectFromServer();
    logSarvoOperation(QStringLiteral("service.shutdown.sessionKept"), true, _state);
}

bool SarvoService::_reportError(const QString &errorType, const QString &message)
{
    if (_state == LoggedOut || _state == Error) {
        logSarvoOperation(QStringLiteral("service.errorRejected"), false, _state, errorType);
        return false;
    }
    _cancelSignInSteps();
    const QString type = errorType.isEmpty() ? QStringLiteral("service_error") : errorType;
    _setError(type, message);
    logSarvoOperation(QStringLiteral("service.error"), false, _state, type);
    return transitionTo(Error);
}

bool SarvoService::_reportResultError(const SarvoApiResult &result)
{
    return _reportError(result.errorName(), result.errorMessage());
}

void SarvoService::_setError(const QString &errorType, const QString &message)
{
    if (errorType != _errorType || message != _errorMessage) {
        _errorType = errorType;
        _errorMessage = message;
        emit errorChanged();
    }
}

void SarvoService::_clearError()
{
    _setError(QString(), QString());
}

void SarvoService::_clearSessionData()
{
    const bool hadData = !_organization.isUndefined() || !_teams.isUndefined();
    _organization = QJsonValue(QJsonValue::Undefined);
    _teams = QJsonValue(QJsonValue::Undefined);
    _terminalModel->setTowers({});
    _refreshPermissions();
    if (hadData) {
        emit sessionDataChanged();
    }
}

void SarvoService::_cancelSignInSteps()
{
    if (_tokenLoadConnection) {
        (void)disconnect(_tokenLoadConnection);
    }
    _signInStep = SignInStep::None;
}

void SarvoService::_refreshPermissions()
{
    const SarvoPermissions permissions = SarvoPermissions::fromUserRecord(_authClient ? _authClient->userRecord() : QJsonObject());
    _terminalModel->setViewPermission(permissions.canView());
    if (permissions != _permissions) {
        _permissions = permissions;
        emit permissionsChanged();
    }
}

void SarvoService::_onAuthStateChanged()
{
    switch (_authClient->state()) {
    case SarvoAuthClient::LoggedOut:
        _cancelSignInSteps();
        if (_connectionController && _connectionController->connected()) {
            _connectionController->disconnectFromTerminal();
        }
        _socketClient->disconnectFromServer();
        _apiClient->abortCurrentRequest();
        _apiClient->setToken(QString());
        _clearSessionData();
        _clearError();
        (void)transitionTo(LoggedOut);
        break;
    case SarvoAuthClient::Authenticating:
        _cancelSignInSteps();
        _clearError();
        (void)transitionTo(Authenticating);
        break;
    case SarvoAuthClient::Awaiting2FA:
        _setError(_authClient->errorType(), _authClient->errorType().isEmpty() ? QString() : _authClient->errorMessage());
        (void)transitionTo(Awaiting2FA);
        break;
    case SarvoAuthClient::Ready:
        // Signed in: the state stays Authenticating until the organisation's data and the
        // socket are there.
        _cancelSignInSteps();
        _clearSessionData();
        _signInStep = SignInStep::LoadingToken;
        _tokenLoadConnection = connect(_credentialStore, &SarvoCredentialStore::tokenLoaded, this, &SarvoService::_onTokenLoaded);
        _credentialStore->loadToken();
        break;
    case SarvoAuthClient::Error:
        (void)_reportError(_authClient->errorType(), _authClient->errorMessage());
        break;
    }
}

void SarvoService::_onTokenLoaded(const QString &token)
{
    (void)disconnect(_tokenLoadConnection);
    if (_signInStep != SignInStep::LoadingToken || _authClient->state() != SarvoAuthClient::Ready) {
        return;
    }
    if (token.isEmpty() && !_authClient->hasSessionCookie()) {
        (void)_reportError(QStringLiteral("missing_session_token"), tr("The authenticated session token could not be loaded"));
        return;
    }
    _apiClient->setToken(token);
    _signInStep = SignInStep::FetchingOrganization;
    _apiClient->sendRequest(SarvoApiClient::Organization, SarvoApiClient::Get, QStringLiteral("organization"), QJsonValue(QJsonValue::Null));
}

void SarvoService::_onOrganizationFetched(const SarvoApiResult &result, const QJsonValue &record)
{
    if (_signInStep != SignInStep::FetchingOrganization) {
        return;
    }
    if (!result.succeeded()) {
        (void)_reportResultError(result);
        return;
    }
    _organization = record;
    emit sessionDataChanged();
    _signInStep = SignInStep::FetchingTeams;
    _apiClient->sendRequest(SarvoApiClient::Teams, SarvoApiClient::Get, QStringLiteral("teams"), QJsonValue(QJsonValue::Null));
}

void SarvoService::_onTeamsFetched(const SarvoApiResult &result)
{
    if (_signInStep != SignInStep::FetchingTeams) {
        return;
    }
    if (!result.succeeded()) {
        (void)_reportResultError(result);
        return;
    }
    _teams = result.data;
    emit sessionDataChanged();
    _signInStep = SignInStep::FetchingTowers;
    _apiClient->fetchTowers();
}

void SarvoService::_onTowersFetched(const SarvoApiResult &result)
{
    if (_signInStep != SignInStep::FetchingTowers) {
        return;
    }
    if (!result.succeeded()) {
        (void)_reportResultError(result);
        return;
    }
    if (!result.data.isArray()) {
        (void)_reportError(QStringLiteral("invalid_towers_response"), tr("The tower inventory response is not an array"));
        return;
    }
    _terminalModel->setTowers(result.data.toArray());
    const QString organizationId = _authClient->organizationId();
    if (organizationId.isEmpty()) {
        (void)_reportError(QStringLiteral("missing_organization"), tr("The authenticated user has no organization"));
        return;
    }
    _signInStep = SignInStep::ConnectingSocket;
    _rebuildSocketClient(organizationId);
    _socketClient->connectToServer();
}

void SarvoService::_onSocketStateChanged()
{
    if (_socketClient->state() == SarvoSocketClient::Error) {
        const QString type = SarvoSocketClient::errorLogName(_socketClient->errorType());
        (void)_reportError(type, _socketClient->errorMessage());
        return;
    }
    if (_signInStep == SignInStep::ConnectingSocket && _socketClient->state() == SarvoSocketClient::Connected) {
        _signInStep = SignInStep::None;
        (void)transitionTo(Ready);
    }
}

void SarvoService::_onSessionInvalidated(const QString &errorType, const QString &message)
{
    _cancelSignInSteps();
    if (_connectionController->connected()) {
        _connectionController->disconnectFromTerminal();
    }
    _socketClient->disconnectFromServer();
    _apiClient->abortCurrentRequest();
    _apiClient->setToken(QString());
    _authClient->clearSession();
    _setError(errorType, message.isEmpty() ? tr("The session is no longer valid. Sign in again.") : message);
}

void SarvoService::_syncActiveJoystick()
{
    if (!_inWorkingState()) {
        if (_joystickHandedOver) {
            _joystickHandedOver = false;
            _channelMap->setActiveJoystick(nullptr);
        }
        return;
    }
    if (_channelMap->hasActiveJoystick()) {
        return;
    }
    JoystickManager *joysticks = JoystickManager::instance();
    Joystick *joystick = joysticks ? joysticks->activeJoystick() : nullptr;
    _joystickHandedOver = joystick != nullptr;
    _channelMap->setActiveJoystick(joystick);
}

void SarvoService::_onActiveJoystickChanged(Joystick *joystick)
{
    if (!_inWorkingState()) {
        _syncActiveJoystick();
        return;
    }
    _joystickHandedOver = joystick != nullptr;
    _channelMap->setActiveJoystick(joystick);
}

// QML sees the service as the singleton "SarvoService" of "Orbisk.Sarvo"; the program owns it.
static void obkRegisterSarvoQmlTypes()
{
    qmlRegisterSingletonType<SarvoService>("Orbisk.Sarvo", 1, 0, "SarvoService", [](QQmlEngine *, QJSEngine *) -> QObject * {
        SarvoService *service = SarvoService::instance();
        QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
        return service;
    });
    qmlRegisterUncreatableType<SarvoConnectionController>("Orbisk.Sarvo", 1, 0, "SarvoConnectionController",
                                                          QStringLiteral("Created by SarvoService"));
    qmlRegisterUncreatableType<SarvoTerminalModel>("Orbisk.Sarvo", 1, 0, "SarvoTerminalModel",
                                                   QStringLiteral("The tower list is reached through SarvoService.terminalModel"));
    // The tower indicator compares their states by name.
    const QString madeByController = QStringLiteral("Created by SarvoConnectionController");
    qmlRegisterUncreatableType<SarvoVideoProvider>("Orbisk.Sarvo", 1, 0, "SarvoVideoProvider", madeByController);
    qmlRegisterUncreatableType<SarvoAdditionalVideoStreams>("Orbisk.Sarvo", 1, 0, "SarvoAdditionalVideoStreams",
                                                            madeByController);
    qmlRegisterUncreatableType<SarvoMavlinkLink>("Orbisk.Sarvo", 1, 0, "SarvoMavlinkLink", madeByController);
    qmlRegisterUncreatableType<SarvoControlSession>("Orbisk.Sarvo", 1, 0, "SarvoControlSession", madeByController);
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterSarvoQmlTypes)
