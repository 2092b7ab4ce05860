#pragma once

#include "GeoTagData.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QFutureWatcher>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtPositioning/QGeoCoordinate>

#include <atomic>
#include <memory>

class GeoTagImageModel;
Q_MOC_INCLUDE("AnalyzeView/GeoTag/GeoTagImageModel.h")

// Writes a flight log's camera-trigger positions into copies of the survey photos: finds the
// images, reads their capture times, reads the log's triggers, pairs the two and writes tagged
// copies. The per-image stages run on the global thread pool and read each file afresh, so
// memory follows the number of threads, not the number of images.
class GeoTagController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile NOTIFY logFileChanged)
    Q_PROPERTY(QString imageDirectory READ imageDirectory WRITE setImageDirectory NOTIFY imageDirectoryChanged)
    Q_PROPERTY(QString saveDirectory READ saveDirectory WRITE setSaveDirectory NOTIFY saveDirectoryChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool inProgress READ inProgress NOTIFY inProgressChanged)
    Q_PROPERTY(int taggedCount READ taggedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(int skippedCount READ skippedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(int failedCount READ failedCount NOTIFY taggingCompleteChanged)
    Q_PROPERTY(double timeOffsetSecs READ timeOffsetSecs WRITE setTimeOffsetSecs NOTIFY timeOffsetSecsChanged)
    Q_PROPERTY(double toleranceSecs READ toleranceSecs WRITE setToleranceSecs NOTIFY toleranceSecsChanged)
    Q_PROPERTY(bool previewMode READ previewMode WRITE setPreviewMode NOTIFY previewModeChanged)
    Q_PROPERTY(bool recursiveScan READ recursiveScan WRITE setRecursiveScan NOTIFY recursiveScanChanged)
    Q_PROPERTY(GeoTagImageModel *imageModel READ imageModel CONSTANT)

public:
    enum class Stage { Idle, LoadingImages, ParsingExif, ParsingLogs, Calibrating, TaggingImages, Finished };
    Q_ENUM(Stage)

    // Capture times sit in the first segments of a JPEG.
    static constexpr qint64 kTimeReadBytes = 128 * 1024;
    // No survey photo comes near this; a larger file is refused, not read.
    static constexpr qint64 kMaxImageBytes = 256LL * 1024 * 1024;
    // Whole image files kept between reading their capture times and tagging them, so each is read
    // from disk once. A folder larger than this is read as before past the budget: capture times
    // from the first segments, the whole file again when it is tagged, so memory stays bounded
    // whatever the folder holds.
    static constexpr qint64 kImageCacheBudget = 512LL * 1024 * 1024;

    struct ExifResult
    {
        qint64 timestamp = 0;
        QString errorMessage;
        bool success = false;
    };

    struct TagTask
    {
        int imageIndex = -1;
        QFileInfo imageFile;
        GeoTagData trigger;
        QString outputPath;
        bool preview = false;
    };

    struct TagResult
    {
        int imageIndex = -1;
        QString fileName;
        QString errorMessage;
        QGeoCoordinate coordinate;
        bool success = false;
    };

    explicit GeoTagController(QObject *parent = nullptr);
    ~GeoTagController() override;

    QString logFile() const { return _logFile; }
    QString imageDirectory() const { return _imageDirectory; }
    QString saveDirectory() const { return _saveDirectory; }
    QString errorMessage() const { return _errorMessage; }
    double progress() const { return _progress; }
    bool inProgress() const { return _stage != Stage::Idle; }
    int taggedCount() const { return _taggedCount; }
    int skippedCount() const { return _skippedCount; }
    int failedCount() const { return _failedCount; }
    double timeOffsetSecs() const { return _timeOffsetSecs; }
    double toleranceSecs() const { return _toleranceSecs; }
    bool previewMode() const { return _previewMode; }
    bool recursiveScan() const { return _recursiveScan; }
    GeoTagImageModel *imageModel() const { return _imageModel; }

    void setLogFile(const QString &file);
    void setImageDirectory(const QString &directory);
    void setSaveDirectory(const QString &directory);
    void setTimeOffsetSecs(double seconds);
    void setToleranceSecs(double seconds);
    void setPreviewMode(bool preview);
    void setRecursiveScan(bool recursive);

    Q_INVOKABLE void startTagging();
    Q_INVOKABLE void cancelTagging();

    // The file's bytes read plainly (never decompressed), at most maxBytes of them; empty with
    // the reason on failure, or when the file is larger than kMaxImageBytes.
    static QByteArray readImage(const QString &path, qint64 maxBytes, QString *error);

signals:
    void logFileChanged(const QString &logFile);
    void imageDirectoryChanged(const QString &imageDirectory);
    void saveDirectoryChanged(const QString &saveDirectory);
    void progressChanged(double progress);
    void inProgressChanged();
    void errorMessageChanged(const QString &errorMessage);
    void taggingCompleteChanged();
    void timeOffsetSecsChanged(double timeOffsetSecs);
    void toleranceSecsChanged(double toleranceSecs);
    void previewModeChanged(bool previewMode);
    void recursiveScanChanged(bool recursiveScan);

private:
    void _transitionTo(Stage stage);
    void _startLoadImages();
    void _startParseExif();
    void _onExifFinished();
    void _startParseLogs();
    void _startCalibrate();
    void _startTagImages();
    void _onTagFinished();
    void _finishSuccess();
    void _finishWithError(const QString &message);
    void _setErrorMessage(const QString &message);
    void _setProgress(double progress);
    void _logStageTime();
    QString _outputFolder() const;
    void _pendingAgain();

    class ImageCache;
    // One run's shared state: its workers keep it, so a cancelled run's late workers and batch
    // finishes touch neither the next run's cache nor its rows.
    struct Run
    {
        explicit Run(std::shared_ptr<ImageCache> imageCache);

        std::atomic_bool cancel{false};
        std::shared_ptr<ImageCache> cache;
    };

    static ExifResult _readCaptureTime(const QFileInfo &image, const std::shared_ptr<Run> &run);
    static TagResult _tagImage(const TagTask &task, const std::shared_ptr<Run> &run);
    void _evictUnmatchedImages();
    void _clearImageCache();

    QString _logFile;
    QString _imageDirectory;
    QString _saveDirectory;
    QString _errorMessage;
    double _progress = 0;
    int _taggedCount = 0;
    int _skippedCount = 0;
    int _failedCount = 0;
    double _timeOffsetSecs = 0;
    double _toleranceSecs = 2.0;
    bool _previewMode = false;
    bool _recursiveScan = false;

    Stage _stage = Stage::Idle;
    QElapsedTimer _totalTimer;
    QElapsedTimer _stageTimer;
    // Shared with the workers, which may outlive a cancelled run's bookkeeping.
    std::shared_ptr<Run> _run;
    // The run each watcher's batch belongs to: a batch of an earlier, cancelled run finishes
    // unheard.
    std::shared_ptr<Run> _exifRun;
    std::shared_ptr<Run> _tagRun;

    QList<QFileInfo> _imageList;
    QList<qint64> _imageTimes;
    QList<GeoTagData> _triggerList;
    QList<int> _imageIndices;
    QList<int> _triggerIndices;
    int _skipped = 0;
    int _failed = 0;

    GeoTagImageModel *_imageModel = nullptr;
    QFutureWatcher<ExifResult> _exifWatcher;
    QFutureWatcher<TagResult> _tagWatcher;
};
