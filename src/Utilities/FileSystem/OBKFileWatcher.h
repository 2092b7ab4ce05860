#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;

// Coalesces the platform's file-system notifications: changes that arrive
// within the debounce delay are delivered once per path, as signals and to
// per-path callbacks. Persistent files stay registered across deletion and
// are watched again when their folder shows them back.
class OBKFileWatcher : public QObject
{
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const QString &path)>;

    explicit OBKFileWatcher(QObject *parent = nullptr);
    ~OBKFileWatcher() override;

    // Each returns false when the platform watcher refuses the path (for
    // example because it does not exist).
    bool watchFile(const QString &filePath, ChangeCallback callback = ChangeCallback());
    bool watchDirectory(const QString &directoryPath, ChangeCallback callback = ChangeCallback());
    // Watches the file and its folder; the file is watched again after it has
    // been deleted and created anew.
    bool watchPersistentFile(const QString &filePath, ChangeCallback callback = ChangeCallback());
    void unwatchFile(const QString &filePath);
    void unwatchDirectory(const QString &directoryPath);

    QStringList watchedFiles() const;
    QStringList watchedDirectories() const;

    int debounceDelay() const { return _debounceDelay; }
    // 0 or less delivers at once.
    void setDebounceDelay(int milliseconds);
    void clear();

signals:
    void fileChanged(const QString &path);
    void directoryChanged(const QString &path);

private slots:
    void _onFileChanged(const QString &path);
    void _onDirectoryChanged(const QString &path);
    void _processPendingChanges();

private:
    void _scheduleDelivery();

    QFileSystemWatcher *_watcher = nullptr;
    QHash<QString, ChangeCallback> _fileCallbacks;
    QHash<QString, ChangeCallback> _directoryCallbacks;
    QSet<QString> _persistentFiles;
    int _debounceDelay = 100;
    QTimer *_debounceTimer = nullptr;
    QSet<QString> _pendingFiles;
    QSet<QString> _pendingDirectories;
    bool _delivering = false;
};
