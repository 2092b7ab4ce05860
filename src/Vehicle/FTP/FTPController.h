#pragma once

#include "Utilities/Compression/OBKArchiveModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/FTP/FTPDirectoryEntryModel.h"

#include <QtCore/QList>

#include <functional>
#include <limits>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>

OBK_DECLARE_LOGGING_CATEGORY(FTPControllerLog)

class FTPManager;
class OBKCompressionJob;
class Vehicle;

// The vehicle file browser: lists, downloads, uploads and deletes files of the active vehicle
// over its FTP client, one operation at a time; deletes whole folders in two steps (a manifest
// first, then the deletions once confirmed); opens and extracts downloaded archives.
class FTPController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool listInProgress READ listInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool downloadInProgress READ downloadInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool uploadInProgress READ uploadInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(bool deleteInProgress READ deleteInProgress NOTIFY activeOperationChanged)
    Q_PROPERTY(float progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QString currentPath READ currentPath NOTIFY currentPathChanged)
    Q_PROPERTY(QStringList directoryEntries READ directoryEntries NOTIFY directoryEntriesChanged)
    Q_PROPERTY(FTPDirectoryEntryModel *directoryEntryModel READ directoryEntryModel CONSTANT)
    Q_PROPERTY(bool canCdUp READ canCdUp NOTIFY currentPathChanged)
    Q_PROPERTY(QString lastDownloadFile READ lastDownloadFile NOTIFY lastDownloadFileChanged)
    Q_PROPERTY(QString lastUploadTarget READ lastUploadTarget NOTIFY lastUploadTargetChanged)
    Q_PROPERTY(bool lastDownloadIsArchive READ lastDownloadIsArchive NOTIFY lastDownloadFileChanged)
    Q_PROPERTY(bool extracting READ extracting NOTIFY extractingChanged)
    Q_PROPERTY(float extractionProgress READ extractionProgress NOTIFY extractionProgressChanged)
    Q_PROPERTY(OBKArchiveModel *archiveModel READ archiveModel CONSTANT)
    Q_PROPERTY(bool deleteManifestReady READ deleteManifestReady NOTIFY deleteManifestReadyChanged)
    Q_PROPERTY(int deleteManifestFileCount READ deleteManifestFileCount NOTIFY deleteManifestReadyChanged)
    Q_PROPERTY(int deleteManifestDirCount READ deleteManifestDirCount NOTIFY deleteManifestReadyChanged)
    Q_PROPERTY(qlonglong deleteManifestTotalBytes READ deleteManifestTotalBytes NOTIFY deleteManifestReadyChanged)
    Q_PROPERTY(int deleteStepsDone READ deleteStepsDone NOTIFY deleteProgressChanged)
    Q_PROPERTY(int deleteStepsTotal READ deleteStepsTotal NOTIFY deleteProgressChanged)

public:
    enum Operation {
        None = 0,
        List = 1,
        Download = 2,
        Upload = 3,
        Delete = 4,
        Enumerate = 5,
        RecursiveDelete = 6,
    };
    Q_ENUM(Operation)

    explicit FTPController(QObject *parent = nullptr);
    ~FTPController() override;

    bool busy() const { return _busy; }
    bool listInProgress() const { return _operation == List; }
    bool downloadInProgress() const { return _operation == Download; }
    bool uploadInProgress() const { return _operation == Upload; }
    bool deleteInProgress() const { return _operation == Delete; }
    float progress() const { return _progress; }
    QString errorString() const { return _errorString; }
    QString currentPath() const { return _currentPath; }
    QStringList directoryEntries() const { return _directoryEntries; }
    FTPDirectoryEntryModel *directoryEntryModel() const { return _directoryEntryModel; }
    bool canCdUp() const;
    QString lastDownloadFile() const { return _lastDownloadFile; }
    QString lastUploadTarget() const { return _lastUploadTarget; }
    bool lastDownloadIsArchive() const { return _lastDownloadIsArchive; }
    bool extracting() const { return _extracting; }
    float extractionProgress() const { return _extractionProgress; }
    OBKArchiveModel *archiveModel() const { return _archiveModel; }
    bool deleteManifestReady() const { return _deleteManifestReady; }
    int deleteManifestFileCount() const { return int(_manifestFiles.size()); }
    int deleteManifestDirCount() const { return int(_manifestDirs.size()); }
    qlonglong deleteManifestTotalBytes() const { return _manifestTotalBytes; }
    int deleteStepsDone() const { return _deleteStepsDone; }
    int deleteStepsTotal() const { return _deleteStepsTotal; }

    Q_INVOKABLE bool listDirectory(const QString &uri, int componentId = 1);
    Q_INVOKABLE bool downloadFile(const QString &uri, const QString &localDir, const QString &fileName = QString(),
                                  int componentId = 1);
    Q_INVOKABLE bool uploadFile(const QString &localFile, const QString &uri, int componentId = 1);
    Q_INVOKABLE bool deleteFile(const QString &uri, int componentId = 1);
    Q_INVOKABLE void cancelActiveOperation();
    Q_INVOKABLE bool cd(const QString &name);
    Q_INVOKABLE bool cdUp();
    Q_INVOKABLE bool refresh();
    Q_INVOKABLE bool downloadEntry(const QString &name, const QString &localDir);
    Q_INVOKABLE bool hasFileEntry(const QString &name) const;
    Q_INVOKABLE QString sanitizeLocalFileName(const QString &fileName) const;
    Q_INVOKABLE QString describeFtpError(const QString &rawError) const;
    Q_INVOKABLE bool browseArchive(const QString &archivePath);
    Q_INVOKABLE bool extractArchive(const QString &archivePath, const QString &outputDir = QString());
    Q_INVOKABLE void cancelExtraction();
    Q_INVOKABLE bool enumerateForDelete(const QString &path);
    Q_INVOKABLE bool executeDelete();
    Q_INVOKABLE void abortDelete();

    static bool _isSafeEntryName(const QString &name);
    static QString _normalizeRemotePath(const QString &path);

