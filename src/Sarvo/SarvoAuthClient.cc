/*
 * Runs sign-in as a state machine. A public call that passes its state check aborts the running
 * request and drops pending store waits, then _send posts one request and _finished sorts the
 * answer by the kind of request it belongs to. A good answer goes through _takeAuthenticated,
 * which reaches Ready only after the credential store confirms a received token, or at once when a
 * cookie carries the session. A bad one ends in _fail, in clearSession or back at the two-factor
 * prompt. The store answers by signal, so restore, sign-out and token storage continue in lambdas.
 */
#include "SarvoAuthClient.h"

#include "SarvoApiEnvelope.h"
#include "SarvoCredentialStore.h"
#include "SarvoOperationLog.h"
#include "SarvoRequest.h"

#include "FactSystem/Fact.h"
#include "Settings/SarvoSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Network/OBKNetworkHelper.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkReply>

#include <algorithm>

namespace {

// A missing key, a null or a value of another type reads as empty, so callers need a single test.
// A numeric "_id" of 42, for example, counts as no id, and _takeAuthenticated rejects that answer.
QString textOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// Just a JSON true counts: the string "true" and the number 1 both read as false.
bool isTrue(const QJsonObject &object, const QString &key)
{
    return object.value(key).toBool(false);
}

} // namespace

SarvoAuthClient::SarvoAuthClient(const QUrl &baseUrl, SarvoCredentialStore *credentialStore, QObject *parent)
    : QObject(parent)
    , _baseUrl(baseUrl)
    , _store(credentialStore)
    , _manager(OBKNetworkHelper::createNetworkAccessManager(this))
{
}

SarvoAuthClient::~SarvoAuthClient()
{
    // The reply and the store are cut off while the members still exist. QObject drops its
    // connections later, in its own destructor, when the members these handlers use are already
    // gone.
    _abortRequest();
    _dropWaits();
}

void SarvoAuthClient::signIn(const QString &username, const QString &password, bool forceLogin)
{
    if (!_store) {
        logSarvoOperation(QStringLiteral("auth.signIn.disabled"), false);
        return;
    }
    // Sign-in may start from LoggedOut, Error or Awaiting2FA, so the operator can begin again
    // while a code is being asked for. A refused call leaves the running request and the session
    // untouched.
    if (_state == Authenticating || _state == Ready) {
        logSarvoOperation(QStringLiteral("auth.signIn.ignored"), false);
        return;
    }
    _abortRequest();
    _dropWaits();
    _clearUser();
    // Must follow _clearUser, which empties the pending name too. The name is kept as a fallback
    // for an answer whose user record carries none.
    _pendingUserName = username;
    _setState(Authenticating);
    logSarvoOperation(forceLogin ? QStringLiteral("auth.signIn.forceRequest") : QStringLiteral("auth.signIn.request"), true);
    QJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
    if (forceLogin) {
        body.insert(QStringLiteral("forceLogin"), true);
    }
    _send(SignIn, QStringLiteral("auth/signin"), body, {});
}

void SarvoAuthClient::submitTwoFactorCode(const QString &code)
{
    if (!_store) {
        logSarvoOperation(QStringLiteral("auth.twoFactor.disabled"), false);
        return;
    }
    if (_state != Awaiting2FA) {
        logSarvoOperation(QStringLiteral("auth.twoFactor.ignored"), false);
        return;
    }
    _abortRequest();
    _dropWaits();
    // _clearUser would be too much here: it also wipes _tempToken, which the request below has to
    // carry, and the pending user name.
    _clearError();
    _setState(Authenticating);
    logSarvoOperation(QStringLiteral("auth.twoFactor.request"), true);
    _send(TwoFactor, QStringLiteral("auth/2fa/validate"),
          QJsonObject{{QStringLiteral("token"), _tempToken}, {QStringLiteral("code"), code}}, {});
}

