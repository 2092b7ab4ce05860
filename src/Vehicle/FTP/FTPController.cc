/*
 * Runs file transfers, listings and deletions on the active vehicle for the interface, one at a
 * time. A start method checks its conditions, records the operation and asks the FTP client; the
 * client's completion signal then reaches a handler that acts only if _operation matches, stores
 * the result and returns to None. Deleting a folder takes two calls: enumerateForDelete walks the
 * tree and builds a manifest, and executeDelete works through it, files first, then folders.
 * Switching vehicles ends the current operation and drops listing and manifest. Archive extraction
 * has its own flag and job and can run beside a transfer.
 */
#include "FTPController.h"

#include "MAVLink/OBKMAVLink.h"
#include "Utilities/Compression/OBKArchiveModel.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKCompressionJob.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Time/OBKClock.h"
#include "Vehicle/FTP/FTPDirectoryEntryModel.h"
#include "Vehicle/FTP/FTPManager.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtQml/qqml.h>

#include <cmath>
#include <limits>

OBK_LOGGING_CATEGORY(FTPControllerLog, "Vehicle.FTPController")

namespace {

constexpr float kFtpProgressEpsilon = std::numeric_limits<float>::epsilon();

} // namespace

// The three limits bound a recursive delete: 8 levels below the root, 500 entries in all, and 100
// folders with the root among them.
FTPController::FTPController(QObject *parent)
    : QObject(parent)
    , _directoryEntryModel(new FTPDirectoryEntryModel(this))
    , _archiveModel(new OBKArchiveModel(this))
    , _maxDeleteDepth(8)
    , _maxDeleteEntries(500)
    , _maxDeleteDirs(100)
{
    MultiVehicleManager *manager = MultiVehicleManager::instance();
    (void)connect(manager, &MultiVehicleManager::activeVehicleChanged, this, &FTPController::_setActiveVehicle);
    // The signal reports only later changes, so the vehicle that is already active is taken over
    // by hand.
    _setActiveVehicle(manager->activeVehicle());
}

FTPController::~FTPController()
{
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void)disconnect(connection);
    }
}

// ---- Conventions --------------------------------------------------------------------------

bool FTPController::canCdUp() const
{
    // True for a usable path below the root. An unusable or empty path normalizes to an empty
    // string and gives false.
    const QString normalized = _normalizeRemotePath(_currentPath);
    return !normalized.isEmpty() && normalized != QLatin1String("/");
}

void FTPController::_setErrorString(const QString &error)
{
    const QString described = describeFtpError(error);
    if (described != _errorString) {
        _errorString = described;
        emit errorStringChanged();
    }
}

void FTPController::_setBusy(bool busy)
{
    if (busy != _busy) {
        _busy = busy;
        emit busyChanged();
    }
}

void FTPController::_startOperation(Operation operation)
{
    _setBusy(true);
    if (operation != _operation) {
        _operation = operation;
        emit activeOperationChanged();
    }
}

void FTPController::_clearActiveOperation()
{
    if (_operation != None) {
        _operation = None;
        emit activeOperationChanged();
    }
    if (std::fabs(_progress) > kFtpProgressEpsilon) {
        _progress = 0.0f;
        emit progressChanged();
    }
}

void FTPController::_setProgress(float progress)
{
    // A progress of 0 marks a new transfer, so the throttle in _handleCommandProgress must let the
    // next report through. Half the minimum is far enough in the past, and subtracting it from the
    // present time still fits into 64 bits, which the full minimum would not.
    if (progress == 0.0f) {
        _lastProgressMsecs = std::numeric_limits<qint64>::min() / 2;
    }
    _progress = progress;
    emit progressChanged();
}

bool FTPController::_verifyVehicleAvailable(const char *operationName)
{
    if (_ftpManager) {
        return true;
    }
    qCWarning(FTPControllerLog) << "Cannot" << operationName << "- no vehicle connected";
    _setErrorString(tr("No vehicle connected"));
    return false;
}

// Common start of list, download, upload and single delete. State is set before start() runs,
// because the handlers ignore an answer while _operation is None, even one that came during the
// call. If start() returns false, the operation is rolled back and failure becomes the error text;
// logLine only goes to the log.
bool FTPController::_startClientOperation(Operation operation, const std::function<bool()> &start,
                                          const QString &failure, const QString &logLine)
{
    _setErrorString(QString());
    _startOperation(operation);
    // A single deletion shows no progress.
    if (operation != Delete) {
        _setProgress(0.0f);
    }
    if (start()) {
        return true;
    }
    qCWarning(FTPControllerLog).noquote() << logLine;
    _endClientOperation(failure);
    return false;
}

