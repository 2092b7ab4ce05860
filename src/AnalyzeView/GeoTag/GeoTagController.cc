/*
 * Runs a geotagging pass as a chain of stages on the controller's thread, where each _start method
 * ends by asking _transitionTo for the next stage or by ending the run. Reading capture times and
 * tagging go to the thread pool instead: the chain stops there and resumes in _onExifFinished or
 * _onTagFinished. The position of an image in _imageList is its identity throughout, shared by
 * _imageTimes, the model's rows and the match indices. Workers get a Run by shared pointer and
 * report through result structs, so the controller's members are touched on its own thread only. A
 * run begins in startTagging and returns to Idle through _finishSuccess or _finishWithError.
 */
#include "GeoTagController.h"

#include "ExifParser.h"
#include "GeoTagImageModel.h"
#include "GeoTagLogReader.h"
#include "GeoTagMatcher.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMetaEnum>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(GeoTagControllerLog, "AnalyzeView.GeoTagController")

namespace {

// Used both to find input images and to spot images already in the save folder. A file that
// matches several patterns is still listed once.
const QStringList kImageNamePatterns = {QStringLiteral("*.jpg"),  QStringLiteral("*.JPG"), QStringLiteral("*.jpeg"),
                                        QStringLiteral("*.JPEG"), QStringLiteral("*.tiff"), QStringLiteral("*.TIFF"),
                                        QStringLiteral("*.tif"),  QStringLiteral("*.TIF"), QStringLiteral("*.dng"),
                                        QStringLiteral("*.DNG")};
// Compared with a file's own type first and then with its direct parents, so a camera raw type
// whose parent is image/x-dcraw passes without being listed here.
const QSet<QString> kSupportedMimeTypes = {QStringLiteral("image/jpeg"), QStringLiteral("image/tiff"),
                                           QStringLiteral("image/x-adobe-dng"), QStringLiteral("image/x-dcraw")};

// Second filter after the name patterns. The type's own name is tried, then its direct parents,
// then a broad rule for application types.
bool isSupportedMime(const QMimeType &type)
{
    if (kSupportedMimeTypes.contains(type.name())) {
        return true;
    }
    for (const QString &parent : type.parentMimeTypes()) {
        if (kSupportedMimeTypes.contains(parent)) {
            return true;
        }
    }
    // Qt reports content it can't identify as application/octet-stream, so such a file is let
    // through here. If it holds no capture time it is skipped later, when _readCaptureTime fails
    // on it.
    return type.name().startsWith(QLatin1String("application/"));
}

} // namespace

// The bytes of whole image files by absolute path, within a byte budget. The lock is held for
// lookups and changes only, never while a file is read.
class GeoTagController::ImageCache
{
public:
    // The whole file: from the cache, else from disk, kept when `keep` and the budget allows.
    QByteArray image(const QString &path, bool keep, QString *error)
    {
        {
            // This inner scope releases the lock before the disk read, so a slow file doesn't hold
            // up other workers. The returned QByteArray shares its data with the cache until one
            // side is changed.
            const QMutexLocker lock(&_mutex);
            const auto it = _images.constFind(path);
            if (it != _images.constEnd()) {
                return *it;
            }
        }
        const QByteArray bytes = readImage(path, kMaxImageBytes, error);
        // An empty array means the read failed; it is passed on but not stored, so a later call
        // tries the disk again.
        if (bytes.isEmpty() || !keep) {
            return bytes;
        }
        const QMutexLocker lock(&_mutex);
        // Another worker may have stored the same path while the lock was released. Its size, or 0
        // when there is none, is taken off first: replacing a 10 MB entry with the same 10 MB
        // leaves _bytes as it was.
        const qint64 replaced = _images.value(path).size();
        // The budget is checked again under the lock, because hasRoomFor may have answered several
        // workers before any of them stored its file. A file that no longer fits is still
        // returned, just not kept.
        if (_bytes - replaced + bytes.size() <= kImageCacheBudget) {
            _images.insert(path, bytes);
            _bytes += bytes.size() - replaced;
        }
        return bytes;
    }

    // Whether a whole file of this size would still be kept.
    bool hasRoomFor(qint64 size) const
    {
        // The answer is only a forecast, since the lock is released on return. With 500 MB held, a
        // 12 MB file still fits the 512 MB budget exactly and a 13 MB one doesn't.
        const QMutexLocker lock(&_mutex);
        return _bytes + size <= kImageCacheBudget;
    }

