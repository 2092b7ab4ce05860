#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// Keeps the session token between runs in the desktop's credential store (the program's one
// keychain entry set, entry "session-token"), so that the operator is signed in again at the
// next start. When no store answers, the token lives in memory for the rest of the run, never
// in clear text on disk. Every answer comes later through the event loop.
class SarvoCredentialStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool persistentStorageAvailable READ persistentStorageAvailable NOTIFY persistentStorageAvailableChanged)

public:
    enum StorageMode { Automatic, MemoryOnly };
    Q_ENUM(StorageMode)

    static inline const QString kEntry = QStringLiteral("session-token");

    explicit SarvoCredentialStore(QObject *parent = nullptr);

    bool persistentStorageAvailable() const { return _persistentStorageAvailable; }

    void storeToken(const QString &token);
    // An empty token: none stored, or it could not be read.
    void loadToken();
    void deleteToken();

signals:
    void tokenStored(bool success);
    void tokenLoaded(const QString &token);
    void tokenDeleted(bool success);
    void persistentStorageAvailableChanged();

private:
    enum class Operation { Store, Load, Delete };

    bool _storeReachable();
    void _switchToMemory();
    void _completeFromMemory(Operation operation);

    bool _persistentStorageAvailable = true;
    QString _memoryToken;
};