void FTPController::_endClientOperation(const QString &error)
{
    _setBusy(false);
    _setErrorString(error);
    _clearActiveOperation();
}

// Sends the caller's completion signal with an empty path and the current error text, so
// _errorString must be set first. Returning false lets callers use the call as their own return
// value.
bool FTPController::_refuse(CompleteSignal signal)
{
    emit(this->*signal)(QString(), _errorString);
    return false;
}

bool FTPController::_refuseWhenBusy()
{
    if (_operation == None) {
        return false;
    }
    _setErrorString(tr("Another FTP operation is in progress"));
    return true;
}

// No vehicle counts as armed, so uploads and deletions are refused when the state cannot be known.
bool FTPController::_vehicleArmed() const
{
    return !_vehicle || _vehicle->armed();
}

// Ids outside 1 to 255 fall back to 1 instead of being cut to a byte, where 256 would turn into 0.
uint8_t FTPController::_componentId(int componentId)
{
    return componentId >= 1 && componentId <= 255 ? uint8_t(componentId) : uint8_t(1);
}

QString FTPController::_joinPath(const QString &directory, const QString &name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name : directory + QLatin1Char('/') + name;
}

// Drops everything up to the last "]" and then up to the last "/": "[;comp=1]/fs/log.ulg" gives
// "log.ulg". Without either mark, lastIndexOf gives -1 and the name stays whole.
QString FTPController::_fileNameFromUri(const QString &uri)
{
    QString name = uri.mid(uri.lastIndexOf(QLatin1Char(']')) + 1);
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// A name sent by the vehicle is joined to a path, so it must be a single plain segment. Separators
// and ".." would lead to another folder, and ";comp=" or "://" would give the joined text another
// meaning as an address.
bool FTPController::_isSafeEntryName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && !name.contains(QLatin1String(";comp="), Qt::CaseInsensitive) && !name.contains(QLatin1String("://"));
}

// Gives an absolute path without doubled or trailing slashes, or an empty string for a path that
// must not be used. "fs//microsd/" becomes "/fs/microsd" and "/" stays "/". Dot segments are
// refused, not resolved, so that "/fs/.." cannot slip past comparisons such as the root check in
// _verifyDeletablePath.
QString FTPController::_normalizeRemotePath(const QString &path)
{
    if (path.isEmpty() || path.contains(QLatin1String("://")) || path.contains(QLatin1String(";comp="), Qt::CaseInsensitive)) {
        return {};
    }
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        if (segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return {};
        }
    }
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString FTPController::sanitizeLocalFileName(const QString &fileName) const
{
    // Both separators are cut on every platform, so "a/b\c.txt" leaves "c.txt"; with none, the
    // index is -1 and mid(0) keeps the name.
    const int cut = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    QString name = fileName.mid(cut + 1);
    static const QString forbidden = QStringLiteral(":?*\"<>|");
    for (QChar &c : name) {
        if (c.unicode() < 32 || forbidden.contains(c)) {
            c = QLatin1Char('_');
        }
    }
    // Windows drops trailing dots and spaces, so the saved file would not carry the requested
    // name. This also reduces ".." to nothing, which the empty check refuses.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) {
        name.chop(1);
    }
    name = name.trimmed();
    if (name.isEmpty()) {
        return {};
    }
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int i = 1; i <= 9; ++i) {
            names << QStringLiteral("COM%1").arg(i) << QStringLiteral("LPT%1").arg(i);
        }
        return names;
    }();
    // The device name counts up to the first dot, whatever the letter case: "con.txt" becomes
    // "_con.txt", while "console.txt" stays.
    if (reserved.contains(name.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive)) {
        name.prepend(QLatin1Char('_'));
    }
    return name;
}

QString FTPController::describeFtpError(const QString &rawError) const
{
    static const QRegularExpression errnoWord(QStringLiteral("\\berrno (\\d+)\\b"));
    const QRegularExpressionMatch match = errnoWord.match(rawError);
    if (!match.hasMatch()) {
        return rawError;
    }
    QString described = rawError;
    described.replace(match.capturedStart(), match.capturedLength(),
                      OBKMAVLink::ftpErrnoToString(match.captured(1).toInt()));
    return described;
}

// ---- Following the active vehicle -------------------------------------------------------

