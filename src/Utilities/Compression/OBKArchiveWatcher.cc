/*
 * Turns directory change notifications into a queue of extractions. Each notification is compared
 * with the last listing of that folder, and new files of a wanted format are announced and, if
 * enabled, extracted or queued. One job runs at a time: its finished signal reports the result and
 * then starts the next queued file. The _extracting flag decides between starting and queuing, so
 * it is set before the job starts and cleared only after the result has been announced.
 */
#include "OBKArchiveWatcher.h"

#include "OBKCompressionJob.h"
#include "Utilities/FileSystem/OBKFileWatcher.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

OBK_LOGGING_CATEGORY(OBKArchiveWatcherLog, "Utilities.OBKArchiveWatcher")

OBKArchiveWatcher::OBKArchiveWatcher(QObject *parent)
    : QObject(parent)
    , _fileWatcher(new OBKFileWatcher(this))
{
    // Copies arrive in bursts of change notifications: wait them out.
    _fileWatcher->setDebounceDelay(500);
    connect(_fileWatcher, &OBKFileWatcher::directoryChanged, this, &OBKArchiveWatcher::_onDirectoryChanged);
}

OBKArchiveWatcher::~OBKArchiveWatcher()
{
    // A finished signal that arrives while cancelling must not report a result or start the next
    // queued file; the flag makes _onExtractionFinished only reset its state. The job is a child
    // object and is deleted later by the QObject destructor.
    if (_job && _job->running()) {
        _stopRequested = true;
        _job->cancel();
    }
}

bool OBKArchiveWatcher::watchDirectory(const QString &directoryPath)
{
    // Both this method and unwatchDirectory() make the path absolute, so a relative and an
    // absolute spelling of a folder lead to the same key in _knownFiles.
    const QString path = QFileInfo(directoryPath).absoluteFilePath();
    if (!_fileWatcher->watchDirectory(path)) {
        qCWarning(OBKArchiveWatcherLog) << "Cannot watch directory:" << path;
        return false;
    }
    _knownFiles.insert(path, _listFiles(path));
    return true;
}

// Forgets the folder's listing too, so a later watchDirectory() starts from a fresh one. Files
// already queued from this folder are still extracted.
void OBKArchiveWatcher::unwatchDirectory(const QString &directoryPath)
{
    const QString path = QFileInfo(directoryPath).absoluteFilePath();
    _fileWatcher->unwatchDirectory(path);
    _knownFiles.remove(path);
}

QStringList OBKArchiveWatcher::watchedDirectories() const
{
    return _fileWatcher->watchedDirectories();
}

// Switching it off keeps new files out of the queue, but those already queued still run. Switching
// it on does not go back to files announced earlier.
void OBKArchiveWatcher::setAutoDecompress(bool autoDecompress)
{
    if (_autoDecompress != autoDecompress) {
        _autoDecompress = autoDecompress;
        emit autoDecompressChanged(_autoDecompress);
    }
}

void OBKArchiveWatcher::setOutputDirectory(const QString &directory)
{
    if (_outputDirectory != directory) {
        _outputDirectory = directory;
        emit outputDirectoryChanged(_outputDirectory);
    }
}

QSet<QString> OBKArchiveWatcher::_listFiles(const QString &directoryPath)
{
    QSet<QString> files;
    // Without QDir::Hidden, hidden files are left out, and subfolders are not searched. A download
    // kept under a hidden name is therefore noticed only once it is renamed.
    const QFileInfoList entries = QDir(directoryPath).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        files.insert(info.absoluteFilePath());
    }
    return files;
}

// A format that is neither archive nor compression, such as Auto for an unrecognised file, fails
// in each mode.
bool OBKArchiveWatcher::_counts(OBKCompression::Format format) const
{
    switch (_filterMode) {
    case Archives:
        return OBKCompression::isArchiveFormat(format);
    case Compressed:
        return OBKCompression::isCompressionFormat(format);
    case Both:
        return OBKCompression::isArchiveFormat(format) || OBKCompression::isCompressionFormat(format);
    }
    return false;
}