    // Drops the entries whose path is not in the set and returns how many remain; an empty set
    // drops them all. Paths must be spelled as they were for image(), as absolute file paths.
    qsizetype keepOnly(const QSet<QString> &paths)
    {
        const QMutexLocker lock(&_mutex);
        for (auto it = _images.begin(); it != _images.end();) {
            if (!paths.contains(it.key())) {
                // The size is taken off before the erase, as the iterator's entry is gone
                // afterwards. The erase returns the next entry, so the loop must not advance
                // again.
                _bytes -= it->size();
                it = _images.erase(it);
            } else {
                ++it;
            }
        }
        return _images.size();
    }

    // Frees the entries at once instead of waiting for the last worker to let go of the Run.
    // Arrays already handed out stay valid, as they hold their own reference to the data.
    void clear()
    {
        const QMutexLocker lock(&_mutex);
        _images.clear();
        _bytes = 0;
    }

private:
    // Mutable so that the const hasRoomFor can lock it.
    mutable QMutex _mutex;
    QHash<QString, QByteArray> _images;
    // Sum of the sizes in _images, changed together with it under the lock. It stays within
    // kImageCacheBudget; files being read or returned without being kept are not counted.
    qint64 _bytes = 0;
};

GeoTagController::Run::Run(std::shared_ptr<ImageCache> imageCache) : cache(std::move(imageCache))
{
    // A worker reads the flag before anything else of its run: this store hands it the whole run
    // in an order the thread checker sees (the pool's own queue lock is not instrumented).
    cancel.store(false, std::memory_order_release);
}

// An empty Run is created up front so that _run is never null: the destructor, _transitionTo and
// _finishWithError use it without a check.
GeoTagController::GeoTagController(QObject *parent)
    : QObject(parent), _run(std::make_shared<Run>(std::make_shared<ImageCache>())), _imageModel(new GeoTagImageModel(this))
{
    // Reading capture times fills the range from 20 to 40: with 5 of 10 images done the progress
    // is 20 + 20 * 5 / 10 = 30.
    connect(&_exifWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        const qsizetype n = _imageList.size();
        _setProgress(n > 0 ? 20.0 + 20.0 * value / static_cast<double>(n) : 20.0);
    });
    // Tagging fills the range from 80 to 100, counted over the matched images only: 3 of 12 done
    // gives 85.
    connect(&_tagWatcher, &QFutureWatcherBase::progressValueChanged, this, [this](int value) {
        const int m = _tagWatcher.progressMaximum();
        _setProgress(m > 0 ? 80.0 + 20.0 * value / static_cast<double>(m) : 80.0);
    });
    connect(&_exifWatcher, &QFutureWatcherBase::finished, this, &GeoTagController::_onExifFinished);
    connect(&_tagWatcher, &QFutureWatcherBase::finished, this, &GeoTagController::_onTagFinished);
}

// The flag is set first, so workers that still start return at once. The watchers are then
// disconnected before they are cancelled, so that no finish handler runs on an object being
// destroyed. The waits let images already being read or written come to their end.
GeoTagController::~GeoTagController()
{
    _run->cancel.store(true);
    _exifWatcher.disconnect(this);
    _tagWatcher.disconnect(this);
    _exifWatcher.cancel();
    _tagWatcher.cancel();
    _exifWatcher.waitForFinished();
    _tagWatcher.waitForFinished();
}

// A refused path leaves the earlier log file in place and only sets the message. A valid one
// clears any message, even when the path is unchanged and no change signal is sent.
void GeoTagController::setLogFile(const QString &file)
{
    const QString path = OBKFileHelper::toLocalPath(file);
    if (path.isEmpty()) {
        _setErrorMessage(tr("Empty Filename."));
        return;
    }
    if (!QFileInfo(path).isFile()) {
        _setErrorMessage(tr("Invalid Filename."));
        return;
    }
    if (path != _logFile) {
        _logFile = path;
        emit logFileChanged(_logFile);
    }
    _setErrorMessage(QString());
}

void GeoTagController::setImageDirectory(const QString &directory)
{
    const QString path = OBKFileHelper::toLocalPath(directory);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        _setErrorMessage(tr("Invalid Directory."));
        return;
    }
    if (path != _imageDirectory) {
        _imageDirectory = path;
        emit imageDirectoryChanged(_imageDirectory);
    }
    const QString tagged = OBKFileHelper::joinPath(_imageDirectory, QStringLiteral("TAGGED"));
    // Matters only without a save folder, because output then goes to TAGGED inside the image
    // folder. The new directory has already been accepted at this point, so the message is a
    // notice and tagging can still be started.
    if (_saveDirectory.isEmpty() && (OBKFileHelper::exists(tagged) || OBKFileHelper::isQtResource(tagged))) {
        _setErrorMessage(tr("Images have already been tagged. Existing images will be removed."));
        return;
    }
    _setErrorMessage(QString());
}

