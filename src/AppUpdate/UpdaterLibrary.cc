/*
 * Implements the C update interface as a chain of calls around one manager handle: locate the
 * running installation, read its release feed, download a full package, then start the helper that
 * applies it. Both the feed and the packages come through fetch(), which blocks its caller and
 * treats a folder and an http(s) address alike. The manager remembers the last completed download,
 * and the apply step refuses any other version. Functions report failure by their return value and
 * leave the text in a per-thread string, so the caller must ask for it on the thread that failed.
 * Objects handed out belong to the caller until they go back through the matching free function.
 */
#include "UpdaterLibrary.h"

#include "AppUpdate/UpdateVersion.h"
#include "AppUpdate/UpdaterApplyHelper.h"
#include "AppUpdate/UpdaterInstallation.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

OBK_LOGGING_CATEGORY(UpdaterLibraryLog, "AppUpdate.UpdaterLibrary")

using namespace AppUpdate;

// The C side sees only an opaque pointer to this state. The installation is a snapshot taken at
// creation; nothing here reads the manifest again later.
struct vpkc_update_manager_t
{
    UpdaterInstallation installation;
    QString feed;
    // The explicitly requested channel, or else the installation's own. It decides whether a
    // downgrade may be offered; the feed address is used as given and does not depend on it.
    QString channel;
    bool allowDowngrade = false;
    // The package of the last successful download.
    QString downloadedVersion;
    // Set together with downloadedVersion, and only after the package file is committed. A failed
    // download therefore leaves the previous pair in place, and an empty path means that nothing
    // has been downloaded yet.
    QString downloadedPath;
};