void FTPController::_setActiveVehicle(Vehicle *vehicle)
{
    // The old connections go first, so a late answer from the previous vehicle cannot reach the
    // state of the new one.
    for (const QMetaObject::Connection &connection : std::as_const(_vehicleConnections)) {
        (void)disconnect(connection);
    }
    _vehicleConnections.clear();
    _vehicle = vehicle;
    _ftpManager = vehicle ? vehicle->ftpManager() : nullptr;

    // With the old connections gone no completion can arrive for a running operation, so it is
    // ended here; otherwise _operation would block every start on the new vehicle.
    _endClientOperation(QString());
    if (!_directoryEntries.isEmpty()) {
        _directoryEntries.clear();
        emit directoryEntriesChanged();
    }
    _directoryEntryModel->setEntries({});
    _pendingListPath.clear();
    _pendingListComponentId = 1;
    _currentComponentId = 1;
    _resetOperationState();
    _deleteComponentId = 1;
    _deleteCancelRequested = false;
    _setDeleteSteps(0, 0);
    if (!_currentPath.isEmpty()) {
        _currentPath.clear();
        emit currentPathChanged();
    }

    if (!_ftpManager) {
        return;
    }
    // Qt calls slots in the order of connection. For downloads and uploads the handler comes
    // before the forwarded signal, so whoever receives downloadComplete finds the result stored
    // and the controller free for the next operation.
    _vehicleConnections = {
        connect(_ftpManager, &FTPManager::downloadComplete, this, &FTPController::_handleDownloadComplete),
        connect(_ftpManager, &FTPManager::downloadComplete, this, &FTPController::downloadComplete),
        connect(_ftpManager, &FTPManager::uploadComplete, this, &FTPController::_handleUploadComplete),
        connect(_ftpManager, &FTPManager::uploadComplete, this, &FTPController::uploadComplete),
        connect(_ftpManager, &FTPManager::listDirectoryComplete, this, &FTPController::_handleDirectoryComplete),
        connect(_ftpManager, &FTPManager::commandProgress, this, &FTPController::_handleCommandProgress),
        connect(_ftpManager, &FTPManager::deleteComplete, this, &FTPController::_handleDeleteComplete),
        connect(_ftpManager, &FTPManager::removeDirectoryComplete, this, &FTPController::_handleRemoveDirectoryComplete),
    };
}

// ---- Listing and navigation ---------------------------------------------------------------

bool FTPController::listDirectory(const QString &uri, int componentId)
{
    if (!_verifyVehicleAvailable("list directory") || _refuseWhenBusy()) {
        return false;
    }
    if (!_directoryEntries.isEmpty()) {
        _directoryEntries.clear();
        emit directoryEntriesChanged();
    }
    // The requested path waits here and becomes _currentPath only when the listing succeeds, so a
    // failed one leaves navigation where it was.
    _pendingListPath = uri;
    _pendingListComponentId = _componentId(componentId);
    if (!_startClientOperation(List, [&] { return _ftpManager->listDirectory(_pendingListComponentId, uri); },
                               tr("Failed to list %1").arg(uri),
                               QStringLiteral("Failed to start list operation for %1").arg(uri))) {
        _pendingListPath.clear();
        return false;
    }
    return true;
}

void FTPController::_handleDirectoryComplete(const QStringList &entries, const QString &error)
{
    // The client has one signal for all listings; _operation tells whether the folder view or the
    // delete enumeration asked.
    if (_operation == Enumerate) {
        _handleEnumerateComplete(entries, error);
        return;
    }
    if (_operation != List) {
        return;
    }
    if (error.isEmpty()) {
        if (entries != _directoryEntries) {
            _directoryEntries = entries;
            emit directoryEntriesChanged();
        }
        _directoryEntryModel->setEntries(FTPDirectoryEntryModel::parseListing(entries));
        _currentComponentId = _pendingListComponentId;
        if (_pendingListPath != _currentPath) {
            _currentPath = _pendingListPath;
            emit currentPathChanged();
        }
    } else if (!_directoryEntries.isEmpty()) {
        _directoryEntries.clear();
        emit directoryEntriesChanged();
    }
    _pendingListPath.clear();
    _endClientOperation(error);
}

bool FTPController::cd(const QString &name)
{
    if (!_isSafeEntryName(name)) {
        qCWarning(FTPControllerLog) << "Refusing to navigate into unsafe directory name" << name;
        _setErrorString(tr("Invalid directory name %1").arg(name));
        return false;
    }
    // With nothing listed yet, or a path that cannot be used, this is empty, and joining a name to
    // it would aim at a folder below the root.
    const QString normalized = _normalizeRemotePath(_currentPath);
    if (normalized.isEmpty()) {
        _setErrorString(tr("Cannot navigate from %1").arg(_currentPath));
        return false;
    }
    return listDirectory(_joinPath(normalized, name), _currentComponentId);
}

bool FTPController::cdUp()
{
    if (!canCdUp()) {
        return false;
    }
    const QString normalized = _normalizeRemotePath(_currentPath);
    const int slash = normalized.lastIndexOf(QLatin1Char('/'));
    // "/fs/microsd" is cut at index 3 to "/fs"; for "/fs" the slash is at 0, and a cut there would
    // leave an empty path, so the root is given directly.
    return listDirectory(slash > 0 ? normalized.left(slash) : QStringLiteral("/"), _currentComponentId);
}