void GeoTagController::setSaveDirectory(const QString &directory)
{
    const QString path = OBKFileHelper::toLocalPath(directory);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        _setErrorMessage(tr("Invalid Directory."));
        return;
    }
    if (path != _saveDirectory) {
        _saveDirectory = path;
        emit saveDirectoryChanged(_saveDirectory);
    }
    // Only images that are both readable and writable count. As with TAGGED, finding some sets a
    // notice but the folder stays selected.
    const QStringList images = QDir(_saveDirectory).entryList(
        kImageNamePatterns, QDir::Files | QDir::NoSymLinks | QDir::Readable | QDir::Writable);
    _setErrorMessage(images.isEmpty() ? QString() : tr("The save folder already contains images."));
}

void GeoTagController::setTimeOffsetSecs(double seconds)
{
    if (!qFuzzyCompare(seconds, _timeOffsetSecs)) {
        _timeOffsetSecs = seconds;
        emit timeOffsetSecsChanged(_timeOffsetSecs);
    }
}

void GeoTagController::setToleranceSecs(double seconds)
{
    // NaN would pass through std::clamp unchanged, so values that aren't finite are replaced by
    // the current tolerance, which then counts as no change. Others are limited: 0.05 becomes 0.1
    // and 90 becomes 60.
    seconds = std::isfinite(seconds) ? std::clamp(seconds, 0.1, 60.0) : _toleranceSecs;
    if (!qFuzzyCompare(seconds, _toleranceSecs)) {
        _toleranceSecs = seconds;
        emit toleranceSecsChanged(_toleranceSecs);
    }
}

void GeoTagController::setPreviewMode(bool preview)
{
    if (preview != _previewMode) {
        _previewMode = preview;
        emit previewModeChanged(_previewMode);
    }
}

void GeoTagController::setRecursiveScan(bool recursive)
{
    if (recursive != _recursiveScan) {
        _recursiveScan = recursive;
        emit recursiveScanChanged(_recursiveScan);
    }
}

// Checks the inputs, resets the state of the last run and enters the first stage. A failed check
// returns while the stage is still Idle, so inProgress doesn't change and _run is not replaced.
void GeoTagController::startTagging()
{
    if (_stage != Stage::Idle) {
        qCWarning(GeoTagControllerLog) << "Tagging already in progress";
        return;
    }
    _setErrorMessage(QString());
    _setProgress(0);
    // The three public counts share one change signal, sent here so that bindings show zeros while
    // the new run works. _finishSuccess sends it again with the final numbers.
    _taggedCount = _skippedCount = _failedCount = 0;
    emit taggingCompleteChanged();

    if (_imageDirectory.isEmpty()) {
        _setErrorMessage(tr("Please select an image directory."));
        return;
    }
    if (_logFile.isEmpty()) {
        _setErrorMessage(tr("Please select a log file."));
        return;
    }
    // Qt resource paths are let through without the existence check.
    if (!OBKFileHelper::isQtResource(_imageDirectory) && !OBKFileHelper::exists(_imageDirectory)) {
        _setErrorMessage(tr("Cannot find the image directory."));
        return;
    }
    if (!_saveDirectory.isEmpty() && !OBKFileHelper::exists(_saveDirectory)) {
        _setErrorMessage(tr("Cannot find the save directory."));
        return;
    }

    _imageList.clear();
    _imageTimes.clear();
    _triggerList.clear();
    _imageIndices.clear();
    _triggerIndices.clear();
    _skipped = _failed = 0;
    // A cancelled run's workers keep their own flag, set for good, and their own cache.
    _run = std::make_shared<Run>(std::make_shared<ImageCache>());
    _totalTimer.start();
    // The new Run must be in place before this call: _transitionTo reads its cancel flag, and the
    // flag of a cancelled earlier run would end this one at once.
    _transitionTo(Stage::LoadingImages);
}

// Returns without waiting for the workers. An image already past its flag check is still completed
// in the background, and its result is ignored. Does nothing when no run is active.
void GeoTagController::cancelTagging()
{
    if (_stage == Stage::Idle) {
        return;
    }
    // Set before the watchers are cancelled: cancelling a future keeps further items from
    // starting, while the flag stops those that have started but not yet looked at it.
    _run->cancel.store(true);
    if (_exifWatcher.isRunning()) {
        _exifWatcher.cancel();
    }
    if (_tagWatcher.isRunning()) {
        _tagWatcher.cancel();
    }
    _pendingAgain();
    _finishWithError(tr("Tagging cancelled"));
}

// Rows leave Processing only in _onTagFinished, so on a cancel the whole batch is still marked so.
// Rows go back to Pending even if their copy was already written; such files stay on disk.
void GeoTagController::_pendingAgain()
{
    for (int row = 0; row < _imageModel->count(); ++row) {
        if (_imageModel->status(row) == GeoTagImageModel::Processing) {
            _imageModel->setStatus(row, GeoTagImageModel::Pending);
        }
    }
}