void SarvoAuthClient::restoreSession()
{
    if (!_store) {
        logSarvoOperation(QStringLiteral("auth.restore.disabled"), false);
        return;
    }
    if (_state != LoggedOut && _state != Error) {
        logSarvoOperation(QStringLiteral("auth.restore.ignored"), false);
        return;
    }
    _abortRequest();
    _dropWaits();
    _setState(Authenticating);
    // Connected before loadToken, so an answer emitted from inside that call is not missed. The
    // handler disconnects itself first, so a later load does not send this request again.
    _loadWait = connect(_store, &SarvoCredentialStore::tokenLoaded, this, [this](const QString &token) {
        disconnect(_loadWait);
        // A missing token is still worth a request when the jar holds a cookie. With neither, the
        // state falls back to LoggedOut rather than Error.
        if (!token.isEmpty() || _hasSessionCookie()) {
            logSarvoOperation(QStringLiteral("auth.restore.request"), true);
            _send(Restore, QStringLiteral("auth/signin-by-token"), {}, token);
        } else {
            logSarvoOperation(QStringLiteral("auth.restore.noToken"), false);
            _setState(LoggedOut);
        }
    });
    _store->loadToken();
}

void SarvoAuthClient::signOut()
{
    if (!_store) {
        logSarvoOperation(QStringLiteral("auth.signOut.disabled"), false);
        return;
    }
    _abortRequest();
    _dropWaits();
    _clearUser();
    // The client counts as logged out from here, before the service has answered. The stored token
    // has to survive until it is loaded below, because the request carries it; it is deleted once
    // the request has ended.
    _setState(LoggedOut);
    logSarvoOperation(QStringLiteral("auth.signOut.request"), true);
    _loadWait = connect(_store, &SarvoCredentialStore::tokenLoaded, this, [this](const QString &token) {
        disconnect(_loadWait);
        _send(SignOut, QStringLiteral("auth/signout"), {}, token);
    });
    _store->loadToken();
}

// Ends the session locally, with no request to the service. The cookies and the stored token both
// have to go, since restoreSession accepts either of them.
void SarvoAuthClient::clearSession()
{
    _abortRequest();
    _dropWaits();
    _freshCookieJar();
    _clearUser();
    _setState(LoggedOut);
    if (_store) {
        _store->deleteToken();
    }
}

void SarvoAuthClient::_send(RequestKind kind, const QString &path, const QJsonObject &body, const QString &token)
{
    _abortRequest();
    // The paths are relative, so the base's trailing slash matters: a base path of /api/ gives
    // /api/auth/signin, while /api gives /auth/signin.
    const QUrl url = _baseUrl.resolved(QUrl(path));
    if (!SarvoRequest::transportAllowed(url)) {
        // signOut has already set LoggedOut, so a refused transport must not turn that into Error.
        // The cookies and the token are dropped here because no reply will arrive to do it.
        if (kind == SignOut) {
            _freshCookieJar();
            if (_store) {
                _store->deleteToken();
            }
            return;
        }
        _fail(QStringLiteral("network_error"), SarvoRequest::transportRefusedText());
        return;
    }
    const QNetworkRequest request = SarvoRequest::build(url, token, !token.isEmpty());
    QNetworkReply *reply = _manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    _reply = reply;
    _requestKind = kind;
    // The lambda carries its own reply, which lets _finished tell an outdated one from the current
    // one.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _finished(reply); });
}

