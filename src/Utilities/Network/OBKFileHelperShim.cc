/*
 * Sorts paths from URLs and provides the file steps a download needs: folder creation,
 * all-or-nothing writing, hashing and temporary names. Failures are returned as false or an empty
 * string.
 */
#include "OBKFileHelperShim.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>

bool OBKFileHelper::isLocalPath(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    if (path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"), Qt::CaseInsensitive)) {
        return true;
    }
    const QUrl url(path, QUrl::TolerantMode);
    // Text without a scheme, such as data/a.json, is taken as a plain file path.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return true;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
}

QString OBKFileHelper::toLocalPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String(":/"))) {
        return path;
    }
    const QUrl url(path, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return path;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        return url.toLocalFile();
    }
    // Converts to the resource form that QFile opens: qrc:/a/b becomes :/a/b.
    if (scheme == QLatin1String("qrc")) {
        QString p = url.path(QUrl::FullyDecoded);
        if (!p.startsWith(QLatin1Char('/'))) {
            p.prepend(QLatin1Char('/'));
        }
        return QLatin1Char(':') + p;
    }
    // Other schemes come back as URL text, so a result is a file path only if isLocalPath accepts
    // the input.
    return url.toString();
}

bool OBKFileHelper::ensureParentDirectoryExists(const QString &filePath)
{
    const QString dir = QFileInfo(filePath).absolutePath();
    return QDir(dir).exists() || QDir().mkpath(dir);
}

bool OBKFileHelper::atomicWrite(const QString &filePath, const QByteArray &data)
{
    if (filePath.isEmpty() || !ensureParentDirectoryExists(filePath)) {
        return false;
    }
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure leaves an
    // existing target as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Gives SHA-256 as 64 lowercase hex digits, read from the file in pieces.
QString OBKFileHelper::computeFileHash(const QString &filePath)
{
    QFile file(filePath);
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString OBKFileHelper::uniqueTempPath(const QString &nameTemplate)
{
    QString name = nameTemplate.isEmpty() ? QStringLiteral("obk_XXXXXX") : nameTemplate;
    if (!name.contains(QLatin1String("XXXXXX"))) {
        // The placeholder goes before the extension: report.txt becomes report_XXXXXX.txt. A dot
        // at position 0 is no extension, so .cfg becomes .cfg_XXXXXX.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 1) {
            name.insert(dot, QLatin1String("_XXXXXX"));
        } else {
            name.append(QLatin1String("_XXXXXX"));
        }
    }
    QTemporaryFile file(QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + name);
    // The file is removed when this function returns; the caller receives just the name and must
    // create the file.
    file.setAutoRemove(true);
    if (!file.open()) {
        return QString();
    }
    return file.fileName();
}