// The single place where a run moves on. Stages that work on the controller's thread call this
// again from inside their _start method, so the calls nest until a pool batch is launched or the
// run ends.
void GeoTagController::_transitionTo(Stage stage)
{
    // A handler of progressChanged can call cancelTagging just before control gets here, and this
    // check keeps the next stage from starting. Finished is exempt, as the tagging results have
    // been taken by then.
    if (_run->cancel.load() && stage != Stage::Finished) {
        _finishWithError(tr("Tagging cancelled"));
        return;
    }
    _stage = stage;
    // Restarted for each stage so that _logStageTime gives the time of the current stage alone.
    _stageTimer.start();
    qCDebug(GeoTagControllerLog) << "Transitioning to stage:" << QMetaEnum::fromType<Stage>().valueToKey(int(stage));
    switch (stage) {
    case Stage::LoadingImages:
        // inProgress turns true only at this step; the two finish methods send the signal when it
        // turns false again.
        emit inProgressChanged();
        _startLoadImages();
        break;
    case Stage::ParsingExif: _startParseExif(); break;
    case Stage::ParsingLogs: _startParseLogs(); break;
    case Stage::Calibrating: _startCalibrate(); break;
    case Stage::TaggingImages: _startTagImages(); break;
    case Stage::Finished: _finishSuccess(); break;
    case Stage::Idle: break;
    }
}

void GeoTagController::_logStageTime()
{
    qCDebug(GeoTagControllerLog) << "Stage took" << _stageTimer.elapsed() << "ms";
}

// Worked out on each call, so the scan that excludes earlier output and the tagging stage follow
// the same rule: the chosen save folder, or TAGGED under the image folder.
QString GeoTagController::_outputFolder() const
{
    return _saveDirectory.isEmpty() ? OBKFileHelper::joinPath(_imageDirectory, QStringLiteral("TAGGED")) : _saveDirectory;
}

// Builds _imageList and the model's rows in the same order. Later stages address images by that
// index, so neither list may be reordered during a run.
void GeoTagController::_startLoadImages()
{
    _imageList.clear();
    // Earlier output inside the image folder is not input again.
    const QString outputFolder = QDir::cleanPath(QFileInfo(_outputFolder()).absoluteFilePath()) + QLatin1Char('/');
    QList<QFileInfo> found;
    QDirIterator it(_imageDirectory, kImageNamePatterns, QDir::Files | QDir::NoSymLinks | QDir::Readable,
                    _recursiveScan ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // The folder is compared with a trailing slash, so output in /photos/TAGGED doesn't also
        // exclude /photos/TAGGED2. A scan that isn't recursive never enters sub-folders and
        // doesn't need the test.
        if (_recursiveScan && info.absoluteFilePath().startsWith(outputFolder)) {
            continue;
        }
        found.append(info);
    }
    // Sorted by file name without the folder; equal names from different folders keep the order in
    // which they were found. The comparison is by character, so IMG_10.jpg comes before IMG_2.jpg.
    std::stable_sort(found.begin(), found.end(),
                     [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });

    const QString noImages = tr("The image directory doesn't contain supported images. Supported formats: JPEG, TIFF, DNG");
    if (found.isEmpty()) {
        _finishWithError(noImages);
        return;
    }
    const QMimeDatabase mimeDatabase;
    for (const QFileInfo &info : std::as_const(found)) {
        const QMimeType type = mimeDatabase.mimeTypeForFile(info);
        if (!isSupportedMime(type)) {
            qCDebug(GeoTagControllerLog) << "Skipping misnamed file:" << info.fileName() << "MIME:" << type.name();
            continue;
        }
        _imageList.append(info);
    }
    if (_imageList.isEmpty()) {
        _finishWithError(noImages);
        return;
    }
    // The model is refilled only once there are images to show, so a scan that finds nothing
    // leaves the earlier rows in place.
    _imageModel->clear();
    for (const QFileInfo &info : std::as_const(_imageList)) {
        _imageModel->addImage(info.absoluteFilePath());
    }
    qCDebug(GeoTagControllerLog) << "Found" << _imageList.size() << "images" << (_recursiveScan ? "(recursive)" : "");
    _logStageTime();
    _setProgress(20);
    _transitionTo(Stage::ParsingExif);
}

