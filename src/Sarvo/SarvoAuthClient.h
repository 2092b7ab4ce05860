#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class SarvoCredentialStore;
struct SarvoApiResult;

// Signs the operator in to the remote-operations service and keeps the session: password and
// two-factor sign-in, restore from the stored token or cookie, sign-out. Its manager's cookie jar
// is the one the REST and socket clients share.
class SarvoAuthClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AuthState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString userId READ userId NOTIFY userChanged)
    Q_PROPERTY(QString userDisplayName READ userDisplayName NOTIFY userChanged)
    Q_PROPERTY(QString organizationId READ organizationId NOTIFY userChanged)
    Q_PROPERTY(QJsonValue roles READ roles NOTIFY userChanged)
    Q_PROPERTY(QJsonValue featureFlags READ featureFlags NOTIFY userChanged)
    Q_PROPERTY(QString errorType READ errorType NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)
    Q_PROPERTY(QString sessionConflictUserAgent READ sessionConflictUserAgent NOTIFY sessionConflictChanged)
    Q_PROPERTY(QDateTime sessionConflictLastActiveAt READ sessionConflictLastActiveAt NOTIFY sessionConflictChanged)

public:
    enum AuthState { LoggedOut, Authenticating, Awaiting2FA, Ready, Error };
    Q_ENUM(AuthState)

    SarvoAuthClient(const QUrl &baseUrl, SarvoCredentialStore *credentialStore, QObject *parent = nullptr);
    ~SarvoAuthClient() override;

    void signIn(const QString &username, const QString &password, bool forceLogin = false);
    void submitTwoFactorCode(const QString &code);
    void restoreSession();
    void signOut();
    void clearSession();

    AuthState state() const { return _state; }
    QString userId() const { return _userId; }
    QString userDisplayName() const { return _userDisplayName; }
    QString organizationId() const { return _organizationId; }
    QJsonValue roles() const { return _roles; }
    QJsonValue featureFlags() const { return _featureFlags; }
    QJsonObject userRecord() const { return _userRecord; }
    QString errorType() const { return _errorType; }
    QString errorMessage() const { return _errorMessage; }
    QString sessionConflictUserAgent() const { return _conflictUserAgent; }
    QDateTime sessionConflictLastActiveAt() const { return _conflictLastActiveAt; }
    QNetworkAccessManager *networkAccessManager() const { return _manager; }
    // A session cookie stands in for a token that could not be loaded.
    bool hasSessionCookie() const { return _hasSessionCookie(); }

signals:
    void sessionInvalidated(const QString &errorType, const QString &message);
    void stateChanged();
    void userChanged();
    void errorChanged();
    void sessionConflictChanged();

private:
    // Hands the client a changed user record while it is signed in, which no answer of the
    // service does.
    friend class SarvoConnectionControllerTest;

    enum RequestKind { SignIn, TwoFactor, Restore, SignOut };

    void _send(RequestKind kind, const QString &path, const QJsonObject &body, const QString &token);
    void _finished(QNetworkReply *reply);
    void _takeAuthenticated(const QJsonObject &object);
    void _abortRequest();
    void _dropWaits();
    void _clearUser();
    void _clearError();
    void _fail(const QString &errorType, const QString &message);
    void _failWith(const SarvoApiResult &result);
    // The text shown for a refused request: the server's message, or a default of its kind.
    static QString _failureText(const SarvoApiResult &result);
    void _setState(AuthState state);
    void _fillUser(const QJsonObject &user);
    void _rememberUserName(const QJsonObject &user);
    void _freshCookieJar();
    bool _hasSessionCookie() const;

    QUrl _baseUrl;
    QPointer<SarvoCredentialStore> _store;
    QNetworkAccessManager *_manager = nullptr;
    QPointer<QNetworkReply> _reply;
    RequestKind _requestKind = SignIn;
    AuthState _state = LoggedOut;
    QString _tempToken;
    QString _pendingUserName;
    QString _userId;
    QString _userDisplayName;
    QString _organizationId;
    QJsonValue _roles = QJsonValue(QJsonValue::Undefined);
    QJsonValue _featureFlags = QJsonValue(QJsonValue::Undefined);
    QJsonObject _userRecord;
    QString _errorType;
    QString _errorMessage;
    QString _conflictUserAgent;
    QDateTime _conflictLastActiveAt;
    QMetaObject::Connection _loadWait;
    QMetaObject::Connection _storeWait;
};
