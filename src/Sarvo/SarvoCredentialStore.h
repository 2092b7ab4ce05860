#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// Where the session token is kept. In memory only for now; every answer comes through the
// event loop, as a keychain job's would.
class SarvoCredentialStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool persistentStorageAvailable READ persistentStorageAvailable CONSTANT)

public:
    explicit SarvoCredentialStore(QObject *parent = nullptr);

    bool persistentStorageAvailable() const { return false; }

    void loadToken();
    void storeToken(const QString &token);
    void deleteToken();

signals:
    void tokenLoaded(const QString &token);
    void tokenStored(bool success);
    void tokenDeleted(bool success);

private:
    QString _token;
};