// Callers detect failure by the empty result alone, and error may be null. An empty file therefore
// counts as a failure too.
QByteArray GeoTagController::readImage(const QString &path, qint64 maxBytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return {};
    }
    // The limit applies to the file, not to the request: a 300 MB file is refused even when only
    // its first 128 KB are wanted.
    if (file.size() > kMaxImageBytes) {
        if (error) {
            *error = QStringLiteral("File too large");
        }
        return {};
    }
    // Capped again, because the file can grow between the size check and the read.
    const QByteArray bytes = file.read(std::min(maxBytes, kMaxImageBytes));
    if (bytes.isEmpty() && error) {
        *error = file.errorString();
    }
    return bytes;
}

// Runs on a pool thread, and is static so that it can't reach the controller's members. Failures
// are returned in the result, as one unreadable image must not end the run.
GeoTagController::ExifResult GeoTagController::_readCaptureTime(const QFileInfo &image, const std::shared_ptr<Run> &run)
{
    ExifResult result;
    if (run->cancel.load()) {
        result.errorMessage = tr("Tagging cancelled");
        return result;
    }
    // The whole file goes to the cache for tagging while it has room; past that only the
    // capture time's segments are read.
    const QString path = image.absoluteFilePath();
    // With 500 MB in the cache, a 20 MB image has no room, so only its first 128 KB are read and
    // _tagImage fetches the whole file later. Either way the parser may get a shortened file and
    // has to find the time in what it is given.
    const QByteArray head = run->cache->hasRoomFor(image.size()) ? run->cache->image(path, true, nullptr)
                                                                 : readImage(path, kTimeReadBytes, nullptr);
    if (head.isEmpty()) {
        result.errorMessage = tr("Geotagging failed. Couldn't open image: %1").arg(image.fileName());
        return result;
    }
    const QDateTime time = ExifParser::readTime(head);
    if (!time.isValid()) {
        result.errorMessage = tr("Geotagging failed. Couldn't extract time from image: %1").arg(image.fileName());
        return result;
    }
    // Whole seconds since the epoch, with fractions dropped. The capture time is taken as local
    // time, so the value depends on the time zone set on this computer.
    result.timestamp = time.toSecsSinceEpoch();
    result.success = true;
    return result;
}

void GeoTagController::_startParseExif()
{
    const std::shared_ptr<Run> run = _run;
    // Marks whose batch the watcher now holds, for the comparison in _onExifFinished. The lambda
    // takes the Run by value, which keeps its flag and cache alive as long as a worker needs them.
    _exifRun = run;
    _exifWatcher.setFuture(QtConcurrent::mapped(QThreadPool::globalInstance(), QList<QFileInfo>(_imageList),
                                                [run](const QFileInfo &image) { return _readCaptureTime(image, run); }));
}

void GeoTagController::_onExifFinished()
{
    // The finish of an older batch can be delivered after a new run has begun; acting on it would
    // overwrite the new run's times and stage.
    if (_exifRun != _run) {
        return;
    }
    _logStageTime();
    if (_run->cancel.load()) {
        _finishWithError(tr("Tagging cancelled"));
        return;
    }
    _imageTimes.clear();
    _imageTimes.reserve(_imageList.size());
    // QtConcurrent::mapped returns results in input order, so result k belongs to image k. A
    // cancelled future is treated as having no results.
    const QList<ExifResult> results = _exifWatcher.future().isCanceled() ? QList<ExifResult>() : _exifWatcher.future().results();
    QList<int> failed;
    for (int k = 0; k < results.size(); ++k) {
        const ExifResult &result = results.at(k);
        if (result.success) {
            _imageTimes.append(result.timestamp);
        } else {
            // The placeholder keeps _imageTimes in step with _imageList. Leaving the entry out
            // would shift the times of all later images by one.
            _imageTimes.append(0);
            failed.append(k);
            qCWarning(GeoTagControllerLog) << "Skipping image with EXIF error:" << result.errorMessage;
        }
    }
    for (const int k : std::as_const(failed)) {
        if (k < _imageList.size()) {
            _imageModel->setStatus(k, GeoTagImageModel::Skipped, tr("Could not read EXIF timestamp"));
        }
    }
    // Also true when there are no results at all, as 0 equals 0, so an empty batch ends the run
    // here.
    if (failed.size() == results.size()) {
        _finishWithError(tr("Could not read EXIF data from any images"));
        return;
    }
    if (!failed.isEmpty()) {
        qCDebug(GeoTagControllerLog) << "Skipped" << failed.size() << "images with EXIF errors";
    }
    _setProgress(40);
    _transitionTo(Stage::ParsingLogs);
}