bool FTPController::refresh()
{
    if (_currentPath.isEmpty()) {
        _setErrorString(tr("No directory to refresh"));
        return false;
    }
    return listDirectory(_currentPath, _currentComponentId);
}

bool FTPController::hasFileEntry(const QString &name) const
{
    for (const FTPDirectoryEntryModel::Entry &entry : _directoryEntryModel->entries()) {
        if (!entry.isDirectory && entry.name == name) {
            return true;
        }
    }
    return false;
}

// ---- Download, upload, delete -------------------------------------------------------------

bool FTPController::downloadEntry(const QString &name, const QString &localDir)
{
    if (!_isSafeEntryName(name)) {
        qCWarning(FTPControllerLog) << "Refusing to download unsafe entry name" << name;
        _setErrorString(tr("Invalid file name %1").arg(name));
        return false;
    }
    const QString normalized = _normalizeRemotePath(_currentPath);
    if (normalized.isEmpty()) {
        _setErrorString(tr("Cannot download from %1").arg(_currentPath));
        return false;
    }
    return downloadFile(_joinPath(normalized, name), localDir, name, _currentComponentId);
}

// Saves a remote file into localDir, which is created if missing, under a cleaned name that is not
// yet taken there. Each refusal returns false and also sends downloadComplete with the error, so
// listeners need not watch the return value.
bool FTPController::downloadFile(const QString &uri, const QString &localDir, const QString &fileName, int componentId)
{
    const auto refuse = [this] { return _refuse(&FTPController::downloadComplete); };
    if (!_verifyVehicleAvailable("download file") || _refuseWhenBusy()) {
        return refuse();
    }
    if (!OBKFileHelper::ensureDirectoryExists(localDir)) {
        _setErrorString(tr("Could not create directory %1").arg(localDir));
        return refuse();
    }
    const QDir directory(QFileInfo(localDir).absoluteFilePath());
    const QString wanted = fileName.isEmpty() ? _fileNameFromUri(uri) : fileName;
    const QString sanitized = sanitizeLocalFileName(wanted);
    if (sanitized.isEmpty()) {
        qCWarning(FTPControllerLog) << "Refusing to save under unusable file name" << wanted;
        _setErrorString(tr("%1 cannot be saved under a usable file name").arg(wanted));
        return refuse();
    }
    QString chosen = sanitized;
    if (QFileInfo::exists(directory.filePath(chosen))) {
        // Splits at the last dot: "log.ulg" gives "log" and "ulg", and the first copy tried is
        // "log (2).ulg". For ".params" the base would be empty, so the whole name becomes the base
        // and the copy is ".params (2)".
        const int dot = sanitized.lastIndexOf(QLatin1Char('.'));
        QString base = dot < 0 ? sanitized : sanitized.left(dot);
        QString suffix = dot < 0 ? QString() : sanitized.mid(dot + 1);
        if (base.isEmpty()) {
            base = sanitized;
            suffix.clear();
        }
        chosen.clear();
        for (int copy = 2; copy <= 1000 && chosen.isEmpty(); ++copy) {
            QString candidate = QStringLiteral("%1 (%2)").arg(base).arg(copy);
            if (!suffix.isEmpty()) {
                candidate += QLatin1Char('.') + suffix;
            }
            if (!QFileInfo::exists(directory.filePath(candidate))) {
                chosen = candidate;
            }
        }
        if (chosen.isEmpty()) {
            _setErrorString(tr("Too many copies of %1 already in %2").arg(sanitized, directory.path()));
            return refuse();
        }
    }

    // Cleared before the start, so a result from an earlier download cannot be taken for this
    // one's.
    _lastDownloadFile.clear();
    emit lastDownloadFileChanged();
    // If the start fails, _startClientOperation has already set the error text, and refuse() then
    // sends it with downloadComplete.
    return _startClientOperation(
               Download,
               [&] { return _ftpManager->download(_componentId(componentId), uri, directory.path(), chosen, true); },
               tr("Failed to download %1").arg(uri),
               QStringLiteral("Failed to start download %1 %2").arg(uri, directory.path()))
        || refuse();
}

void FTPController::_handleDownloadComplete(const QString &filePath, const QString &error)
{
    if (_operation != Download) {
        return;
    }
    if (error.isEmpty()) {
        if (!filePath.isEmpty()) {
            _lastDownloadFile = filePath;
            _lastDownloadIsArchive = OBKCompression::isArchiveFormat(OBKCompression::detectFormat(filePath));
            emit lastDownloadFileChanged();
        }
    } else {
        _lastDownloadFile.clear();
        _lastDownloadIsArchive = false;
        emit lastDownloadFileChanged();
    }
    _endClientOperation(error);
}