void SarvoAuthClient::_finished(QNetworkReply *reply)
{
    if (reply != _reply) {
        return;
    }
    _reply = nullptr;
    reply->deleteLater();
    // Copied before anything is emitted: a listener may start a new request from a signal below,
    // and that overwrites _requestKind.
    const RequestKind kind = _requestKind;
    const QByteArray body = reply->readAll();
    // No HTTP response at all reads as -1 there; it is 0 here.
    const int httpStatus = std::max(0, OBKNetworkHelper::httpStatusCode(reply));
    const SarvoApiResult result = SarvoApiEnvelope::parse(httpStatus, body);
    const QJsonObject object = QJsonDocument::fromJson(body).object();

    // Qt also reports an error for statuses such as 404 or 500, so the zero status is what marks a
    // request that got no HTTP response. Replies with a status go on and are judged by their
    // content.
    if (reply->error() != QNetworkReply::NoError && httpStatus == 0) {
        logSarvoOperation(QStringLiteral("auth.networkError"), false, 0, QStringLiteral("network_error"));
        if (kind == SignOut) {
            _freshCookieJar();
            if (_store) {
                _store->deleteToken();
            }
        } else {
            _fail(QStringLiteral("network_error"), OBKNetworkHelper::redactUrlInText(reply->errorString(), reply->url()));
        }
        return;
    }
    if (kind != SignOut && httpStatus == 409 && textOf(object, QStringLiteral("code")) == QLatin1String("ORG_ACCESS_REVOKED")) {
        // Has to run before the error is set, because it clears both error fields on its way. The
        // state therefore ends at LoggedOut, not Error, and sessionInvalidated carries the reason.
        clearSession();
        _errorType = QStringLiteral("ORG_ACCESS_REVOKED");
        _errorMessage = result.message;
        emit errorChanged();
        emit sessionInvalidated(_errorType, _errorMessage);
        return;
    }
    if (kind == SignOut) {
        // A 204 with no body is a successful sign-out, while a 500 with no body is not. The
        // outcome affects just the log entry: the token and the cookies are dropped either way.
        const bool ok = result.kind == SarvoApiResult::Success
                        || (httpStatus >= 200 && httpStatus <= 299 && result.kind == SarvoApiResult::EmptyBody);
        logSarvoOperation(QStringLiteral("auth.signOut.complete"), ok, httpStatus, ok ? QString() : result.errorName());
        if (_store) {
            _store->deleteToken();
        }
        _freshCookieJar();
        return;
    }
    // Ends in LoggedOut with the error fields empty, unlike the failures below, which end in
    // Error.
    if (result.kind == SarvoApiResult::SessionInvalid) {
        logSarvoOperation(QStringLiteral("auth.sessionInvalid"), false, httpStatus, QStringLiteral("session_invalid"));
        clearSession();
        return;
    }
    if (!result.succeeded()) {
        // A refused code returns to Awaiting2FA with _tempToken kept, so another code can be
        // submitted. "Invalid session" means that the two-factor session itself is over, so it
        // goes to _failWith, which drops the token and makes a new sign-in necessary.
        if (kind == TwoFactor && result.message != QLatin1String("Invalid session")) {
            _errorType = result.errorName();
            // A bare rejection carries no message: the page shows only a message that is not empty.
            _errorMessage = _failureText(result);
            emit errorChanged();
            logSarvoOperation(QStringLiteral("auth.twoFactor.rejected"), false, httpStatus, _errorType);
            _setState(Awaiting2FA);
            return;
        }
        _failWith(result);
        return;
    }
    // Two-factor and restore answers go straight to the user record. The conflict, setup and code
    // checks below apply to the password step.
    if (kind != SignIn) {
        _takeAuthenticated(object);
        return;
    }
    if (isTrue(object, QStringLiteral("sessionConflict")) || isTrue(object, QStringLiteral("session_conflict"))) {
        QJsonObject info;
        for (const char *key : {"conflictSessionInfo", "conflict_session_info", "existingSession"}) {
            const QJsonObject candidate = object.value(QLatin1String(key)).toObject();
            if (!candidate.isEmpty()) {
                info = candidate;
                break;
            }
        }
        const QString agent = textOf(info, QStringLiteral("userAgent"));
        QDateTime lastActive = QDateTime::fromString(textOf(info, QStringLiteral("lastActiveAt")), Qt::ISODateWithMs);
        // A missing or unreadable time becomes a default QDateTime, so the comparison below treats
        // two absent times as equal. A time of 10:00Z becomes 12:00 on a machine at UTC+2.
        lastActive = lastActive.isValid() ? lastActive.toLocalTime() : QDateTime();
        // The details are in place before _fail announces the error, so a listener that reacts to
        // session_conflict can already read them. They last until the next _clearUser, which a
        // repeated signIn with forceLogin runs.
        if (agent != _conflictUserAgent || lastActive != _conflictLastActiveAt) {
            _conflictUserAgent = agent;
            _conflictLastActiveAt = lastActive;
            emit sessionConflictChanged();
        }
        _fail(QStringLiteral("session_conflict"), tr("This account is already signed in elsewhere"));
        return;
    }
    if (isTrue(object, QStringLiteral("require2faSetup")) || isTrue(object, QStringLiteral("require2fa_setup"))) {
        _fail(QStringLiteral("two_factor_setup_required"),
              tr("Two-factor authentication must be set up in the Sarvo web app first"));
        return;
    }
    if (isTrue(object, QStringLiteral("require2fa"))) {
        QString temp = textOf(object, QStringLiteral("tempToken"));
        if (temp.isEmpty()) {
            temp = textOf(object, QStringLiteral("temp_token"));
        }
        // Without this token submitTwoFactorCode could not say which sign-in a code belongs to, so
        // the operator gets an error instead of a prompt.
        if (temp.isEmpty()) {
            _fail(QStringLiteral("invalid_signin_response"), tr("Sign-in response requires 2FA but carries no temporary token"));
            return;
        }
        _tempToken = temp;
        logSarvoOperation(QStringLiteral("auth.signIn.twoFactorRequired"), true, httpStatus);
        _setState(Awaiting2FA);
        return;
    }
    logSarvoOperation(QStringLiteral("auth.signIn.success"), true, httpStatus);
    _takeAuthenticated(object);
}