// Fills _triggerList from the log, working on the controller's thread until the parser returns.
// The mapping avoids copying a large log into memory; reading the whole file is the fallback when
// mapping fails.
void GeoTagController::_startParseLogs()
{
    _triggerList.clear();
    QFile file(_logFile);
    if (!file.open(QIODevice::ReadOnly)) {
        _finishWithError(tr("Geotagging failed. Couldn't open log file."));
        return;
    }
    const qint64 size = file.size();
    if (size == 0) {
        _finishWithError(tr("Geotagging failed. Log file is empty."));
        return;
    }
    QByteArray copy;
    const char *data = reinterpret_cast<const char *>(file.map(0, size));
    if (data) {
        qCDebug(GeoTagControllerLog) << "Memory-mapped log file:" << size << "bytes";
    } else {
        qCDebug(GeoTagControllerLog) << "Memory mapping failed, reading file into memory";
        copy = file.readAll();
        if (copy.isEmpty()) {
            _finishWithError(tr("Geotagging failed. Couldn't read log file."));
            return;
        }
        data = copy.constData();
    }
    // Tells the two sources apart by pointer. The copy may be shorter than the size asked for
    // earlier, so its own length is used; the mapping covers exactly size bytes.
    const qint64 length = data == copy.constData() ? copy.size() : size;

    QString error;
    bool ok = false;
    // The extension selects the parser without regard to case. Other names try ULog and then
    // DataFlash, and the error is cleared in between so that a final failure reports the second
    // parser's reason.
    const QString lower = _logFile.toLower();
    if (lower.endsWith(QLatin1String(".bin"))) {
        qCDebug(GeoTagControllerLog) << "Parsing DataFlash log:" << _logFile;
        ok = DataFlashParser::getTagsFromLog(data, length, _triggerList, error);
    } else if (lower.endsWith(QLatin1String(".ulg"))) {
        qCDebug(GeoTagControllerLog) << "Parsing ULog:" << _logFile;
        ok = ULogParser::getTagsFromLog(data, length, _triggerList, error);
    } else {
        qCDebug(GeoTagControllerLog) << "Unknown extension, trying ULog parser first";
        ok = ULogParser::getTagsFromLog(data, length, _triggerList, error);
        if (!ok) {
            qCDebug(GeoTagControllerLog) << "ULog failed, trying DataFlash parser";
            error.clear();
            ok = DataFlashParser::getTagsFromLog(data, length, _triggerList, error);
        }
    }
    // Only a mapping has to be released. This comes after parsing, as data points into it until
    // then.
    if (!copy.isEmpty() || data == nullptr) {
        copy.clear();
    } else {
        file.unmap(reinterpret_cast<uchar *>(const_cast<char *>(data)));
    }
    if (!ok) {
        _finishWithError(error.isEmpty() ? tr("Log parsing failed") : error);
        return;
    }
    qCDebug(GeoTagControllerLog) << "Found" << _triggerList.size() << "camera capture events";
    // Unequal counts are logged, not refused: pairing goes by time in the next stage, so missing
    // triggers or photos don't end the run by themselves.
    if (_triggerList.size() < _imageList.size()) {
        qCDebug(GeoTagControllerLog) << "Detected missing feedback packets:" << _imageList.size() - _triggerList.size()
                                     << "images without triggers";
    } else if (_imageList.size() < _triggerList.size()) {
        qCDebug(GeoTagControllerLog) << "Detected missing image frames:" << _triggerList.size() - _imageList.size()
                                     << "triggers without images";
    }
    _logStageTime();
    _setProgress(60);
    _transitionTo(Stage::Calibrating);
}

// Pairs images with triggers. Entry i of _imageIndices belongs to entry i of _triggerIndices, and
// _startTagImages relies on this.
void GeoTagController::_startCalibrate()
{
    _imageIndices.clear();
    _triggerIndices.clear();
    _skipped = 0;
    if (_triggerList.isEmpty() || _imageTimes.isEmpty()) {
        _finishWithError(tr("Calibration failed: No triggers or images available."));
        return;
    }
    // Capture times are whole seconds, and the tolerance is passed as whole seconds too: 2.9
    // becomes 2 and 0.5 becomes 0.
    const GeoTagMatcher::MatchResult match = GeoTagMatcher::matchImagesToTriggers(
        _imageTimes, _triggerList, static_cast<qint64>(std::trunc(_toleranceSecs)));
    _imageIndices = match.imageIndices;
    _triggerIndices = match.triggerIndices;
    // The skipped count adds two kinds: triggers reported as invalid here and unmatched images
    // below. With 3 invalid triggers and 4 unmatched images it is 7.
    _skipped = match.invalidTriggerCount;
    qCDebug(GeoTagControllerLog) << "Calibration complete:" << _imageIndices.size() << "matched," << _skipped
                                 << "skipped (invalid)," << match.unmatchedImages.size() << "unmatched";
    for (const int row : match.unmatchedImages) {
        _imageModel->setStatus(row, GeoTagImageModel::Skipped, tr("No matching trigger"));
    }
    _skipped += static_cast<int>(match.unmatchedImages.size());
    if (_imageIndices.isEmpty()) {
        _finishWithError(tr("Calibration failed: No matching triggers found for images."));
        return;
    }
    _evictUnmatchedImages();
    _logStageTime();
    _setProgress(80);
    _transitionTo(Stage::TaggingImages);
}