signals:
    void busyChanged();
    void activeOperationChanged();
    void progressChanged();
    void errorStringChanged();
    void currentPathChanged();
    void directoryEntriesChanged();
    void lastDownloadFileChanged();
    void lastUploadTargetChanged();
    void downloadComplete(const QString &filePath, const QString &error);
    void uploadComplete(const QString &remotePath, const QString &error);
    void deleteComplete(const QString &remotePath, const QString &error);
    void extractingChanged();
    void extractionProgressChanged();
    void extractionComplete(const QString &outputDir, const QString &error);
    void deleteManifestReadyChanged();
    void deleteProgressChanged();
    void recursiveDeleteComplete(int filesDeleted, int dirsDeleted, const QString &errorMsg);

private slots:
    void _setActiveVehicle(Vehicle *vehicle);
    void _handleDownloadComplete(const QString &filePath, const QString &error);
    void _handleUploadComplete(const QString &remotePath, const QString &error);
    void _handleDirectoryComplete(const QStringList &entries, const QString &error);
    void _handleDeleteComplete(const QString &remotePath, const QString &error);
    void _handleRemoveDirectoryComplete(const QString &path, const QString &error);
    void _handleCommandProgress(float value);
    void _handleExtractionProgress(double progress);
    void _handleExtractionFinished(bool success);

private:
    friend class FTPControllerTest;

    void _setErrorString(const QString &error);
    void _setBusy(bool busy);
    void _startOperation(Operation operation);
    void _clearActiveOperation();
    void _setProgress(float progress);
    bool _verifyVehicleAvailable(const char *operationName);
    bool _refuseWhenBusy();
    // Starts an operation of the vehicle's file client; when the client refuses, the operation
    // ends at once with `failure` as the error.
    bool _startClientOperation(Operation operation, const std::function<bool()> &start, const QString &failure,
                               const QString &logLine);
    // The operation has ended with `error` (empty on success): the controller is free again.
    void _endClientOperation(const QString &error);
    using CompleteSignal = void (FTPController::*)(const QString &, const QString &);
    // Tells the caller through `signal` that the operation did not start; false.
    bool _refuse(CompleteSignal signal);
    bool _vehicleArmed() const;
    bool _verifyArchiveExists(const QString &archivePath);
    static uint8_t _componentId(int componentId);
    static QString _joinPath(const QString &directory, const QString &name);
    static QString _fileNameFromUri(const QString &uri);

    // Recursive delete
    bool _verifyDeletablePath(const QString &path, QString *normalized);
    bool _enumerateNextDirectory();
    void _handleEnumerateComplete(const QStringList &entries, const QString &error);
    void _failEnumerate(const QString &text);
    void _resetOperationState();
    void _executeNextDeleteStep();
    // One deletion of the confirmed manifest has ended: on to the next, or stop at an error.
    void _deleteStepDone(const QString &error, int &index, int &deleted);
    void _finishOperation(const QString &text);
    // Ends the enumeration or the deletion of a folder: the manifest is dropped.
    void _endRecursiveDelete(int filesDeleted, int dirsDeleted, const QString &text);
    void _setDeleteSteps(int done, int total);

    Vehicle *_vehicle = nullptr;
    FTPManager *_ftpManager = nullptr;
    QList<QMetaObject::Connection> _vehicleConnections;

    bool _busy = false;
    Operation _operation = None;
    float _progress = 0.0f;
    static constexpr qint64 kProgressIntervalMsecs = 100;
    qint64 _lastProgressMsecs = std::numeric_limits<qint64>::min() / 2;
    QString _errorString;
    QString _currentPath;
    QStringList _directoryEntries;
    FTPDirectoryEntryModel *_directoryEntryModel = nullptr;
    uint8_t _currentComponentId = 1;
    QString _pendingListPath;
    uint8_t _pendingListComponentId = 1;
    QString _lastDownloadFile;
    QString _lastUploadTarget;
    bool _lastDownloadIsArchive = false;

    bool _extracting = false;
    float _extractionProgress = 0.0f;
    QString _extractionOutputDir;
    OBKCompressionJob *_extractionJob = nullptr;
    OBKArchiveModel *_archiveModel = nullptr;

    QStringList _manifestFiles;
    QStringList _manifestDirs;
    qlonglong _manifestTotalBytes = 0;
    bool _deleteManifestReady = false;
    QString _deleteRootPath;
    uint8_t _deleteComponentId = 1;
    bool _deleteCancelRequested = false;
    QList<QPair<QString, int>> _pendingDirs;
    QSet<QString> _visitedDirs;
    QString _enumeratePath;
    int _enumerateDepth = 0;
    int _enumeratedEntryCount = 0;
    int _maxDeleteDepth = 0;
    int _maxDeleteEntries = 0;
    int _maxDeleteDirs = 0;
    int _deleteFileIndex = 0;
    int _deleteDirIndex = 0;
    int _filesDeleted = 0;
    int _dirsDeleted = 0;
    int _deleteStepsDone = 0;
    int _deleteStepsTotal = 0;
};