namespace {

// A feed lists releases; a few hundred kilobytes is already generous.
constexpr qint64 kMaxFeedBytes = 1024 * 1024;
constexpr int kMaxFeedReleases = 1000;
// The cast comes first so that the product is computed in 64 bits: 2147483648 is one more than a
// 32-bit int can hold.
constexpr qint64 kMaxPackageBytes = qint64(2) * 1024 * 1024 * 1024;
constexpr int kTransferTimeoutMs = 30000;

// Each thread has its own text, so a failure on a worker thread does not show up on another one.
// Success does not clear it, so it means something only right after a call that failed.
thread_local std::string lastError;

// Returns false in every case, so that bool functions can record the error and fail in one
// statement. Callers with another return type ignore the result.
bool setError(const QString &error)
{
    lastError = error.toStdString();
    qCDebug(UpdaterLibraryLog) << error;
    return false;
}

QString fromC(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The copy comes from strdup() and must be released with free(), not delete. A null QString
// becomes an allocated empty string.
char *toC(const QString &text)
{
    return strdup(text.toUtf8().constData());
}

bool isRemote(const QString &location)
{
    return location.startsWith(QLatin1String("http://")) || location.startsWith(QLatin1String("https://"));
}

QString localPath(const QString &location)
{
    return location.startsWith(QLatin1String("file://")) ? QUrl(location).toLocalFile() : location;
}

// Copies `location` (an address or a local file) into `out`, at most maxBytes;
// progress gets the share done in percent when the size is known.
bool fetch(const QString &location, QIODevice *out, qint64 maxBytes, const std::function<void(int)> &progress)
{
    if (!isRemote(location)) {
        QFile file(localPath(location));
        if (!file.open(QIODevice::ReadOnly)) {
            return setError(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        }
        // Checked before the first write, so an oversized local file leaves the output untouched.
        if (file.size() > maxBytes) {
            return setError(QStringLiteral("%1 is larger than %2 bytes").arg(file.fileName()).arg(maxBytes));
        }
        qint64 done = 0;
        const qint64 total = file.size();
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(256 * 1024);
            // An empty chunk before the end of the file is a read error; without this test the
            // loop would never finish. A short write fails as well.
            if (chunk.isEmpty() || out->write(chunk) != chunk.size()) {
                return setError(QStringLiteral("cannot copy %1").arg(file.fileName()));
            }
            done += chunk.size();
            if (progress && total > 0) {
                // The arithmetic is 64-bit, so large files do not overflow it: after the first 256
                // KiB of a 1 MiB file, 262144 * 100 / 1048576 gives 25.
                progress(int(done * 100 / total));
            }
        }
        return true;
    }

    // Runs on a pool thread: a manager and a loop of its own.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(location)};
    // This limits the time without any data moving, not the whole transfer, so a slow but steady
    // download is not cut off.
    request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    qint64 written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        written += chunk.size();
        // Counts the bytes that really arrived instead of relying on an announced length, which a
        // server may omit. The chunk that crosses the limit is not written.
        if (written > maxBytes) {
            tooLarge = true;
            reply->abort();
        } else if (out->write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    // The total is -1 when the server sends no length; progress then stays silent.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (progress && total > 0) {
            progress(int(received * 100 / total));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Copied before the reply is deleted, because the messages below still need it.
    const QString error = reply->errorString();
    const bool failed = reply->error() != QNetworkReply::NoError;
    delete reply;
    // abort() also ends the reply with an error of its own. The two flags are tested first so that
    // the caller gets the real cause and not a plain "cancelled".
    if (tooLarge) {
        return setError(QStringLiteral("%1 is larger than %2 bytes").arg(location).arg(maxBytes));
    }
    if (writeFailed) {
        return setError(QStringLiteral("cannot store %1").arg(location));
    }
    if (failed) {
        return setError(QStringLiteral("cannot fetch %1: %2").arg(location, error));
    }
    return true;
}

// Joins with exactly one slash however many the base ends in: "feed//" and "releases.json" give
// "feed/releases.json".
QString joinLocation(const QString &base, const QString &name)
{
    QString joined = base;
    while (joined.endsWith(QLatin1Char('/'))) {
        joined.chop(1);
    }
    return joined + QLatin1Char('/') + name;
}

// Fields missing from the feed become empty strings, not null pointers. A missing or negative size
// becomes 0, which the download takes as "size unknown".
vpkc_asset_t *makeAsset(const QJsonObject &release)
{
    auto *asset = static_cast<vpkc_asset_t *>(std::calloc(1, sizeof(vpkc_asset_t)));
    asset->PackageId = toC(release.value(QLatin1String("packageId")).toString());
    asset->Version = toC(release.value(QLatin1String("version")).toString());
    asset->Type = toC(release.value(QLatin1String("type")).toString());
    asset->FileName = toC(release.value(QLatin1String("fileName")).toString());
    asset->SHA1 = toC(release.value(QLatin1String("sha1")).toString());
    asset->SHA256 = toC(release.value(QLatin1String("sha256")).toString());
    asset->Size = quint64(qMax(0.0, release.value(QLatin1String("size")).toDouble()));
    asset->NotesMarkdown = toC(release.value(QLatin1String("notesMarkdown")).toString());
    asset->NotesHtml = toC(release.value(QLatin1String("notesHtml")).toString());
    return asset;
}

void freeAsset(vpkc_asset_t *asset)
{
    if (!asset) {
        return;
    }
    for (char *text : {asset->PackageId, asset->Version, asset->Type, asset->FileName, asset->SHA1, asset->SHA256,
                       asset->NotesMarkdown, asset->NotesHtml}) {
        std::free(text);
    }
    std::free(asset);
}

// Returns the full length even when the text is cut, so a caller can ask with a null buffer first
// and then allocate one byte more. With 10 bytes of text and a buffer of 5, it copies 4, adds the
// NUL and returns 10.
size_t copyOut(const std::string &text, char *buffer, size_t bufferSize)
{
    if (buffer && bufferSize > 0) {
        const size_t n = qMin(bufferSize - 1, text.size());
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return text.size();
}

// Resolving the link matters: a program started through the "current" link still yields its real
// path below the versions folder, which is the layout locate() is given to work with.
QString runningExecutable()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

extern "C" {

bool vpkc_new_update_manager(const char *urlOrPath, const vpkc_update_options_t *options, const void *locator,
                             vpkc_update_manager_t **managerOut)
{
    // managerOut is cleared only after this test, so a call with a locator leaves the caller's
    // pointer as it was, while a later failure leaves it null.
    if (!managerOut || locator) {
        return setError(QStringLiteral("invalid arguments"));
    }
    *managerOut = nullptr;
    UpdaterInstallation installation = UpdaterInstallation::locate(runningExecutable());
    if (!installation.isValid()) {
        return setError(installation.errorString());
    }
    auto *manager = new vpkc_update_manager_t;
    manager->installation = installation;
    manager->feed = fromC(urlOrPath);
    // A null ExplicitChannel falls back to the manifest's channel; an empty string counts as an
    // explicit choice.
    manager->channel = options && options->ExplicitChannel ? fromC(options->ExplicitChannel) : installation.channel();
    manager->allowDowngrade = options && options->AllowVersionDowngrade;
    *managerOut = manager;
    return true;
}

int16_t vpkc_check_for_updates(vpkc_update_manager_t *manager, vpkc_update_info_t **infoOut)
{
    if (!manager || !infoOut) {
        setError(QStringLiteral("invalid arguments"));
        return -1;
    }
    *infoOut = nullptr;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!fetch(joinLocation(manager->feed, QStringLiteral("releases.json")), &buffer, kMaxFeedBytes, {})) {
        return -1;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(buffer.data(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        setError(QStringLiteral("the release feed is not a JSON object"));
        return -1;
    }
    const QJsonArray releases = document.object().value(QLatin1String("releases")).toArray();
    // An oversized list is refused as a whole, not cut to the first entries.
    if (releases.size() > kMaxFeedReleases) {
        setError(QStringLiteral("the release feed lists more than %1 releases").arg(kMaxFeedReleases));
        return -1;
    }
    QJsonObject best;
    QString bestVersion;
    for (const QJsonValue &value : releases) {
        const QJsonObject release = value.toObject();
        const QString version = release.value(QLatin1String("version")).toString();
        // An entry that fails one of these tests is passed over and does not spoil the feed. The
        // version and the file name must both be plain names, because they come from the feed and
        // are meant to become path components.
        if (release.value(QLatin1String("type")).toString() != QLatin1String("Full")
            || release.value(QLatin1String("packageId")).toString() != manager->installation.packageId()
            || !parseVersion(version).valid || !UpdaterInstallation::isPlainName(version)
            || !UpdaterInstallation::isPlainName(release.value(QLatin1String("fileName")).toString())) {
            continue;
        }
        // Only a strictly greater version replaces the candidate, so the first of two equal
        // entries wins and the order of the feed does not matter otherwise.
        if (bestVersion.isEmpty() || compareVersions(version, bestVersion) > 0) {
            best = release;
            bestVersion = version;
        }
    }
    if (bestVersion.isEmpty()) {
        return 1;
    }
    const int order = compareVersions(bestVersion, manager->installation.version());
    // An older release is offered only on a switch to another channel that allows it.
    const bool downgrade = order < 0 && manager->allowDowngrade && manager->channel != manager->installation.channel();
    // The installed version itself is never an update. With 2.0 installed and 1.9 as the best
    // entry, the result is 1 unless the manager was made for a different channel with downgrades
    // allowed.
    if (order == 0 || (order < 0 && !downgrade)) {
        return 1;
    }
    // Zeroed memory leaves the base release and the delta list null with a count of 0, which
    // vpkc_free_update_info() handles without special cases.
    auto *info = static_cast<vpkc_update_info_t *>(std::calloc(1, sizeof(vpkc_update_info_t)));
    info->TargetFullRelease = makeAsset(best);
    info->IsDowngrade = downgrade;
    *infoOut = info;
    return 0;
}

void vpkc_free_update_info(vpkc_update_info_t *info)
{
    if (!info) {
        return;
    }
    freeAsset(info->TargetFullRelease);
    freeAsset(info->BaseRelease);
    for (size_t i = 0; i < info->DeltasToTargetCount; ++i) {
        freeAsset(info->DeltasToTarget[i]);
    }
    std::free(info->DeltasToTarget);
    std::free(info);
}

bool vpkc_download_updates(vpkc_update_manager_t *manager, const vpkc_update_info_t *info,
                           vpkc_progress_callback_t progress, void *userData)
{
    if (!manager || !info || !info->TargetFullRelease) {
        return setError(QStringLiteral("invalid arguments"));
    }
    const vpkc_asset_t *asset = info->TargetFullRelease;
    const QString fileName = fromC(asset->FileName);
    // Checked again although the feed check did so already: info comes back through the C
    // interface, and the name is about to be joined to the packages folder.
    if (!UpdaterInstallation::isPlainName(fileName)) {
        return setError(QStringLiteral("the package name %1 is not a plain file name").arg(fileName));
    }
    // Compared as unsigned, before the conversion to qint64 below, so that a huge size cannot turn
    // negative and slip under the limit.
    if (asset->Size > quint64(kMaxPackageBytes)) {
        return setError(QStringLiteral("the package %1 is larger than %2 bytes").arg(fileName).arg(kMaxPackageBytes));
    }
    if (!QDir().mkpath(manager->installation.packagesDir())) {
        return setError(QStringLiteral("cannot make %1").arg(manager->installation.packagesDir()));
    }
    const QString path = manager->installation.packagesDir() + QLatin1Char('/') + fileName;
    // QSaveFile writes to a temporary file and puts it at the final path only in commit(). A
    // broken download thus never replaces a package that is already there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return setError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    // A known size is also the transfer limit. If the feed says 5000 bytes, fetch() stops a longer
    // body and the comparison after it rejects a shorter one.
    const qint64 maxBytes = asset->Size > 0 ? qint64(asset->Size) : kMaxPackageBytes;
    const auto report = [progress, userData](int percent) {
        if (progress) {
            progress(userData, size_t(qBound(0, percent, 100)));
        }
    };
    if (!fetch(joinLocation(manager->feed, fileName), &file, maxBytes, report)) {
        file.cancelWriting();
        return false;
    }
    if (asset->Size > 0 && quint64(file.size()) != asset->Size) {
        file.cancelWriting();
        return setError(QStringLiteral("the package %1 has %2 bytes, the feed says %3")
                            .arg(fileName)
                            .arg(file.size())
                            .arg(asset->Size));
    }
    if (!file.commit()) {
        return setError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    // Guarantees a final 100 even if the server announced no length; otherwise the callback may
    // get 100 twice.
    report(100);
    manager->downloadedVersion = fromC(asset->Version);
    manager->downloadedPath = path;
    return true;
}

bool vpkc_wait_exit_then_apply_updates(vpkc_update_manager_t *manager, const vpkc_asset_t *asset, bool silent,
                                       bool restart, char **restartArgs, size_t restartArgsCount)
{
    Q_UNUSED(silent)
    if (!manager || !asset) {
        return setError(QStringLiteral("invalid arguments"));
    }
    const QString version = fromC(asset->Version);
    // Ties the request to the last completed download: the asset passed in must carry the same
    // version, since the path used below is the manager's own.
    if (manager->downloadedPath.isEmpty() || manager->downloadedVersion != version) {
        return setError(QStringLiteral("the package of %1 has not been downloaded").arg(version));
    }
    UpdaterApplyHelper::Request request;
    request.root = manager->installation.root();
    // The helper gets this process's id so that it knows whose exit to wait for.
    request.pid = qint64(::getpid());
    request.packagePath = manager->downloadedPath;
    // The expected hash comes from the asset and travels with the request; an empty string is
    // passed on if the feed gave none.
    request.sha256 = fromC(asset->SHA256);
    request.version = version;
    request.executable = manager->installation.executablePath();
    request.restart = restart;
    for (size_t i = 0; i < restartArgsCount && restartArgs; ++i) {
        request.restartArguments << fromC(restartArgs[i]);
    }
    QString error;
    // The helper is this same executable started again, which is why vpkc_app_run() has to come
    // first in main(). True means only that the helper has started; the update itself happens
    // after this process exits.
    if (!UpdaterApplyHelper::startDetached(runningExecutable(), request, &error)) {
        return setError(error);
    }
    return true;
}

size_t vpkc_get_last_error(char *buffer, size_t bufferSize)
{
    return copyOut(lastError, buffer, bufferSize);
}

size_t vpkc_downloaded_package_path(vpkc_update_manager_t *manager, char *buffer, size_t bufferSize)
{
    return copyOut(manager ? manager->downloadedPath.toStdString() : std::string(), buffer, bufferSize);
}

void vpkc_free_update_manager(vpkc_update_manager_t *manager)
{
    delete manager;
}

void vpkc_app_run(void *userData)
{
    Q_UNUSED(userData)
    UpdaterApplyHelper::runIfRequested();
}

} // extern "C"