void GeoTagController::_evictUnmatchedImages()
{
    QSet<QString> matched;
    for (const int index : std::as_const(_imageIndices)) {
        if (index >= 0 && index < _imageList.size()) {
            matched.insert(_imageList.at(index).absoluteFilePath());
        }
    }
    qCDebug(GeoTagControllerLog) << "Evicted unmatched images, cache size:" << _run->cache->keepOnly(matched);
}

void GeoTagController::_clearImageCache()
{
    _run->cache->clear();
}

// Runs on a pool thread, working on its own task and result. Cancellation is checked only on
// entry, so an image that has begun is carried through to its saved copy.
GeoTagController::TagResult GeoTagController::_tagImage(const TagTask &task, const std::shared_ptr<Run> &run)
{
    TagResult result;
    result.imageIndex = task.imageIndex;
    result.fileName = task.imageFile.fileName();
    if (run->cancel.load()) {
        result.errorMessage = tr("Tagging cancelled");
        return result;
    }
    // Written to a copy: the cached bytes stay as read. A file not kept is not kept now either,
    // as the cache ends with the run.
    QByteArray bytes = run->cache->image(task.imageFile.absoluteFilePath(), false, nullptr);
    if (bytes.isEmpty()) {
        result.errorMessage = tr("Geotagging failed. Couldn't open image: %1").arg(result.fileName);
        return result;
    }
    // A preview still loads the file, so an unreadable image is reported, but it neither writes
    // EXIF data nor saves. An image can therefore pass the preview and fail in the real run.
    if (!task.preview) {
        if (!ExifParser::write(bytes, task.trigger)) {
            result.errorMessage = tr("Geotagging failed. Couldn't write EXIF to image: %1").arg(result.fileName);
            return result;
        }
        // The parent folder must exist before the write, since a recursive scan can place output
        // in sub-folders not yet created. The second call is not made when the first fails.
        if (!OBKFileHelper::ensureParentDirectoryExists(task.outputPath)
            || !OBKFileHelper::atomicWrite(task.outputPath, bytes)) {
            result.errorMessage = tr("Geotagging failed. Couldn't save image: %1").arg(task.outputPath);
            return result;
        }
    }
    result.coordinate = task.trigger.coordinate;
    result.success = true;
    return result;
}

// Checks space and folder, builds all tasks and only then starts the pool. A preview writes
// nothing and skips both checks.
void GeoTagController::_startTagImages()
{
    const QString outputFolder = _outputFolder();
    const qsizetype n = std::min(_imageIndices.size(), _triggerIndices.size());
    if (!_previewMode) {
        qint64 total = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const int a = _imageIndices.at(i);
            if (a < _imageList.size()) {
                total += _imageList.at(a).size();
            }
        }
        const auto required = static_cast<qint64>(static_cast<double>(total) * 1.1);
        if (!OBKFileHelper::hasSufficientDiskSpace(outputFolder, required, 1.1)) {
            _finishWithError(tr("Geotagging failed. Insufficient disk space. Need approximately %1 MB.")
                                 .arg(required / (1024 * 1024)));
            return;
        }
        if (!OBKFileHelper::ensureDirectoryExists(outputFolder)) {
            _finishWithError(tr("Geotagging failed. Couldn't create output directory: %1").arg(outputFolder));
            return;
        }
    }

    // Sub-folders of a recursive scan are mirrored: equal names in two folders never collide.
    const QDir imageRoot(_imageDirectory);
    QList<TagTask> tasks;
    tasks.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const int a = _imageIndices.at(i);
        const int b = _triggerIndices.at(i);
        // An index out of range ends the run before any file is written, as no task starts until
        // the list is complete.
        if (a < 0 || a >= _imageList.size()) {
            _finishWithError(tr("Geotagging failed. Requesting image #%1, but only %2 images present.")
                                 .arg(a)
                                 .arg(_imageList.size()));
            return;
        }
        if (b < 0 || b >= _triggerList.size()) {
            _finishWithError(tr("Geotagging failed. Requesting trigger #%1, but only %2 triggers present.")
                                 .arg(b)
                                 .arg(_triggerList.size()));
            return;
        }
        const QFileInfo &image = _imageList.at(a);
        // For the root /photos, the image /photos/day1/a.jpg goes to day1/a.jpg under the output
        // folder in a recursive scan; a flat scan uses just a.jpg.
        const QString relative = _recursiveScan ? imageRoot.relativeFilePath(image.absoluteFilePath()) : image.fileName();
        tasks.append(TagTask{a, image, _triggerList.at(b), OBKFileHelper::joinPath(outputFolder, relative), _previewMode});
    }
    if (tasks.isEmpty()) {
        _transitionTo(Stage::Finished);
        return;
    }
    for (const TagTask &task : std::as_const(tasks)) {
        // Set before the batch starts; _pendingAgain later recognises by this status the rows a
        // cancel has to put back.
        _imageModel->setStatus(task.imageIndex, GeoTagImageModel::Processing);
    }
    const std::shared_ptr<Run> run = _run;
    _tagRun = run;
    _tagWatcher.setFuture(QtConcurrent::mapped(QThreadPool::globalInstance(), tasks,
                                               [run](const TagTask &task) { return _tagImage(task, run); }));
}

