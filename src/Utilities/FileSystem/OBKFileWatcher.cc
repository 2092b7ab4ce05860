/*
 * Reports changes of files and folders through signals and per-path callbacks, merging bursts into
 * batches. Notifications from QFileSystemWatcher land in two pending sets; _scheduleDelivery()
 * then starts the timer or delivers at once, and _processPendingChanges() empties the sets.
 * Persistent files are watched together with their folder, so that a file deleted and created
 * again is picked up by the folder's notification.
 */
#include "OBKFileWatcher.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QTimer>

OBK_LOGGING_CATEGORY(OBKFileWatcherLog, "Utilities.OBKFileWatcher")

OBKFileWatcher::OBKFileWatcher(QObject *parent)
    : QObject(parent)
    , _watcher(new QFileSystemWatcher(this))
    , _debounceTimer(new QTimer(this))
{
    _debounceTimer->setSingleShot(true);
    connect(_watcher, &QFileSystemWatcher::fileChanged, this, &OBKFileWatcher::_onFileChanged);
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &OBKFileWatcher::_onDirectoryChanged);
    connect(_debounceTimer, &QTimer::timeout, this, &OBKFileWatcher::_processPendingChanges);
}

OBKFileWatcher::~OBKFileWatcher()
{
    clear();
}

bool OBKFileWatcher::watchFile(const QString &filePath, ChangeCallback callback)
{
    // addPath() refuses a path it already watches, hence the test first. Watching a path again
    // just replaces its callback, and a failed call stores nothing.
    if (!_watcher->files().contains(filePath) && !_watcher->addPath(filePath)) {
        return false;
    }
    _fileCallbacks.insert(filePath, std::move(callback));
    return true;
}

bool OBKFileWatcher::watchDirectory(const QString &directoryPath, ChangeCallback callback)
{
    if (!_watcher->directories().contains(directoryPath) && !_watcher->addPath(directoryPath)) {
        return false;
    }
    _directoryCallbacks.insert(directoryPath, std::move(callback));
    return true;
}

bool OBKFileWatcher::watchPersistentFile(const QString &filePath, ChangeCallback callback)
{
    const QString directory = QFileInfo(filePath).absolutePath();
    // The folder has to exist, the file need not. A folder already watched is left alone, since
    // calling watchDirectory() again would replace its callback with an empty one.
    if (!_watcher->directories().contains(directory) && !watchDirectory(directory)) {
        return false;
    }
    _persistentFiles.insert(filePath);
    _fileCallbacks.insert(filePath, std::move(callback));
    if (QFileInfo::exists(filePath) && !_watcher->files().contains(filePath)) {
        _watcher->addPath(filePath);
    }
    return true;
}

// Drops a change still waiting for delivery as well. The folder watch set up by
// watchPersistentFile() stays, as other files or callers may rely on it.
void OBKFileWatcher::unwatchFile(const QString &filePath)
{
    if (_watcher->files().contains(filePath)) {
        _watcher->removePath(filePath);
    }
    _fileCallbacks.remove(filePath);
    _persistentFiles.remove(filePath);
    _pendingFiles.remove(filePath);
}

void OBKFileWatcher::unwatchDirectory(const QString &directoryPath)
{
    if (_watcher->directories().contains(directoryPath)) {
        _watcher->removePath(directoryPath);
    }
    _directoryCallbacks.remove(directoryPath);
    _pendingDirectories.remove(directoryPath);
}

QStringList OBKFileWatcher::watchedFiles() const
{
    return _watcher->files();
}

QStringList OBKFileWatcher::watchedDirectories() const
{
    return _watcher->directories();
}

void OBKFileWatcher::setDebounceDelay(int milliseconds)
{
    // A timer already running keeps its old interval; the new delay counts from the next start.
    _debounceDelay = milliseconds;
}

void OBKFileWatcher::clear()
{
    // removePaths() warns about an empty list, so it is called only when there is something to
    // remove.
    if (!_watcher->files().isEmpty()) {
        _watcher->removePaths(_watcher->files());
    }
    if (!_watcher->directories().isEmpty()) {
        _watcher->removePaths(_watcher->directories());
    }
    _fileCallbacks.clear();
    _directoryCallbacks.clear();
    _persistentFiles.clear();
    _pendingFiles.clear();
    _pendingDirectories.clear();
    _debounceTimer->stop();
    qCDebug(OBKFileWatcherLog) << "Cleared all watches";
}

void OBKFileWatcher::_onFileChanged(const QString &path)
{
    qCDebug(OBKFileWatcherLog) << "File changed:" << path;
    if (_persistentFiles.contains(path) && !QFileInfo::exists(path)) {
        qCDebug(OBKFileWatcherLog) << "Persistent file deleted, waiting for recreation:" << path;
    }
    // A deletion is reported like any other change, so callbacks have to cope with a file that is
    // gone.
    _pendingFiles.insert(path);
    _scheduleDelivery();
}

void OBKFileWatcher::_onDirectoryChanged(const QString &path)
{
    qCDebug(OBKFileWatcherLog) << "Directory changed:" << path;
    const QStringList watched = _watcher->files();
    for (const QString &file : std::as_const(_persistentFiles)) {
        // QFileSystemWatcher drops a file that is deleted or replaced by a rename, so one that
        // exists but isn't watched has come back. The folder is matched as a text prefix of the
        // file's path, which is why persistent files need absolute paths.
        if (file.startsWith(path) && QFileInfo::exists(file) && !watched.contains(file)) {
            _watcher->addPath(file);
            qCDebug(OBKFileWatcherLog) << "Re-added persistent file:" << file;
            // The new watch reports only later changes, so the reappearance itself is queued here.
            _pendingFiles.insert(file);
            _scheduleDelivery();
        }
    }
    _pendingDirectories.insert(path);
    _scheduleDelivery();
}

void OBKFileWatcher::_scheduleDelivery()
{
    if (_debounceDelay <= 0) {
        // A change raised from inside a callback isn't delivered recursively: it stays pending,
        // and with a delay of 0 the running loop picks it up in its next round.
        if (!_delivering) {
            _processPendingChanges();
        }
        return;
    }
    // Not restarted while running: a change waits at most one delay.
    if (!_debounceTimer->isActive()) {
        _debounceTimer->start(_debounceDelay);
    }
}

void OBKFileWatcher::_processPendingChanges()
{
    if (_delivering) {
        return;
    }
    _delivering = true;
    do {
        // Taking the sets out leaves empty ones for changes that arrive during delivery, so the
        // loops below run over a fixed batch. Being sets, they deliver three changes of one file
        // within a delay once.
        const QSet<QString> files = std::exchange(_pendingFiles, {});
        const QSet<QString> directories = std::exchange(_pendingDirectories, {});
        for (const QString &file : files) {
            // The signal goes out before the callback is looked up, so a slot that unwatches the
            // file also prevents its callback.
            emit fileChanged(file);
            // A copy: the callback may drop its own watch.
            const ChangeCallback callback = _fileCallbacks.value(file);
            if (callback) {
                callback(file);
            }
        }
        for (const QString &directory : directories) {
            emit directoryChanged(directory);
            // A copy: the callback may drop its own watch.
            const ChangeCallback callback = _directoryCallbacks.value(directory);
            if (callback) {
                callback(directory);
            }
        }
    } while (_debounceDelay == 0 && (!_pendingFiles.isEmpty() || !_pendingDirectories.isEmpty()));
    _delivering = false;
}
