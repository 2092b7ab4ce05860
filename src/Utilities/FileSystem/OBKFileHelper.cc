/*
 * Joins and classifies paths, reads and writes whole files, measures disk space, hashes files and
 * hands out temporary paths. The functions build on each other: atomicWrite() prepares the parent
 * folder before it opens its save file, hasSufficientDiskSpace() judges the figure of
 * availableDiskSpace(), and uniqueTempPath() works inside the folder that privateTempDir() has
 * checked. readFile() asks OBKCompression for the format first, then takes either a capped
 * decompression loop or a plain read. The one state kept between calls is the fallback folder of
 * privateTempDir(), guarded by a mutex.
 */
#include "OBKFileHelper.h"

#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKDecompressDevice.h"
#include "Utilities/Compression/OBKlibarchive.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUrl>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

OBK_LOGGING_CATEGORY(OBKFileHelperLog, "Utilities.OBKFileHelper")

namespace OBKFileHelper {

bool exists(const QString &path)
{
    return isQtResource(path) || QFileInfo::exists(path);
}

// "/a" and "/a/" joined with "b" both give "/a/b". An empty directory gives the bare name, so a
// relative name doesn't turn into one under the root.
QString joinPath(const QString &directory, const QString &name)
{
    if (directory.isEmpty()) {
        return name;
    }
    if (directory.endsWith(QLatin1Char('/'))) {
        return directory + name;
    }
    return directory + QLatin1Char('/') + name;
}

bool ensureDirectoryExists(const QString &directoryPath)
{
    if (QFileInfo(directoryPath).isDir()) {
        return true;
    }
    // mkpath() also creates the missing parents, and fails when a plain file already has the name.
    return QDir().mkpath(directoryPath);
}

bool ensureParentDirectoryExists(const QString &filePath)
{
    // A relative path is resolved against the current working directory, so "a.txt" checks that
    // directory.
    return ensureDirectoryExists(QFileInfo(filePath).absolutePath());
}

bool atomicWrite(const QString &filePath, const QByteArray &data)
{
    if (filePath.isEmpty()) {
        qCWarning(OBKFileHelperLog) << "atomicWrite: file path is empty";
        return false;
    }
    // The save file puts its temporary file next to the target, so the folder has to exist before
    // open().
    if (!ensureParentDirectoryExists(filePath)) {
        qCWarning(OBKFileHelperLog) << "atomicWrite: failed to create parent directory for:" << filePath;
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(OBKFileHelperLog) << "atomicWrite: failed to open:" << filePath << "-" << file.errorString();
        return false;
    }
    // A short write counts as a failure too; cancelling leaves the target as it was.
    if (file.write(data) != data.size()) {
        qCWarning(OBKFileHelperLog) << "atomicWrite: write failed:" << file.errorString();
        file.cancelWriting();
        return false;
    }
    // Only commit() puts the new content in the target's place. Data still buffered is flushed
    // here, so a full disk may show up only now.
    if (!file.commit()) {
        qCWarning(OBKFileHelperLog) << "atomicWrite: commit failed:" << file.errorString();
        return false;
    }
    return true;
}

qint64 availableDiskSpace(const QString &path)
{
    if (path.isEmpty()) {
        return -1;
    }
    QStorageInfo storage(path);
    if (!storage.isValid()) {
        // A path that doesn't exist yet has no storage of its own, so its parent folder is
        // measured instead. This goes up one level only: when the parent is missing too, the
        // result is -1.
        storage.setPath(QFileInfo(path).absolutePath());
    }
    if (!storage.isValid()) {
        qCDebug(OBKFileHelperLog) << "availableDiskSpace: cannot determine storage for:" << path;
        return -1;
    }
    return storage.bytesAvailable();
}

bool hasSufficientDiskSpace(const QString &path, qint64 requiredBytes, double margin)
{
    if (requiredBytes <= 0) {
        return true;
    }
    const qint64 available = availableDiskSpace(path);
    if (available < 0) {
        qCDebug(OBKFileHelperLog) << "hasSufficientDiskSpace: cannot determine disk space, proceeding anyway";
        // Unknown space passes: only a known shortage stops the caller.
        return true;
    }
    // With the default margin of 1.1, 1000 required bytes become 1100 needed, so 1050 available
    // bytes are refused.
    const auto needed = static_cast<qint64>(static_cast<double>(requiredBytes) * margin);
    if (available < needed) {
        const int marginPercent = static_cast<int>((margin - 1.0) * 100.0);
        qCWarning(OBKFileHelperLog) << "Insufficient disk space:" << "required" << needed << "bytes" << "("
                                    << requiredBytes << "+" << marginPercent << "% margin)" << "available"
                                    << available << "bytes";
        return false;
    }
    return true;
}

bool isQtResource(const QString &path)
{
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"), Qt::CaseInsensitive);
}

bool isLocalPath(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty()) {
        return false;
    }
    if (isQtResource(pathOrUrl)) {
        return true;
    }
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return true;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc");
}