void OBKArchiveWatcher::_onDirectoryChanged(const QString &path)
{
    qCDebug(OBKArchiveWatcherLog) << "Directory changed:" << path;
    // A folder that has vanished keeps its old listing; replacing it with an empty one would make
    // each file look new if the folder came back.
    if (!QFileInfo(path).isDir()) {
        return;
    }
    const QSet<QString> current = _listFiles(path);
    // With a.zip known and a.zip and b.gz present, only b.gz is left. Files new in the same
    // notification come in no fixed order, because a QSet has none.
    const QSet<QString> added = current - _knownFiles.value(path);
    // Stores the whole listing, including files the filter rejects. A file deleted in one
    // notification and back in a later one counts as new again, while one overwritten in place
    // does not.
    _knownFiles.insert(path, current);

    for (const QString &file : added) {
        const OBKCompression::Format format = OBKCompression::detectFormat(file);
        if (!_counts(format)) {
            continue;
        }
        qCDebug(OBKArchiveWatcherLog) << "Detected archive:" << file << "format:" << OBKCompression::formatName(format);
        emit archiveDetected(file, format);
        if (!_autoDecompress) {
            continue;
        }
        if (_extracting) {
            if (!_pendingQueue.contains(file)) {
                _pendingQueue.append(file);
                qCDebug(OBKArchiveWatcherLog) << "Queued for extraction:" << file;
            }
        } else {
            _startExtraction(file);
        }
    }
}

bool OBKArchiveWatcher::_startExtraction(const QString &path)
{
    // A file may have waited in the queue for a long time. Returning false before any state
    // changes lets _startNextQueued() move on to the next one.
    if (!QFileInfo::exists(path)) {
        qCWarning(OBKArchiveWatcherLog) << "Archive no longer exists:" << path;
        return false;
    }
    const QFileInfo info(path);
    const QString outputDirectory = _outputDirectory.isEmpty() ? info.absolutePath() : _outputDirectory;
    const OBKCompression::Format format = OBKCompression::detectFormat(path);
    const bool archive = OBKCompression::isArchiveFormat(format);
    qCDebug(OBKArchiveWatcherLog).noquote() << "Starting extraction:" << path << "to" << outputDirectory
                                            << (archive ? "(archive)" : "(compressed file)");

    _currentArchive = path;
    _stopRequested = false;
    // Must precede the job's start, so that files detected while it runs are queued and not
    // started on the same job.
    _setExtracting(true);
    _progress = 0.0;

    // Created at the first extraction and then reused, so the signals are connected once and each
    // result arrives once.
    if (!_job) {
        _job = new OBKCompressionJob(this);
        connect(_job, &OBKCompressionJob::progressChanged, this, &OBKArchiveWatcher::_onExtractionProgress);
        connect(_job, &OBKCompressionJob::finished, this, &OBKArchiveWatcher::_onExtractionFinished);
    }
    if (archive) {
        _job->extractArchive(path, outputDirectory);
    } else {
        // A compressed file needs a target file, not a folder: /in/log.txt.gz with no output
        // directory set becomes /in/log.txt.
        const QString target = outputDirectory + QLatin1Char('/')
                             + QFileInfo(OBKCompression::stripCompressionExtension(path)).fileName();
        _job->decompressFile(path, target);
    }
    return true;
}

void OBKArchiveWatcher::_startNextQueued()
{
    // A queued file that vanished is skipped; the rest of the queue goes on.
    while (!_pendingQueue.isEmpty()) {
        if (_startExtraction(_pendingQueue.takeFirst())) {
            return;
        }
    }
}

void OBKArchiveWatcher::_onExtractionProgress(double progress)
{
    _setProgress(progress);
}

void OBKArchiveWatcher::_onExtractionFinished(bool success)
{
    if (_stopRequested) {
        _stopRequested = false;
        _currentArchive.clear();
        _setExtracting(false);
        _progress = 0.0;
        return;
    }
    qCDebug(OBKArchiveWatcherLog) << "Extraction finished:" << _currentArchive << "success:" << success;
    // The path and error are read before the next queued file is started, because that run uses
    // the same job object.
    const QString outputPath = _job->outputPath();
    const QString error = success ? QString() : _job->errorString();
    if (success && _removeSourceAfterExtraction) {
        if (QFile::remove(_currentArchive)) {
            qCDebug(OBKArchiveWatcherLog) << "Removed source archive:" << _currentArchive;
        } else {
            qCWarning(OBKArchiveWatcherLog) << "Failed to remove source archive:" << _currentArchive;
        }
    }
    // Cleared before the signal goes out, while the local copy still names the archive for the
    // receivers. _extracting is still true at that point, so a file detected by then joins the
    // queue.
    const QString finishedArchive = std::exchange(_currentArchive, QString());
    emit extractionComplete(finishedArchive, outputPath, success, error);
    _setExtracting(false);
    _setProgress(0.0);
    _startNextQueued();
}

void OBKArchiveWatcher::_setExtracting(bool extracting)
{
    if (_extracting != extracting) {
        _extracting = extracting;
        emit extractingChanged(_extracting);
    }
}

void OBKArchiveWatcher::_setProgress(double progress)
{
    // qFuzzyCompare works relative to the smaller value, so against 0.0 only an exact 0.0 counts
    // as equal. The first step away from zero and the reset to zero are therefore both announced.
    if (!qFuzzyCompare(_progress, progress)) {
        _progress = progress;
        emit progressChanged(_progress);
    }
}