void SarvoAuthClient::_takeAuthenticated(const QJsonObject &object)
{
    const QString token = textOf(object, QStringLiteral("token"));
    const QJsonObject user = object.value(QStringLiteral("user")).toObject();
    // The session may come as a token or as a cookie, but a user with a text "_id" is required in
    // both cases.
    if ((token.isEmpty() && !_hasSessionCookie()) || user.isEmpty() || textOf(user, QStringLiteral("_id")).isEmpty()) {
        _fail(QStringLiteral("invalid_auth_response"), tr("Authentication response is missing the session token or user"));
        return;
    }
    _tempToken.clear();
    // The session lives in the cookie alone. An older stored token is deleted so that a later
    // restore does not send it.
    if (token.isEmpty()) {
        if (_store) {
            _store->deleteToken();
        }
        _fillUser(user);
        _rememberUserName(user);
        _pendingUserName.clear();
        _setState(Ready);
        return;
    }
    if (!_store) {
        _fail(QStringLiteral("token_store_failed"), tr("Failed to store the session token"));
        return;
    }
    // Ready waits for the store's confirmation, and a failed write ends in Error. The user record
    // is captured by value because the answer may come after this method has returned.
    _storeWait = connect(_store, &SarvoCredentialStore::tokenStored, this, [this, user](bool success) {
        disconnect(_storeWait);
        if (!success) {
            _fail(QStringLiteral("token_store_failed"), tr("Failed to store the session token"));
            return;
        }
        // Both calls fall back on _pendingUserName, so it is cleared after them. Ready is
        // announced last, when the user fields are already filled.
        _fillUser(user);
        _rememberUserName(user);
        _pendingUserName.clear();
        logSarvoOperation(QStringLiteral("auth.authenticated"), true);
        _setState(Ready);
    });
    _store->storeToken(token);
}

void SarvoAuthClient::_abortRequest()
{
    QNetworkReply *reply = _reply;
    // Cleared before abort, which emits finished at once. Together with the disconnect below, this
    // keeps a cancelled request from being handled as a network failure.
    _reply = nullptr;
    if (!reply) {
        return;
    }
    reply->disconnect(this);
    if (reply->isRunning()) {
        reply->abort();
    }
    reply->deleteLater();
}

void SarvoAuthClient::_dropWaits()
{
    disconnect(_loadWait);
    disconnect(_storeWait);
}

void SarvoAuthClient::_clearUser()
{
    // Noted before the fields are emptied, so userChanged is emitted after the clearing and not
    // when there was nothing to clear.
    const bool held = !_userId.isEmpty() || !_userDisplayName.isEmpty() || !_organizationId.isEmpty()
                      || _roles.isArray() || _roles.isObject() || _featureFlags.isArray() || _featureFlags.isObject();
    _userId.clear();
    _userDisplayName.clear();
    _organizationId.clear();
    _roles = QJsonValue(QJsonValue::Undefined);
    _featureFlags = QJsonValue(QJsonValue::Undefined);
    _userRecord = {};
    _tempToken.clear();
    _pendingUserName.clear();
    if (!_conflictUserAgent.isEmpty() || _conflictLastActiveAt.isValid()) {
        _conflictUserAgent.clear();
        _conflictLastActiveAt = {};
        emit sessionConflictChanged();
    }
    if (held) {
        emit userChanged();
    }
    _clearError();
}