QString toLocalPath(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty() || pathOrUrl.startsWith(QLatin1String(":/"))) {
        return pathOrUrl;
    }
    const QUrl url(pathOrUrl, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        return toLocalPath(url);
    }
    // Plain paths come back untouched instead of going through the QUrl overload, which would
    // decode them: a file really named "a%20b" keeps its name.
    return pathOrUrl;
}

QString toLocalPath(const QUrl &url)
{
    if (!url.isValid()) {
        return url.path(QUrl::FullyDecoded);
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        return url.toLocalFile();
    }
    if (scheme == QLatin1String("qrc")) {
        // "qrc:/img/a.png" becomes ":/img/a.png", the form QFile opens. "qrc:a.png" has no leading
        // slash, so one is added to give ":/a.png".
        QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(QLatin1Char('/'))) {
            path.prepend(QLatin1Char('/'));
        }
        return QLatin1Char(':') + path;
    }
    if (scheme.isEmpty()) {
        return url.path(QUrl::FullyDecoded);
    }
    qCDebug(OBKFileHelperLog) << "toLocalPath: URL scheme not supported for local access:" << scheme;
    // An unsupported scheme gives the whole URL back as text, not an empty string, so callers
    // can't detect this case by testing for empty.
    return url.toString();
}

QString computeFileHash(const QString &filePath)
{
    if (filePath.isEmpty()) {
        qCWarning(OBKFileHelperLog) << "computeFileHash: empty file path";
        return {};
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(OBKFileHelperLog) << "computeFileHash: failed to open file:" << filePath << "-" << file.errorString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The device is hashed in pieces, so a large file isn't loaded whole. False means the end
    // wasn't reached, and a hash of part of the file is never returned.
    if (!hash.addData(&file)) {
        qCWarning(OBKFileHelperLog) << "computeFileHash: failed to read file:" << filePath;
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Checks that path is a real folder (not a link to one) owned by this user
// and closed to everybody else; tightens the mode of our own folder.
static bool obkFileHelperIsPrivateDir(const QByteArray &native)
{
    struct stat info {};
    // lstat() describes a link itself instead of its target, which is what makes the folder test
    // below reject links.
    if (::lstat(native.constData(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    // 077 masks the rights of group and others: 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0 and is kept. The owner test comes first, so only a folder of this user is ever
    // changed.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        return false;
    }
    return true;
}

QString privateTempDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (base.isEmpty()) {
        qCWarning(OBKFileHelperLog) << "privateTempDir: no temporary location";
        return {};
    }
    // One stable name per user, so files a crashed run left behind are found
    // by the next run; mkdir() with 0700 fails rather than reuse a folder
    // that someone else prepared, which the ownership check then rejects.
    const QString path = base + QStringLiteral("/orbisk-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is the usual case after the first run and no error here; whether the existing folder
    // may be used is decided by the check that follows.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(OBKFileHelperLog) << "privateTempDir: cannot create" << path << "-" << std::strerror(errno);
        return {};
    }
    if (obkFileHelperIsPrivateDir(native)) {
        return path;
    }

    // The stable name is taken by somebody else: use a folder of this process
    // with a random name (mkdtemp creates it exclusively with mode 0700).
    static QMutex fallbackMutex;
    static QString fallback;
    QMutexLocker lock(&fallbackMutex);
    // The folder may have been removed or changed since the last call, so it is checked again; if
    // it fails, a new one is made and replaces it.
    if (!fallback.isEmpty() && obkFileHelperIsPrivateDir(QFile::encodeName(fallback))) {
        return fallback;
    }
    qCWarning(OBKFileHelperLog) << "privateTempDir: refusing" << path << "(not a private folder of this user)";
    QByteArray templ = QFile::encodeName(base + QStringLiteral("/orbisk-XXXXXX"));
    // mkdtemp() writes the generated name over the X's in this buffer, which is why the final path
    // is read back from templ.
    if (::mkdtemp(templ.data()) == nullptr) {
        qCWarning(OBKFileHelperLog) << "privateTempDir: cannot create a private folder in" << base;
        return {};
    }
    fallback = QFile::decodeName(templ);
    return fallback;
}

// The generated part goes before the last extension: "log.txt" becomes "log_XXXXXX.txt". A name
// without a dot, or with its only dot in front such as ".cfg", gets it at the end: ".cfg_XXXXXX".
QString uniqueTempPath(const QString &nameTemplate)
{
    QString name = nameTemplate.isEmpty() ? QStringLiteral("obk_XXXXXX") : nameTemplate;
    if (!name.contains(QLatin1String("XXXXXX"))) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 1) {
            name.insert(dot, QLatin1String("_XXXXXX"));
        } else {
            name.append(QLatin1String("_XXXXXX"));
        }
    }
    const QString dir = privateTempDir();
    if (dir.isEmpty()) {
        qCWarning(OBKFileHelperLog) << "uniqueTempPath: failed to create temp file";
        return {};
    }
    QTemporaryFile file(dir + QLatin1Char('/') + name);
    file.setAutoRemove(false);
    if (!file.open()) {
        qCWarning(OBKFileHelperLog) << "uniqueTempPath: failed to create temp file";
        return {};
    }
    const QString path = file.fileName();
    file.close();
    // The file was created only to find a free name. It is removed so that the caller gets a path
    // with nothing at it; from here on nothing reserves that name.
    QFile::remove(path);
    return path;
}

// Looks texts up in the "QObject" context; without a translation the source text comes back.
// Arguments are filled in afterwards, so a translation may reorder the placeholders.
static QString obkFileHelperTr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// An empty file and a failure both return an empty array. *errorString is written only on failure,
// so callers should pass in an empty string to tell them apart.
QByteArray readFile(const QString &filePath, QString *errorString, qint64 maxBytes)
{
    const auto fail = [errorString](const QString &message) {
        if (errorString) {
            *errorString = message;
        }
        return QByteArray();
    };

    const OBKCompression::Format format = OBKCompression::detectFormat(filePath);
    if (OBKCompression::isCompressionFormat(format)) {
        OBKDecompressDevice device(filePath);
        if (!device.open(QIODevice::ReadOnly)) {
            return fail(obkFileHelperTr("Failed to open compressed file: %1").arg(filePath));
        }
        // A negative maxBytes stays negative here, which switches off the limit test in the loop.
        const qint64 limit = maxBytes == 0 ? DefaultMaxReadBytes : maxBytes;
        QByteArray result;
        QByteArray chunk(128 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = device.read(chunk.data(), chunk.size());
            if (n == 0) {
                break;
            }
            if (n < 0) {
                // A damaged stream must not pass for a shorter file.
                const QString reason = device.errorString();
                qCWarning(OBKFileHelperLog) << "readFile: failed to decompress" << filePath << "-" << reason;
                return fail(obkFileHelperTr("Failed to decompress file: %1 - %2").arg(filePath, reason));
            }
            // Tested before appending, so a result of exactly limit bytes passes and one byte more
            // fails, with the partial result dropped.
            if (limit > 0 && result.size() + n > limit) {
                qCWarning(OBKFileHelperLog) << "readFile: decompressed size exceeds" << limit << "bytes:" << filePath;
                return fail(obkFileHelperTr("Decompressed size of %1 exceeds the limit of %2 bytes")
                                .arg(filePath)
                                .arg(limit));
            }
            // Grown in steps clamped to the cap: the buffer never holds much
            // more than the cap, however the allocator rounds.
            if (result.size() + n > result.capacity()) {
                result.reserve(OBKlibarchive::grownCapacity(result.capacity(), result.size() + n, limit));
            }
            result.append(chunk.constData(), n);
        }
        device.close();
        return result;
    }

    if (filePath.isEmpty()) {
        return fail(obkFileHelperTr("File path is empty"));
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(obkFileHelperTr("Failed to open file: %1 - %2").arg(filePath, file.errorString()));
    }
    // Uncompressed files are read whole: maxBytes isn't applied on this path.
    QByteArray result = file.readAll();
    // readAll() can't report an error through its result, which may hold just the part read so
    // far; the error state tells a broken read from a complete one.
    if (file.error() != QFileDevice::NoError) {
        return fail(obkFileHelperTr("Failed to open file: %1 - %2").arg(filePath, file.errorString()));
    }
    return result;
}

QByteArray readFile(const QString &filePath, QString &errorString)
{
    return readFile(filePath, &errorString);
}

} // namespace OBKFileHelper

QString formatByteSize(quint64 bytes)
{
    const QLocale locale;
    constexpr quint64 kib = 1024ULL;
    if (bytes < kib) {
        return locale.toString(bytes) + QLatin1String("B");
    }
    static constexpr struct {
        quint64 size;
        const char *unit;
    } units[] = {{kib * kib * kib * kib, "TB"}, {kib * kib * kib, "GB"}, {kib * kib, "MB"}, {kib, "KB"}};
    // Runs from the largest unit down and takes the first that fits: 1536 skips TB, GB and MB,
    // then gives 1536 / 1024 = "1.5KB". Smaller values returned above, so the KB row matches
    // whatever is left. The locale picks the decimal separator.
    for (const auto &u : units) {
        if (bytes >= u.size) {
            return locale.toString(static_cast<double>(bytes) / static_cast<double>(u.size), 'f', 1)
                + QLatin1String(u.unit);
        }
    }
    return QString();
}