// Moves the workers' results into the model on the controller's thread. Single failures are
// counted and the run still finishes; it ends as an error only if all images failed.
void GeoTagController::_onTagFinished()
{
    if (_tagRun != _run) {
        return;
    }
    _logStageTime();
    if (_run->cancel.load()) {
        _pendingAgain();
        _finishWithError(tr("Tagging cancelled"));
        return;
    }
    const QList<TagResult> results = _tagWatcher.future().results();
    for (const TagResult &result : results) {
        if (!result.success) {
            _imageModel->setStatus(result.imageIndex, GeoTagImageModel::Failed, result.errorMessage);
            ++_failed;
            qCWarning(GeoTagControllerLog) << "Failed to tag image:" << result.fileName << "-" << result.errorMessage;
        } else {
            _imageModel->setStatus(result.imageIndex, GeoTagImageModel::Tagged);
            if (result.imageIndex >= 0) {
                _imageModel->setCoordinate(result.imageIndex, result.coordinate);
            }
        }
    }
    // The first test keeps an empty result list from counting as a total failure.
    if (_failed > 0 && _failed == results.size()) {
        _finishWithError(tr("All images failed to tag"));
        return;
    }
    _transitionTo(Stage::Finished);
}

void GeoTagController::_finishSuccess()
{
    qCDebug(GeoTagControllerLog) << "Finishing successfully" << "Total processing time:" << _totalTimer.elapsed() << "ms";
    // Set before the signals below, so handlers that read inProgress already see false. The counts
    // are likewise stored before taggingCompleteChanged is sent.
    _stage = Stage::Idle;
    _clearImageCache();
    // With 50 matched images and 2 failures this gives 48. In a preview it counts the images that
    // passed, though no copy was made.
    _taggedCount = static_cast<int>(_imageIndices.size()) - _failed;
    _skippedCount = _skipped;
    _failedCount = _failed;
    _setProgress(100);
    emit taggingCompleteChanged();
    emit inProgressChanged();
    if (_failed > 0) {
        _setErrorMessage(tr("%1 image(s) failed to tag").arg(_failed));
    }
}

// Common end for errors and cancellation. Progress stays where it stopped, and
// taggingCompleteChanged is not sent.
void GeoTagController::_finishWithError(const QString &message)
{
    qCDebug(GeoTagControllerLog) << "Finishing with error:" << message << "Total processing time:"
                                 << (_totalTimer.isValid() ? _totalTimer.elapsed() : 0) << "ms";
    _stage = Stage::Idle;
    _clearImageCache();
    _setErrorMessage(message);
    emit inProgressChanged();
}

// An empty text clears the message. A repeated text sends no signal, which is why startTagging
// clears the message first: the same error in a second run is then announced again.
void GeoTagController::_setErrorMessage(const QString &message)
{
    if (message != _errorMessage) {
        _errorMessage = message;
        emit errorMessageChanged(_errorMessage);
    }
}

void GeoTagController::_setProgress(double progress)
{
    if (progress != _progress) {
        _progress = progress;
        emit progressChanged(_progress);
    }
}

static void obkRegisterGeoTagControllerQmlType()
{
    // The factory runs when QML first uses the singleton, and the QML engine then owns the
    // controller and deletes it.
    qmlRegisterSingletonType<GeoTagController>("OBK", 1, 0, "GeoTagController",
                                               [](QQmlEngine *, QJSEngine *) -> QObject * { return new GeoTagController(); });
    // Lets QML name the model's type and enum values while instances come only from the
    // controller's imageModel property.
    qmlRegisterUncreatableType<GeoTagImageModel>("OBK", 1, 0, "GeoTagImageModel", QStringLiteral("From the controller"));
}
// Qt calls the function while the application object is being constructed, so the types are
// registered before QML loaded after that asks for them.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterGeoTagControllerQmlType)
