/*
 * Declares a folder watcher that owns one file watcher and one reusable extraction job. Detection
 * is announced whether or not extraction is enabled, and the private slots carry a file from the
 * change notification through progress to the final result.
 */
#pragma once

#include "OBKCompression.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Forward declarations are enough because the class holds only pointers to these types.
class OBKCompressionJob;
class OBKFileWatcher;

// Watches folders for newly appearing archives and compressed files,
// announces each, and with autoDecompress extracts them one at a time in
// arrival order through a single OBKCompressionJob.
class OBKArchiveWatcher : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoDecompress READ autoDecompress WRITE setAutoDecompress NOTIFY autoDecompressChanged)
    Q_PROPERTY(bool extracting READ extracting NOTIFY extractingChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)

public:
    // Chooses which detected formats are announced, and so which can be extracted.
    enum FilterMode {
        Archives = 0,
        Compressed = 1,
        Both = 2,
    };
    Q_ENUM(FilterMode)

    explicit OBKArchiveWatcher(QObject *parent = nullptr);
    ~OBKArchiveWatcher() override;

    // Files already in the folder are taken as known: only files that appear
    // afterwards are announced.
    bool watchDirectory(const QString &directoryPath);
    void unwatchDirectory(const QString &directoryPath);
    QStringList watchedDirectories() const;

    FilterMode filterMode() const { return _filterMode; }
    // Takes effect at the next directory change. Files passed over earlier are already known by
    // then and are not looked at again.
    void setFilterMode(FilterMode mode) { _filterMode = mode; }
    bool removeSourceAfterExtraction() const { return _removeSourceAfterExtraction; }
    // Read when a job finishes, so a change made during an extraction still applies to it. The
    // source is removed only after success.
    void setRemoveSourceAfterExtraction(bool remove) { _removeSourceAfterExtraction = remove; }

    bool autoDecompress() const { return _autoDecompress; }
    void setAutoDecompress(bool autoDecompress);
    bool extracting() const { return _extracting; }
    double progress() const { return _progress; }
    QString outputDirectory() const { return _outputDirectory; }
    // Read when an extraction starts, so a queued file uses the value of that moment. An empty
    // value means the archive's own folder.
    void setOutputDirectory(const QString &directory);

signals:
    void archiveDetected(const QString &archivePath, OBKCompression::Format format);
    // Sent for failures as well; errorString is empty on success. A queued file that vanished
    // before its turn produces no such signal.
    void extractionComplete(const QString &archivePath, const QString &outputPath, bool success,
                            const QString &errorString);
    void autoDecompressChanged(bool autoDecompress);
    void extractingChanged(bool extracting);
    void progressChanged(double progress);
    void outputDirectoryChanged(const QString &directory);

private slots:
    void _onDirectoryChanged(const QString &path);
    void _onExtractionProgress(double progress);
    void _onExtractionFinished(bool success);

private:
    bool _counts(OBKCompression::Format format) const;
    bool _startExtraction(const QString &path);
    void _startNextQueued();
    void _setExtracting(bool extracting);
    void _setProgress(double progress);
    static QSet<QString> _listFiles(const QString &directoryPath);

    OBKFileWatcher *_fileWatcher = nullptr;
    // Null until the first extraction starts.
    OBKCompressionJob *_job = nullptr;
    FilterMode _filterMode = Both;
    bool _autoDecompress = false;
    bool _removeSourceAfterExtraction = false;
    QString _outputDirectory;
    bool _extracting = false;
    double _progress = 0.0;
    // Last listing of each watched folder, keyed by absolute path; the files in it are absolute
    // paths too.
    QHash<QString, QSet<QString>> _knownFiles;
    // Files waiting for the running extraction to end, each at most once.
    QStringList _pendingQueue;
    QString _currentArchive;
    // Set only by the destructor, and makes the finished slot skip the result and the queue.
    bool _stopRequested = false;
};
