/*
 * Derives a lock file path from a key at construction, then takes and frees a QLockFile on that
 * path. Constructing a guard creates the folder but takes no lock: tryToRun() does that, and the
 * destructor frees it through release().
 */
#include "RunGuard.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>

OBK_LOGGING_CATEGORY_ON(MainLog, "Main", QtInfoMsg)

RunGuard::RunGuard(const QString &key)
    : _lockFilePath(lockDir() + lockFileName(key))
    , _lockFile(std::make_unique<QLockFile>(_lockFilePath))
{
    // Age never makes a lock stale; only a dead owner does.
    _lockFile->setStaleLockTime(0);
}

RunGuard::~RunGuard()
{
    release();
}

bool RunGuard::tryToRun()
{
    // QLockFile must not be locked twice without an unlock between, so a repeated call is answered
    // here.
    if (_lockFile->isLocked()) {
        return true;
    }
    return _lockFile->tryLock(0);
}

void RunGuard::release()
{
    if (_lockFile->isLocked()) {
        _lockFile->unlock();
    }
}

QString RunGuard::lockDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    }
    if (!QDir().mkpath(dir)) {
        qCWarning(MainLog) << "RunGuard: Failed to create lock directory:" << dir;
        return QString();
    }
    return dir;
}

QString RunGuard::lockFileName(const QString &key)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Hashing lets the key hold characters a file name can't, such as '/', and fixes the length at
    // 40 hex digits.
    hash.addData(key.toUtf8());
    hash.addData(QByteArrayLiteral("_lock"));
    return QStringLiteral("/obk-") + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".lock");
}