bool FTPController::uploadFile(const QString &localFile, const QString &uri, int componentId)
{
    const auto refuse = [this] { return _refuse(&FTPController::uploadComplete); };
    if (!_verifyVehicleAvailable("upload file") || _refuseWhenBusy()) {
        return refuse();
    }
    // Uploads, like deletions, change the vehicle's files and are refused while it is armed;
    // downloads and listings have no such check.
    if (_vehicleArmed()) {
        _setErrorString(tr("Cannot upload while the vehicle is armed"));
        return refuse();
    }
    const QFileInfo info(localFile);
    if (!info.exists() || !info.isFile()) {
        _setErrorString(tr("File %1 does not exist").arg(localFile));
        return refuse();
    }
    _lastUploadTarget.clear();
    emit lastUploadTargetChanged();
    return _startClientOperation(
               Upload, [&] { return _ftpManager->upload(_componentId(componentId), uri, info.absoluteFilePath()); },
               tr("Failed to upload %1").arg(info.fileName()),
               QStringLiteral("Failed to start upload %1 %2").arg(info.absoluteFilePath(), uri))
        || refuse();
}

void FTPController::_handleUploadComplete(const QString &remotePath, const QString &error)
{
    if (_operation != Upload) {
        return;
    }
    _lastUploadTarget = error.isEmpty() ? remotePath : QString();
    emit lastUploadTargetChanged();
    _endClientOperation(error);
}

bool FTPController::deleteFile(const QString &uri, int componentId)
{
    const auto refuse = [this] { return _refuse(&FTPController::deleteComplete); };
    if (!_verifyVehicleAvailable("delete file") || _refuseWhenBusy()) {
        return refuse();
    }
    if (_vehicleArmed()) {
        _setErrorString(tr("Cannot delete while the vehicle is armed"));
        return refuse();
    }
    return _startClientOperation(
               Delete, [&] { return _ftpManager->deleteFile(_componentId(componentId), uri); },
               tr("Failed to delete %1").arg(uri), QStringLiteral("Failed to start delete %1").arg(uri))
        || refuse();
}

void FTPController::_handleDeleteComplete(const QString &remotePath, const QString &error)
{
    // A deletion that belongs to the recursive run advances that run and sends no deleteComplete
    // of its own.
    if (_operation == RecursiveDelete) {
        _deleteStepDone(error, _deleteFileIndex, _filesDeleted);
        return;
    }
    if (_operation != Delete) {
        return;
    }
    _endClientOperation(error);
    emit deleteComplete(remotePath, error);
}

void FTPController::_handleRemoveDirectoryComplete(const QString &path, const QString &error)
{
    Q_UNUSED(path)
    if (_operation == RecursiveDelete) {
        _deleteStepDone(error, _deleteDirIndex, _dirsDeleted);
    }
}

// Books one finished step, a file or a folder depending on the two counters passed in, and starts
// the next. The index advances only on success; the first error ends the run with the counts
// reached so far.
void FTPController::_deleteStepDone(const QString &error, int &index, int &deleted)
{
    if (!error.isEmpty()) {
        _finishOperation(error);
        return;
    }
    ++index;
    ++deleted;
    _setDeleteSteps(_deleteStepsDone + 1, _deleteStepsTotal);
    _executeNextDeleteStep();
}

void FTPController::_handleCommandProgress(float value)
{
    if ((_operation != Download && _operation != Upload) || std::fabs(value - _progress) <= kFtpProgressEpsilon) {
        return;
    }
    // The client reports every packet; the interface needs ten steps a second and the last one.
    const qint64 now = OBKClock::nowMsecs();
    // A value of 1 or more skips the throttle, so the bar cannot stop just short of the end.
    if (value < 1.0f && now - _lastProgressMsecs < kProgressIntervalMsecs) {
        return;
    }
    _lastProgressMsecs = now;
    _setProgress(value);
}

void FTPController::cancelActiveOperation()
{
    if (!_ftpManager) {
        return;
    }
    switch (_operation) {
    case List:
        _ftpManager->cancelListDirectory();
        break;
    case Download:
        _ftpManager->cancelDownload();
        break;
    case Upload:
        _ftpManager->cancelUpload();
        break;
    case Delete:
        _ftpManager->cancelDelete();
        break;
    // The delete run has no single client call to cancel: the flag is read between steps, so the
    // request already sent finishes first.
    case Enumerate:
    case RecursiveDelete:
        _deleteCancelRequested = true;
        break;
    case None:
        break;
    }
}