void SarvoAuthClient::_clearError()
{
    if (_errorType.isEmpty() && _errorMessage.isEmpty()) {
        return;
    }
    _errorType.clear();
    _errorMessage.clear();
    emit errorChanged();
}

// Ends the current attempt: the temporary token and the typed name are gone afterwards, so a
// two-factor sign-in has to start over. The state changes last, so a stateChanged listener finds
// the new error already set.
void SarvoAuthClient::_fail(const QString &errorType, const QString &message)
{
    _tempToken.clear();
    _pendingUserName.clear();
    _errorType = errorType;
    _errorMessage = message;
    emit errorChanged();
    logSarvoOperation(QStringLiteral("auth.error"), false, 0, errorType);
    _setState(Error);
}

QString SarvoAuthClient::_failureText(const SarvoApiResult &result)
{
    // These two server messages are replaced by text that tells the operator what to do; other
    // messages are shown as received. With no message, a 503 classified as HttpError reads "HTTP
    // error 503".
    if (result.message == QLatin1String("Invalid token")) {
        return tr("The session is no longer valid. Sign in again.");
    }
    if (result.message == QLatin1String("Invalid session")) {
        return tr("The two-factor session has expired. Sign in again.");
    }
    if (!result.message.isEmpty()) {
        return result.message;
    }
    switch (result.kind) {
    case SarvoApiResult::HttpError: return tr("HTTP error %1").arg(result.httpStatus);
    case SarvoApiResult::BusinessError: return tr("Business error");
    case SarvoApiResult::InvalidEnvelope: return tr("Unexpected response envelope");
    default: return tr("API error");
    }
}

void SarvoAuthClient::_failWith(const SarvoApiResult &result)
{
    _fail(result.errorName(), _failureText(result));
}

void SarvoAuthClient::_setState(AuthState state)
{
    if (_state != state) {
        _state = state;
        emit stateChanged();
    }
}

void SarvoAuthClient::_fillUser(const QJsonObject &user)
{
    _userId = textOf(user, QStringLiteral("_id"));
    _userDisplayName = textOf(user, QStringLiteral("name"));
    // The display name falls back from "name" to "username" and then to what the operator typed.
    if (_userDisplayName.isEmpty()) {
        _userDisplayName = textOf(user, QStringLiteral("username"));
    }
    if (_userDisplayName.isEmpty()) {
        _userDisplayName = _pendingUserName;
    }
    _organizationId = textOf(user, QStringLiteral("organization"));
    _roles = user.value(QStringLiteral("roles"));
    _featureFlags = user.value(QStringLiteral("feature_flags"));
    _userRecord = {};
    // The record keeps just these keys, and only those present, with their raw JSON values. An
    // "organization" sent as an object thus stays in the record although _organizationId reads
    // empty.
    for (const char *key : {"role", "capabilities", "is_admin", "is_super_admin", "organization", "original_organization"}) {
        if (user.contains(QLatin1String(key))) {
            _userRecord.insert(QLatin1String(key), user.value(QLatin1String(key)));
        }
    }
    _userRecord.insert(QStringLiteral("_id"), _userId);
    emit userChanged();
}

// Saves the name for the next sign-in, preferring the service's spelling to the typed one. With no
// name or no settings the saved value stays as it was.
void SarvoAuthClient::_rememberUserName(const QJsonObject &user)
{
    QString name = textOf(user, QStringLiteral("username"));
    if (name.isEmpty()) {
        name = _pendingUserName;
    }
    SarvoSettings *settings = SettingsManager::instance() ? SettingsManager::instance()->sarvoSettings() : nullptr;
    if (!name.isEmpty() && settings) {
        settings->username()->setRawValue(name);
    }
}

void SarvoAuthClient::_freshCookieJar()
{
    // The manager deletes the previous jar itself when it owned it.
    _manager->setCookieJar(new QNetworkCookieJar(_manager));
}

bool SarvoAuthClient::_hasSessionCookie() const
{
    // Asks which cookies would go out with a restore request, so cookies for other hosts or paths
    // do not count. Expects no particular cookie name.
    QNetworkCookieJar *jar = _manager->cookieJar();
    return jar && !jar->cookiesForUrl(_baseUrl.resolved(QUrl(QStringLiteral("auth/signin-by-token")))).isEmpty();
}
