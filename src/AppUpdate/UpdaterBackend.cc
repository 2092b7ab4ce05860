/*
 * Drives the updater library through its C calls and turns its records into Qt types. A check
 * comes first: when it finds a release, it keeps the manager handle, a copy of the release data
 * and the version. Downloading and applying then rebuild the library's records from that copy and
 * accept only the version kept. Each check begins by dropping what the last one kept, so after a
 * check that fails or finds nothing, the other two refuse to run. When a library call fails, its
 * last error text is passed on, or a fixed text if there is none.
 */
#include "UpdaterBackend.h"

#include "AppUpdate/UpdaterLibrary.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

OBK_LOGGING_CATEGORY(UpdaterBackendLog, "AppUpdate.VelopackBackend")

namespace AppUpdate {

namespace {

const QString kUnknownError = QStringLiteral("unknown updater error");

// A conversion that finds a required field missing.
struct MissingField : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Asks for the length first, then fetches the text. The buffer has one zeroed byte more than that
// length, so the text is terminated in any case.
QString lastLibraryError()
{
    const size_t length = vpkc_get_last_error(nullptr, 0);
    if (length == 0) {
        return {};
    }
    std::vector<char> buffer(length + 1, '\0');
    vpkc_get_last_error(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.data());
}

// Only a null pointer counts as missing; an empty text, such as release notes with nothing in
// them, passes.
QString required(const char *text, const char *name)
{
    if (!text) {
        throw MissingField(std::string("Required property ") + name + " was null");
    }
    return QString::fromUtf8(text);
}

// Returns a copy made with strdup, which the caller must release with free. The UTF-8 temporary
// lives until strdup has copied it.
char *duplicate(const QString &text)
{
    return strdup(text.toUtf8().constData());
}

} // namespace

void UpdaterBackend::ManagerDeleter::operator()(vpkc_update_manager_t *manager) const
{
    vpkc_free_update_manager(manager);
}

UpdaterBackend::UpdaterBackend() = default;

UpdaterBackend::~UpdaterBackend()
{
    _clear();
}

// Empties the three members together; downloading and applying rely on them belonging to the same
// check.
void UpdaterBackend::_clear()
{
    _manager.reset();
    _info.reset();
    _checkedVersion.clear();
}

// Returns an empty handle on failure. Both output pointers are optional, and notInstalledOut is
// reset first so that it never carries an old value.
UpdaterBackend::ManagerHandle UpdaterBackend::_createManager(const QString &urlOrPath, const QString &explicitChannel,
                                                             bool allowDowngrade, bool *notInstalledOut,
                                                             QString *errorOut)
{
    if (notInstalledOut) {
        *notInstalledOut = false;
    }
    const QByteArray url = urlOrPath.toUtf8();
    // The options hold a bare pointer into this array, so it must stay alive and unchanged until
    // the manager has been created.
    QByteArray channel = explicitChannel.toUtf8();
    vpkc_update_options_t options{};
    options.AllowVersionDowngrade = allowDowngrade;
    // No channel is passed as null, not as an empty text.
    options.ExplicitChannel = explicitChannel.isEmpty() ? nullptr : channel.data();
    options.MaximumDeltasBeforeFallback = 10;
    vpkc_update_manager_t *manager = nullptr;
    // A call that reports success but yields no manager is treated as a failure too.
    if (!vpkc_new_update_manager(url.constData(), &options, nullptr, &manager) || !manager) {
        QString error = lastLibraryError();
        if (error.isEmpty()) {
            error = kUnknownError;
        }
        if (notInstalledOut) {
            *notInstalledOut = true;
        }
        if (errorOut) {
            *errorOut = error;
        }
        qCDebug(UpdaterBackendLog) << "No updater install context:" << error;
        return {};
    }
    return ManagerHandle(manager);
}

// Creates a manager on the temporary folder just to see whether that works, and frees it at once.
// The kept manager is not touched, so asking does not disturb an update already checked.
bool UpdaterBackend::isAvailable()
{
    return bool(_createManager(QDir::tempPath(), QString(), false, nullptr, nullptr));
}

CheckResult UpdaterBackend::checkForUpdates(const QString &feedUrl, const QString &explicitChannel,
                                            bool allowDowngrade)
{
    CheckResult result;
    // Comes before anything that can fail, so that no early return leaves an older release ready
    // for download.
    _clear();
    bool notInstalled = false;
    QString error;
    ManagerHandle manager = _createManager(feedUrl, explicitChannel, allowDowngrade, &notInstalled, &error);
    if (!manager) {
        result.status = notInstalled ? CheckStatus::NotInstalled : CheckStatus::Failed;
        result.errorString = error;
        return result;
    }
    vpkc_update_info_t *raw = nullptr;
    const int16_t found = vpkc_check_for_updates(manager.get(), &raw);
    // The code takes -1 as an error, any other value but 0 as no update, and 0 as an update
    // described by raw.
    if (found == -1) {
        error = lastLibraryError();
        result.errorString = error.isEmpty() ? kUnknownError : error;
        return result;
    }
    if (found != 0) {
        result.status = CheckStatus::NoUpdate;
        return result;
    }
    // From here on the record is freed on every way out, including a thrown MissingField.
    const std::unique_ptr<vpkc_update_info_t, void (*)(vpkc_update_info_t *)> info(raw, &vpkc_free_update_info);
    try {
        // Copies one library record into Qt strings, so that nothing points into the record once
        // it is freed. Throws on a null record or a null text field.
        auto toAsset = [](const vpkc_asset_t *asset) {
            if (!asset) {
                throw MissingField("Expected value not present");
            }
            return Asset{required(asset->PackageId, "PackageId"),   required(asset->Version, "Version"),
                         required(asset->Type, "Type"),             required(asset->FileName, "FileName"),
                         required(asset->SHA1, "SHA1"),             required(asset->SHA256, "SHA256"),
                         asset->Size,                               required(asset->NotesMarkdown, "NotesMarkdown"),
                         required(asset->NotesHtml, "NotesHtml")};
        };
        if (!info || !info->TargetFullRelease) {
            throw MissingField("Required property TargetFullRelease was null");
        }
        UpdateInfo copy;
        copy.target = toAsset(info->TargetFullRelease);
        // The base release may be absent, but once present it must be complete, like the target
        // and each delta.
        if (info->BaseRelease) {
            copy.base = toAsset(info->BaseRelease);
        }
        for (size_t i = 0; i < info->DeltasToTargetCount; ++i) {
            copy.deltas << toAsset(info->DeltasToTarget[i]);
        }
        copy.isDowngrade = info->IsDowngrade;

        result.status = CheckStatus::Available;
        result.targetVersion = copy.target.version;
        result.fileName = copy.target.fileName;
        result.sha256 = copy.target.sha256;
        result.size = copy.target.size;
        result.notesMarkdown = copy.target.notesMarkdown;
        result.notesHtml = copy.target.notesHtml;
        result.isDowngrade = copy.isDowngrade;
        // Reached only when every field was converted. A throw above leaves these members as
        // _clear left them.
        _info = copy;
        _manager = std::move(manager);
        _checkedVersion = result.targetVersion;
    } catch (const MissingField &missing) {
        // Starts again from a default result, so that a failure carries nothing but its error
        // text.
        result = CheckResult();
        result.errorString = QString::fromStdString(missing.what());
    }
    return result;
}

namespace {

// The library's own records, built from the back end's copy and freed with it.
struct BuiltAsset
{
    // Every text is a strdup copy owned by this object; the library's record has bare char
    // pointers that cannot own anything.
    explicit BuiltAsset(const QString &packageId, const QString &version, const QString &type, const QString &fileName,
                        const QString &sha1, const QString &sha256, quint64 size, const QString &notesMarkdown,
                        const QString &notesHtml)
    {
        asset.PackageId = duplicate(packageId);
        asset.Version = duplicate(version);
        asset.Type = duplicate(type);
        asset.FileName = duplicate(fileName);
        asset.SHA1 = duplicate(sha1);
        asset.SHA256 = duplicate(sha256);
        asset.Size = size;
        asset.NotesMarkdown = duplicate(notesMarkdown);
        asset.NotesHtml = duplicate(notesHtml);
    }
    ~BuiltAsset()
    {
        // Has to name exactly the fields that the constructor duplicates: one left out would leak.
        // free is the counterpart of strdup.
        for (char *text : {asset.PackageId, asset.Version, asset.Type, asset.FileName, asset.SHA1, asset.SHA256,
                           asset.NotesMarkdown, asset.NotesHtml}) {
            std::free(text);
        }
    }
    // A copy would hold the same pointers and free them a second time.
    Q_DISABLE_COPY_MOVE(BuiltAsset)