// ---- Archives -----------------------------------------------------------------------------

bool FTPController::_verifyArchiveExists(const QString &archivePath)
{
    if (archivePath.isEmpty()) {
        _setErrorString(tr("No archive path specified"));
        return false;
    }
    if (!QFileInfo::exists(archivePath)) {
        _setErrorString(tr("Archive file not found: %1").arg(archivePath));
        return false;
    }
    return true;
}

bool FTPController::browseArchive(const QString &archivePath)
{
    if (!_verifyArchiveExists(archivePath)) {
        return false;
    }
    if (!OBKCompression::isArchiveFormat(OBKCompression::detectFormat(archivePath))) {
        _setErrorString(tr("Not a supported archive format: %1").arg(archivePath));
        return false;
    }
    _archiveModel->setArchivePath(archivePath);
    _setErrorString(QString());
    return true;
}

bool FTPController::extractArchive(const QString &archivePath, const QString &outputDir)
{
    // Extraction works on local files, so it keeps its own flag and needs neither a vehicle nor a
    // free _operation.
    if (_extracting) {
        _setErrorString(tr("Extraction already in progress"));
        return false;
    }
    if (!_verifyArchiveExists(archivePath)) {
        return false;
    }
    const QString output = outputDir.isEmpty() ? QFileInfo(archivePath).absolutePath() : outputDir;
    if (!OBKFileHelper::ensureDirectoryExists(output)) {
        _setErrorString(tr("Could not create output directory: %1").arg(output));
        return false;
    }
    _extractionOutputDir = output;
    // One job serves all extractions; connecting it only on creation keeps each signal from
    // arriving twice.
    if (!_extractionJob) {
        _extractionJob = new OBKCompressionJob(this);
        (void)connect(_extractionJob, &OBKCompressionJob::progressChanged, this,
                      &FTPController::_handleExtractionProgress);
        (void)connect(_extractionJob, &OBKCompressionJob::finished, this, &FTPController::_handleExtractionFinished);
    }
    _extracting = true;
    emit extractingChanged();
    _extractionProgress = 0.0f;
    emit extractionProgressChanged();
    // Entries stay inside the output folder and the default size cap stops archive bombs: the
    // archive came from the vehicle.
    _extractionJob->extractArchive(archivePath, output, 0);
    return true;
}

void FTPController::cancelExtraction()
{
    if (_extractionJob && _extracting) {
        _extractionJob->cancel();
    }
}

void FTPController::_handleExtractionProgress(double progress)
{
    if (std::fabs(float(progress) - _extractionProgress) > kFtpProgressEpsilon) {
        _extractionProgress = float(progress);
        emit extractionProgressChanged();
    }
}

void FTPController::_handleExtractionFinished(bool success)
{
    _extracting = false;
    emit extractingChanged();
    if (success) {
        _setErrorString(QString());
        emit extractionComplete(_extractionOutputDir, QString());
    } else {
        const QString error = _extractionJob ? _extractionJob->errorString() : tr("Extraction failed");
        // An empty job error is replaced by a general text, since an empty string would read as
        // success.
        _setErrorString(error.isEmpty() ? tr("Extraction failed") : error);
        emit extractionComplete(QString(), _errorString);
    }
    _extractionProgress = 0.0f;
    emit extractionProgressChanged();
}

// ---- Recursive delete ---------------------------------------------------------------------

bool FTPController::_verifyDeletablePath(const QString &path, QString *normalized)
{
    *normalized = _normalizeRemotePath(path);
    if (normalized->isEmpty()) {
        qCWarning(FTPControllerLog) << "Refusing to delete unusable path" << path;
        _setErrorString(tr("Cannot delete %1").arg(path));
        return false;
    }
    // The normalized form is compared, so "///" is recognised as the root too.
    if (*normalized == QLatin1String("/")) {
        qCWarning(FTPControllerLog) << "Refusing to delete the filesystem root";
        _setErrorString(tr("Refusing to delete the filesystem root"));
        return false;
    }
    // Field 0 is the empty text before the leading slash, so field 1 is the first folder:
    // "/@ROMFS/init.d" is refused, while "/fs/@x" is not.
    if (normalized->section(QLatin1Char('/'), 1, 1).startsWith(QLatin1Char('@'))) {
        qCWarning(FTPControllerLog) << "Refusing to delete firmware path" << *normalized;
        _setErrorString(tr("Refusing to delete the firmware path %1").arg(*normalized));
        return false;
    }
    return true;
}

// Starts building the manifest and returns before it is complete; deleteManifestReadyChanged or
// recursiveDeleteComplete tells the outcome. The three checks come first so that a refused call
// leaves a manifest already built untouched.
bool FTPController::enumerateForDelete(const QString &path)
{
    QString normalized;
    if (!_verifyDeletablePath(path, &normalized) || !_verifyVehicleAvailable("enumerate directory")
        || _refuseWhenBusy()) {
        return false;
    }
    _resetOperationState();
    _deleteRootPath = normalized;
    // Kept for the whole run, so browsing another component between enumeration and execution
    // cannot redirect the deletion.
    _deleteComponentId = _currentComponentId;
    _enumeratedEntryCount = 0;
    _visitedDirs.insert(normalized);
    _manifestDirs.prepend(normalized);
    _pendingDirs.append({normalized, 0});
    _setErrorString(QString());
    _deleteCancelRequested = false;
    _startOperation(Enumerate);
    return _enumerateNextDirectory();
}

bool FTPController::_enumerateNextDirectory()
{
    const QPair<QString, int> next = _pendingDirs.takeLast();
    _enumeratePath = next.first;
    _enumerateDepth = next.second;
    if (!_ftpManager || !_ftpManager->listDirectory(_deleteComponentId, _enumeratePath)) {
        _failEnumerate(tr("Failed to list %1").arg(_enumeratePath));
        return false;
    }
    return true;
}

// Adds one folder's entries to the manifest, then lists the next folder or declares the manifest
// ready. A failure or an exceeded limit throws the whole manifest away, so executeDelete never
// works from a partial one.
void FTPController::_handleEnumerateComplete(const QStringList &entries, const QString &error)
{
    qCDebug(FTPControllerLog) << "_handleEnumerateComplete" << _enumeratePath << error;
    if (!error.isEmpty()) {
        _failEnumerate(error);
        return;
    }
    if (_deleteCancelRequested) {
        _failEnumerate(tr("Delete cancelled"));
        return;
    }
    for (const FTPDirectoryEntryModel::Entry &entry : FTPDirectoryEntryModel::parseListing(entries)) {
        const QString child = _joinPath(_enumeratePath, entry.name);
        // The walk stops here instead of skipping the entry: a folder with something left inside
        // could not be removed at the end.
        if (!_isSafeEntryName(entry.name)) {
            qCWarning(FTPControllerLog) << "Refusing to delete unsafe entry name" << entry.name << "in" << _enumeratePath;
            _failEnumerate(tr("Cannot delete %1").arg(child));
            return;
        }
        // Counts files and folders before adding, so entry 500 is accepted and entry 501 ends the
        // walk.
        if (++_enumeratedEntryCount > _maxDeleteEntries) {
            _failEnumerate(tr("Refusing to delete %1, it holds more than %2 entries").arg(_deleteRootPath).arg(_maxDeleteEntries));
            return;
        }
        if (!entry.isDirectory) {
            _manifestFiles.append(child);
            _manifestTotalBytes += entry.size;
            continue;
        }
        // A name listed twice would otherwise put its folder into the manifest twice and ask for
        // its removal twice.
        if (_visitedDirs.contains(child)) {
            qCDebug(FTPControllerLog) << "Skipping already visited directory" << child;
            continue;
        }
        // The root has depth 0, so with a limit of 8 a folder at depth 8 is accepted and one at 9
        // is refused.
        const int depth = _enumerateDepth + 1;
        if (depth > _maxDeleteDepth) {
            _failEnumerate(tr("Refusing to delete %1, it is nested more than %2 levels deep")
                               .arg(_deleteRootPath)
                               .arg(_maxDeleteDepth));
            return;
        }
        // The root is already in the list, so a limit of 100 leaves room for 99 folders below it.
        if (_manifestDirs.size() + 1 > _maxDeleteDirs) {
            _failEnumerate(tr("Refusing to delete %1, it holds more than %2 directories").arg(_deleteRootPath).arg(_maxDeleteDirs));
            return;
        }
        _visitedDirs.insert(child);
        // Prepending puts each folder ahead of its parent, which must be empty by the time it is
        // removed. If /a holds b and c, and b holds d, the list ends as /a/b/d, /a/c, /a/b, /a.
        _manifestDirs.prepend(child);
        _pendingDirs.append({child, depth});
    }
    if (!_pendingDirs.isEmpty()) {
        (void)_enumerateNextDirectory();
        return;
    }
    _deleteManifestReady = true;
    _setBusy(false);
    // _operation returns to None before the signal, so executeDelete called from a slot of that
    // signal is not refused as busy.
    _clearActiveOperation();
    emit deleteManifestReadyChanged();
}

void FTPController::_failEnumerate(const QString &text)
{
    qCWarning(FTPControllerLog) << "Delete enumeration failed:" << text;
    _endRecursiveDelete(0, 0, text);
}