    vpkc_asset_t asset{};
};

} // namespace

// Needs an earlier check that found targetVersion. The progress callback must not start another
// check on this object, since that would free the manager in use here.
DownloadResult UpdaterBackend::downloadUpdates(const QString &targetVersion, const ProgressCallback &progress)
{
    DownloadResult result;
    if (!_manager || !_info) {
        result.errorString = QStringLiteral("no update has been checked for");
        return result;
    }
    // Exact text comparison: 1.2.0 and 1.2.0+5 count as different targets.
    if (targetVersion != _checkedVersion) {
        result.errorString =
            QStringLiteral("requested target %1 is not the checked target %2").arg(targetVersion, _checkedVersion);
        return result;
    }
    auto build = [](const Asset &a) {
        return std::make_unique<BuiltAsset>(a.packageId, a.version, a.type, a.fileName, a.sha1, a.sha256, a.size,
                                            a.notesMarkdown, a.notesHtml);
    };
    const auto target = build(_info->target);
    std::unique_ptr<BuiltAsset> base = _info->base ? build(*_info->base) : nullptr;
    std::vector<std::unique_ptr<BuiltAsset>> deltas;
    std::vector<vpkc_asset_t *> deltaPointers;
    // The records live on the heap, so the pointers to them stay valid while the deltas vector
    // grows and moves its elements.
    for (const Asset &delta : _info->deltas) {
        deltas.push_back(build(delta));
        deltaPointers.push_back(&deltas.back()->asset);
    }
    // Only borrows: target, base, deltas and deltaPointers must outlive the download call below.
    vpkc_update_info_t info{};
    info.TargetFullRelease = &target->asset;
    info.BaseRelease = base ? &base->asset : nullptr;
    info.DeltasToTarget = deltaPointers.empty() ? nullptr : deltaPointers.data();
    info.DeltasToTargetCount = deltaPointers.size();
    info.IsDowngrade = _info->isDowngrade;

    // Captures nothing, so that it converts to a plain C function pointer; the caller's callback
    // travels through userData instead.
    const auto forward = [](void *userData, size_t percent) {
        (*static_cast<const ProgressCallback *>(userData))(int(percent));
    };
    const vpkc_progress_callback_t callback = progress ? vpkc_progress_callback_t(forward) : nullptr;
    // The C interface takes a non-const pointer, hence the cast; forward turns it back into a
    // const one, so the callback object is not modified.
    const bool downloaded = vpkc_download_updates(_manager.get(), &info, callback,
                                                  progress ? const_cast<ProgressCallback *>(&progress) : nullptr);
    if (!downloaded) {
        const QString error = lastLibraryError();
        result.errorString = error.isEmpty() ? kUnknownError : error;
        return result;
    }
    result.success = true;
    // Same two steps as in lastLibraryError: length first, then the text into a zeroed buffer with
    // room for the terminator.
    const size_t length = vpkc_downloaded_package_path(_manager.get(), nullptr, 0);
    std::vector<char> path(length + 1, '\0');
    vpkc_downloaded_package_path(_manager.get(), path.data(), path.size());
    result.packagePath = QString::fromUtf8(path.data());
    return result;
}

// Passes the checked target to the library with the silent and restart choices. Returns false,
// with the reason in errorOut if given, when nothing is kept from a check, the version differs or
// the library refuses.
bool UpdaterBackend::waitExitThenApplyUpdates(const QString &targetVersion, bool silent, bool restart,
                                              QString *errorOut)
{
    auto fail = [errorOut](const QString &error) {
        if (errorOut) {
            *errorOut = error;
        }
        return false;
    };
    if (!_manager || !_info) {
        return fail(QStringLiteral("no update has been downloaded"));
    }
    if (targetVersion != _checkedVersion) {
        return fail(QStringLiteral("requested target %1 is not the downloaded target %2").arg(targetVersion, _checkedVersion));
    }
    const Asset &a = _info->target;
    // Only the target is needed here, not the base or the deltas. The record lives until the
    // function returns, and so through the call.
    const BuiltAsset target(a.packageId, a.version, a.type, a.fileName, a.sha1, a.sha256, a.size, a.notesMarkdown,
                            a.notesHtml);
    if (!vpkc_wait_exit_then_apply_updates(_manager.get(), &target.asset, silent, restart, nullptr, 0)) {
        const QString error = lastLibraryError();
        return fail(error.isEmpty() ? kUnknownError : error);
    }
    return true;
}

} // namespace AppUpdate