void FTPController::_resetOperationState()
{
    // Noted before clearing, since afterwards there would be nothing left to tell a change from.
    const bool announce = _deleteManifestReady || !_manifestFiles.isEmpty() || !_manifestDirs.isEmpty();
    _manifestFiles.clear();
    _manifestDirs.clear();
    _manifestTotalBytes = 0;
    _deleteManifestReady = false;
    _deleteRootPath.clear();
    _pendingDirs.clear();
    _visitedDirs.clear();
    _enumeratePath.clear();
    _enumerateDepth = 0;
    _enumeratedEntryCount = 0;
    _deleteFileIndex = 0;
    _deleteDirIndex = 0;
    if (announce) {
        emit deleteManifestReadyChanged();
    }
}

// Returns true once the run has begun. If the very first step fails, the caller still gets true,
// and recursiveDeleteComplete carries the error.
bool FTPController::executeDelete()
{
    if (!_verifyVehicleAvailable("delete directory")) {
        return false;
    }
    if (!_deleteManifestReady) {
        _setErrorString(tr("Nothing to delete, enumerate the folder first"));
        return false;
    }
    if (_refuseWhenBusy()) {
        return false;
    }
    if (_vehicleArmed()) {
        _setErrorString(tr("Cannot delete while the vehicle is armed"));
        return false;
    }
    _deleteCancelRequested = false;
    _deleteFileIndex = 0;
    _deleteDirIndex = 0;
    _filesDeleted = 0;
    _dirsDeleted = 0;
    _deleteStepsDone = 0;
    _deleteStepsTotal = int(_manifestFiles.size() + _manifestDirs.size());
    emit deleteProgressChanged();
    _setErrorString(QString());
    _startOperation(RecursiveDelete);
    _executeNextDeleteStep();
    return true;
}

void FTPController::abortDelete()
{
    if (_operation == Enumerate || _operation == RecursiveDelete) {
        _deleteCancelRequested = true;
    }
}

// Requests one deletion and returns; its completion comes back through _deleteStepDone, which
// calls this again. All files go before the first folder, because only emptied folders can be
// removed.
void FTPController::_executeNextDeleteStep()
{
    // Read before each request, so a cancelled run stops between two deletions; what is already
    // deleted stays deleted and is counted.
    if (_deleteCancelRequested) {
        _finishOperation(tr("Delete cancelled"));
        return;
    }
    if (!_vehicle || !_ftpManager) {
        _finishOperation(tr("No vehicle connected"));
        return;
    }
    // Checked before every deletion: the vehicle may have been armed meanwhile.
    if (_vehicle->armed()) {
        _finishOperation(tr("Cannot delete while the vehicle is armed"));
        return;
    }
    if (_deleteFileIndex < _manifestFiles.size()) {
        const QString path = _manifestFiles.at(_deleteFileIndex);
        if (!_ftpManager->deleteFile(_deleteComponentId, path)) {
            _finishOperation(tr("Failed to delete %1").arg(path));
        }
        return;
    }
    if (_deleteDirIndex < _manifestDirs.size()) {
        const QString path = _manifestDirs.at(_deleteDirIndex);
        if (!_ftpManager->removeDirectory(_deleteComponentId, path)) {
            _finishOperation(tr("Failed to remove %1").arg(path));
        }
        return;
    }
    _finishOperation(QString());
}

void FTPController::_finishOperation(const QString &text)
{
    _endRecursiveDelete(_filesDeleted, _dirsDeleted, text);
}

// Shared end of enumeration and deletion. The counts come in as parameters; an enumeration passes
// zeros, as it deletes nothing. The signal goes last, when the manifest is gone and _operation is
// None, so a listener may start the next operation at once.
void FTPController::_endRecursiveDelete(int filesDeleted, int dirsDeleted, const QString &text)
{
    _resetOperationState();
    _endClientOperation(text);
    emit recursiveDeleteComplete(filesDeleted, dirsDeleted, text);
}

void FTPController::_setDeleteSteps(int done, int total)
{
    if (done != _deleteStepsDone || total != _deleteStepsTotal) {
        _deleteStepsDone = done;
        _deleteStepsTotal = total;
        emit deleteProgressChanged();
    }
}

static void obkRegisterFTPControllerQmlTypes()
{
    qmlRegisterType<FTPController>("OBK", 1, 0, "FTPController");
    qmlRegisterUncreatableType<FTPDirectoryEntryModel>("OBK", 1, 0, "FTPDirectoryEntryModel",
                                                       QStringLiteral("Reference only"));
}
// Qt runs the function when the application object is created, so no other code has to register
// these types by hand.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterFTPControllerQmlTypes)
