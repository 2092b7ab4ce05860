/*
 * Serves the offline maps page: it keeps the list of tile sets, estimates the tiles a chosen area
 * needs, and turns user actions into tasks for the cache worker. Tasks go out through _addTask,
 * which opens the cache if needed, and answers come back as signals that update the list, the
 * import state or the error message. updateForCurrentView has to run before startDownload, which
 * builds its sets from the stored area and estimates. Archive imports take two stages: extraction
 * into a temporary folder, then an ordinary import of the database found there.
 */
#include "OBKMapEngineManager.h"

#include "FactSystem/Fact.h"
#include "MapProvider.h"
#include "OBKCachedTileSet.h"
#include "OBKMapEngine.h"
#include "OBKMapUrlEngine.h"
#include "QGeoFileTileCacheOBK.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/FlightMapSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Compression/OBKCompressionJob.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(OBKMapEngineManagerLog, "QtLocationPlugin.OBKMapEngineManager")

namespace {

// Guards creation and deletion of the manager. It is not recursive and is held while the
// constructor runs, so a call to instance() from there would deadlock.
QMutex s_managerMutex;
OBKMapEngineManager *s_manager = nullptr;

// Read from the settings on every call, so a provider change takes effect at the next estimate or
// download.
QString elevationProviderSetting()
{
    return SettingsManager::instance()->flightMapSettings()->elevationMapProvider()->rawValue().toString();
}

} // namespace

OBKMapEngineManager *OBKMapEngineManager::instance()
{
    QMutexLocker lock(&s_managerMutex);
    if (!s_manager) {
        // The program's tile cache opens with its manager, in the folder chosen for this user.
        if (OBKMapEngine *engine = OBKMapEngine::instance()) {
            // Returns at once if the cache has already been initialised, so it does not matter who
            // gets here first.
            engine->init(QGeoFileTileCacheOBK::databaseFilePath());
        }
        s_manager = new OBKMapEngineManager;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The signal comes from QObject's destructor, after QCoreApplication's own has run the
            // post routines. The engine is deleted in one of those, so it is already gone when the
            // manager is deleted here.
            QObject::connect(app, &QObject::destroyed, [] {
                QMutexLocker destroyLock(&s_managerMutex);
                delete s_manager;
                s_manager = nullptr;
            });
        }
    }
    return s_manager;
}

OBKMapEngineManager::OBKMapEngineManager(QObject *parent)
    : QObject(parent)
    , _tileSets(new QmlObjectListModel(this))
{
    // QML can name the type and its enums but cannot create an instance; the object comes from
    // instance().
    qmlRegisterUncreatableType<OBKMapEngineManager>("Orbisk.OBKMapEngineManager", 1, 0, "OBKMapEngineManager",
                                                     QStringLiteral("Reference only"));
    // Null once the engine has been torn down at process exit.
    if (OBKMapEngine *engine = OBKMapEngine::instance()) {
        connect(engine, &OBKMapEngine::updateTotals, this, &OBKMapEngineManager::_updateTotals, Qt::UniqueConnection);
    }
}

OBKMapEngineManager::~OBKMapEngineManager()
{
    // The model and the listed sets are children of this manager, and QObject deletes children
    // only after this body has run. The list therefore lets go of its entries while it is still
    // whole.
    _tileSets->clear();
}

// Sends a task to the worker and routes its errors to taskError. True means the task was queued,
// not that it succeeded; on false the task is already scheduled for deletion and the caller must
// drop its pointer.
bool OBKMapEngineManager::_addTask(OBKMapTask *task)
{
    // Connected before the task is queued, because the worker may start on it, and fail, straight
    // away.
    connect(task, &OBKMapTask::error, this, &OBKMapEngineManager::taskError);
    OBKMapEngine *engine = OBKMapEngine::instance();
    // The offline maps page may be the first to reach the cache: it opens it where the maps keep it.
    if (engine && !engine->isInitialized()) {
        engine->init(QGeoFileTileCacheOBK::databaseFilePath());
    }
    if (!engine || !engine->addTask(task)) {
        task->deleteLater();
        return false;
    }
    return true;
}

void OBKMapEngineManager::loadTileSets()
{
    if (_tileSets->count()) {
        _tileSets->clear();
        emit tileSetsChanged();
    }
    // The page asks again each time it is made; an earlier listing still on its way would add
    // its sets beside the new one's, and its late answers would land in a list just cleared.
    const quint64 listing = ++_listing;
    auto *task = new OBKFetchTileSetTask;
    // Bound to the task, not to this manager: a set answered after the manager has gone is
    // still freed.
    connect(task, &OBKFetchTileSetTask::tileSetFetched, task,
            [manager = QPointer<OBKMapEngineManager>(this), listing](OBKCachedTileSet *tileSet) {
                // The pointer is tested first because _listing is read through it. If listing 4 is
                // still running when a reload raises _listing to 5, the sets that listing 4
                // delivers fail the comparison and are deleted.
                if (manager && listing == manager->_listing) {
                    manager->_tileSetFetched(tileSet);
                } else {
                    delete tileSet;
                }
            });
    _addTask(task);
}

void OBKMapEngineManager::_tileSetFetched(OBKCachedTileSet *tileSet)
{
    // "Invalid" is the type a set has until one is assigned, so the set belongs to no single map
    // type.
    if (tileSet->type() == QLatin1String("Invalid")) {
        tileSet->setName(QStringLiteral("Various"));
    }
    tileSet->setManager(this);
    tileSet->setParent(this);
    _tileSets->append(tileSet);
    emit tileSetsChanged();
}

void OBKMapEngineManager::_tileSetSaved(OBKCachedTileSet *set)
{
    qCDebug(OBKMapEngineManagerLog) << "New tile set saved (" << set->name() << "). Starting download...";
    // Linked like a listed set: its task errors and selection reach the page at once.
    set->setManager(this);
    set->setParent(this);
    _tileSets->append(set);
    emit tileSetsChanged();
    // Comes last, so the set already has its manager and its place in the list when its own tasks
    // begin to report.
    set->createDownloadTask();
}

void OBKMapEngineManager::updateForCurrentView(double lon0, double lat0, double lon1, double lat1, int minZoom,
                                               int maxZoom, const QString &mapName)
{
    // Kept for startDownload, which takes only names: _createSet reads the corners from these
    // members.
    _topleftLat = lat0;
    _topleftLon = lon0;
    _bottomRightLat = lat1;
    _bottomRightLon = lon1;
    _minZoom = minZoom;
    _maxZoom = maxZoom;
    // Both estimates start from zero, so an unknown map name or disabled elevation leaves no
    // figures from the previous view.
    _imageSet = OBKTileSet();
    _elevationSet = OBKTileSet();
    if (const SharedMapProvider provider = OBKMapUrlEngine::providerForType(mapName)) {
        // Sums over both ends of the range: for 10 to 12 the estimate is the tiles of levels 10,
        // 11 and 12 together. A minZoom above maxZoom adds nothing.
        for (int z = minZoom; z <= maxZoom; ++z) {
            const OBKTileSet set = provider->tileSetForArea(std::clamp(z, 1, 23), lon0, lat0, lon1, lat1);
            _imageSet.tileCount += set.tileCount;
            _imageSet.tileSize += set.tileSize;
        }
    }
    if (_fetchElevation) {
        if (const SharedMapProvider provider = OBKMapUrlEngine::providerForType(elevationProviderSetting())) {
            // Elevation is counted once, at level 1, whatever zoom range the map uses;
            // startDownload creates the elevation set with the same 1 to 1 range.
            const OBKTileSet set = provider->tileSetForArea(1, lon0, lat0, lon1, lat1);
            _elevationSet.tileCount += set.tileCount;
            _elevationSet.tileSize += set.tileSize;
        }
    }
    emit tileCountChanged();
    emit tileSizeChanged();
    qCDebug(OBKMapEngineManagerLog) << lat0 << lon0 << lat1 << lon1 << minZoom << maxZoom;
}

// Builds a set from the stored area and the given estimate and hands it to a create task. The set
// joins the list only when tileSetSaved brings it to _tileSetSaved, which also starts the
// download; until then findName does not see it.
void OBKMapEngineManager::_createSet(const QString &name, const QString &mapType, const QString &type, int minZoom,
                                     int maxZoom, const OBKTileSet &estimate)
{
    auto *set = new OBKCachedTileSet(name);
    set->setMapTypeStr(mapType);
    set->setArea(_topleftLat, _topleftLon, _bottomRightLat, _bottomRightLon);
    set->setZoomRange(minZoom, maxZoom);
    set->setTotalTileSize(estimate.tileSize);
    set->setTotalTileCount(quint32(estimate.tileCount));
    set->setType(type);
    auto *task = new OBKCreateTileSetTask(set);
    connect(task, &OBKCreateTileSetTask::tileSetSaved, this, &OBKMapEngineManager::_tileSetSaved);
    _addTask(task);
}

void OBKMapEngineManager::startDownload(const QString &name, const QString &mapType)
{
    // An empty image estimate skips only the map's own set; the elevation set below is decided
    // separately.
    if (_imageSet.tileSize != 0) {
        _createSet(name, mapType, mapType, _minZoom, _maxZoom, _imageSet);
    } else {
        qCWarning(OBKMapEngineManagerLog) << "No Tiles to save";
    }
    const SharedMapProvider provider = OBKMapUrlEngine::providerForMapId(OBKMapUrlEngine::mapIdForType(mapType));
    // No second set is made when elevation is switched off or when the chosen map is itself an
    // elevation source.
    if (!_fetchElevation || (provider && provider->isElevation())) {
        qCWarning(OBKMapEngineManagerLog) << "No Tiles to save";
        return;
    }
    const QString elevation = elevationProviderSetting();
    // The two sets are independent: each has its own create task, download and list entry. "Field"
    // gets a companion named "Field Elevation".
    _createSet(name + QStringLiteral(" Elevation"), elevation, elevation, 1, 1, _elevationSet);
}

// Looks only at the sets listed now, by exact, case-sensitive comparison: "Field" and "field" are
// different names.
bool OBKMapEngineManager::findName(const QString &name) const
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const OBKCachedTileSet *>(_tileSets->get(i));
        if (set && set->name() == name) {
            return true;
        }
    }
    return false;
}

QString OBKMapEngineManager::getUniqueName() const
{
    for (int counter = 1;; ++counter) {
        // Returns the first free number, so gaps are reused: with 001 and 003 listed the result is
        // "Tile Set 002". The number is padded to three digits and simply grows wider after 999.
        const QString name = QStringLiteral("Tile Set ") + QString::asprintf("%03d", counter);
        if (!findName(name)) {
            return name;
        }
    }
}

void OBKMapEngineManager::renameTileSet(OBKCachedTileSet *tileSet, const QString &newName)
{
    QString name = newName;
    // Each try starts again from newName, so suffixes do not pile up: with "Field" and "Field (1)"
    // listed, asking for "Field" gives "Field (2)", not "Field (1) (1)".
    for (int n = 1; findName(name); ++n) {
        name = QStringLiteral("%1 (%2)").arg(newName).arg(n);
    }
    qCDebug(OBKMapEngineManagerLog) << "Renaming tile set" << tileSet->name() << "to" << name;
    tileSet->setName(name);
    emit tileSet->nameChanged();
    _addTask(new OBKRenameTileSetTask(tileSet->id(), name));
}

void OBKMapEngineManager::deleteTileSet(OBKCachedTileSet *tileSet)
{
    qCDebug(OBKMapEngineManagerLog) << "Deleting tile set" << tileSet->name();
    if (tileSet->defaultSet()) {
        // The default set is not removed by itself: asking for it resets the cache, so every
        // listed set is marked as deleting.
        for (int i = 0; i < _tileSets->count(); ++i) {
            if (auto *set = qobject_cast<OBKCachedTileSet *>(_tileSets->get(i))) {
                set->setDeleting(true);
            }
        }
        auto *task = new OBKResetTask;
        connect(task, &OBKResetTask::resetCompleted, this, &OBKMapEngineManager::_resetCompleted);
        _addTask(task);
        return;
    }
    // Only marked for now; the set stays in the list until the worker confirms and _tileSetDeleted
    // takes it out.
    tileSet->setDeleting(true);
    // The task carries the id, not the pointer. The list may be reloaded before the answer comes,
    // and the id still finds the right entry then.
    auto *task = new OBKDeleteTileSetTask(tileSet->id());
    connect(task, &OBKDeleteTileSetTask::tileSetDeleted, this, &OBKMapEngineManager::_tileSetDeleted);
    _addTask(task);
}

void OBKMapEngineManager::_tileSetDeleted(qulonglong setID)
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        auto *set = qobject_cast<OBKCachedTileSet *>(_tileSets->get(i));
        if (set && set->id() == setID) {
            // Removed from the model before it is deleted, so views never reach a freed object. An
            // id no longer in the list is ignored.
            _tileSets->removeAt(i);
            delete set;
            emit tileSetsChanged();
            return;
        }
    }
}

void OBKMapEngineManager::selectAll()
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        if (auto *set = qobject_cast<OBKCachedTileSet *>(_tileSets->get(i))) {
            set->setSelected(true);
        }
    }
}

void OBKMapEngineManager::selectNone()
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        if (auto *set = qobject_cast<OBKCachedTileSet *>(_tileSets->get(i))) {
            set->setSelected(false);
        }
    }
}

int OBKMapEngineManager::selectedCount() const
{
    int count = 0;
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const OBKCachedTileSet *>(_tileSets->get(i));
        if (set && set->selected()) {
            ++count;
        }
    }
    return count;
}

void OBKMapEngineManager::_updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize)
{
    for (int i = 0; i < _tileSets->count(); ++i) {
        auto *set = qobject_cast<OBKCachedTileSet *>(_tileSets->get(i));
        // The default set shows figures for the cache: its saved values are the totals over all
        // tiles, its total values those of the default set alone. Saved may thus exceed total. The
        // search stops at the first default set.
        if (set && set->defaultSet()) {
            set->setSavedTileSize(totalsize);
            set->setSavedTileCount(totaltiles);
            set->setTotalTileCount(defaulttiles);
            set->setTotalTileSize(defaultsize);
            return;
        }
    }
}

void OBKMapEngineManager::taskError(OBKMapTask::TaskType type, const QString &error)
{
    QString task;
    // Picks the label for the message; types without a case, imports among them, are reported as
    // "Database Error".
    switch (type) {
    case OBKMapTask::taskFetchTileSets: task = QStringLiteral("Fetch Tile Set"); break;
    case OBKMapTask::taskCreateTileSet: task = QStringLiteral("Create Tile Set"); break;
    case OBKMapTask::taskGetTileDownloadList: task = QStringLiteral("Get Tile Download List"); break;
    case OBKMapTask::taskUpdateTileDownloadState: task = QStringLiteral("Update Tile Download Status"); break;
    case OBKMapTask::taskDeleteTileSet: task = QStringLiteral("Delete Tile Set"); break;
    case OBKMapTask::taskReset: task = QStringLiteral("Reset Tile Sets"); break;
    case OBKMapTask::taskExport: task = QStringLiteral("Export Tile Sets"); break;
    default: task = QStringLiteral("Database Error"); break;
    }
    const QString message = QStringLiteral("Error in task: ") + task + QStringLiteral("\nError description:\n") + error;
    setErrorMessage(message);
    qCWarning(OBKMapEngineManagerLog) << message;
    // A failed import or export ends like a finished one, so the page's buttons come back.
    if (type == OBKMapTask::taskImport || type == OBKMapTask::taskExport) {
        setImportAction(ActionDone);
    }
}

bool OBKMapEngineManager::exportSets(const QString &path)
{
    // Clears the result of an earlier run first, so a call that stops at an empty path or with
    // nothing selected leaves ActionNone.
    setImportAction(ActionNone);
    if (path.isEmpty()) {
        return false;
    }
    QList<TileSetRecord> records;
    for (int i = 0; i < _tileSets->count(); ++i) {
        const auto *set = qobject_cast<const OBKCachedTileSet *>(_tileSets->get(i));
        if (!set || !set->selected()) {
            continue;
        }
        // The values are copied into a record, so the export does not depend on the set objects,
        // which belong to the main thread and may be deleted meanwhile.
        TileSetRecord record;
        record.setID = set->id();
        record.name = set->name();
        record.typeStr = set->mapTypeStr();
        record.topleftLat = set->topleftLat();
        record.topleftLon = set->topleftLon();
        record.bottomRightLat = set->bottomRightLat();
        record.bottomRightLon = set->bottomRightLon();
        record.minZoom = set->minZoom();
        record.maxZoom = set->maxZoom();
        // The record holds both forms: typeStr is the map's name, type the numeric id looked up
        // from the set's type.
        record.type = OBKMapUrlEngine::mapIdForType(set->type());
        record.numTiles = set->totalTileCount();
        record.defaultSet = set->defaultSet();
        record.date = quint64(set->creationDate().toSecsSinceEpoch());
        records.append(record);
    }
    if (records.isEmpty()) {
        return false;
    }
    setImportAction(ActionExporting);
    auto *task = new OBKExportTileTask(records, path);
    connect(task, &OBKExportTileTask::actionCompleted, this, &OBKMapEngineManager::_actionCompleted);
    connect(task, &OBKExportTileTask::actionProgress, this, &OBKMapEngineManager::_actionProgressHandler);
    return _addTask(task);
}

bool OBKMapEngineManager::importSets(const QString &path)
{
    setImportAction(ActionNone);
    if (path.isEmpty()) {
        return false;
    }
    setImportAction(ActionImporting);
    // The replace flag is read here; switching it later does not affect a task already created.
    auto *task = new OBKImportTileTask(path, _importReplace);
    connect(task, &OBKImportTileTask::actionCompleted, this, &OBKMapEngineManager::_actionCompleted);
    connect(task, &OBKImportTileTask::actionProgress, this, &OBKMapEngineManager::_actionProgressHandler);
    return _addTask(task);
}

void OBKMapEngineManager::_actionProgressHandler(int percentage)
{
    _setActionProgress(percentage);
}

void OBKMapEngineManager::_setActionProgress(int progress)
{
    if (progress != _actionProgress) {
        _actionProgress = progress;
        emit actionProgressChanged();
    }
}

void OBKMapEngineManager::_actionCompleted()
{
    // taskError and _endArchiveImport also set ActionDone, so a completion that follows a failure
    // stops here and does not reload the list.
    if (_importAction == ActionDone) {
        return;
    }
    // Remembered before the state is overwritten: only an import changes the listed sets, so an
    // export ends without a reload.
    const ImportAction was = _importAction;
    setImportAction(ActionDone);
    if (was == ActionImporting) {
        loadTileSets();
    }
}

bool OBKMapEngineManager::importArchive(const QString &archivePath)
{
    if (archivePath.isEmpty()) {
        setErrorMessage(tr("No archive path specified"));
        return false;
    }
    if (!QFileInfo::exists(archivePath)) {
        setErrorMessage(tr("Archive file not found: %1").arg(archivePath));
        return false;
    }
    if (!OBKCompression::isArchiveFormat(OBKCompression::detectFormat(archivePath))) {
        setErrorMessage(tr("Not a supported archive format: %1").arg(archivePath));
        return false;
    }
    // Checked before _extractDir is replaced, since that would delete the folder a running import
    // is still working in.
    if (_importAction == ActionImporting) {
        setErrorMessage(tr("Import already in progress"));
        return false;
    }
    // A private folder of random name (mode 0700): another user cannot plant a database in it.
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/obk_tiles_XXXXXX"));
    if (!dir->isValid()) {
        setErrorMessage(tr("Could not create temporary directory"));
        return false;
    }
    // The folder lives as long as this member: replacing or resetting it removes the directory
    // with its contents.
    _extractDir = std::move(dir);
    // The job is created once and reused, so its signals are connected once and each report is
    // handled a single time.
    if (!_extractor) {
        _extractor = new OBKCompressionJob(this);
        connect(_extractor, &OBKCompressionJob::progressChanged, this, &OBKMapEngineManager::_handleExtractionProgress);
        connect(_extractor, &OBKCompressionJob::finished, this, &OBKMapEngineManager::_handleExtractionFinished);
    }
    // State and progress are set before the extraction starts, so that its first reports are not
    // overwritten.
    setImportAction(ActionImporting);
    _setActionProgress(0);
    _extractor->extractArchive(archivePath, _extractDir->path(), 0);
    return true;
}

void OBKMapEngineManager::_handleExtractionProgress(double progress)
{
    // Extraction fills the first half of the bar: a progress of 0.5 shows as 25, and 1.0 as 50.
    _setActionProgress(int(progress * 50));
}

// Common end for archive imports that fail, in either stage. An empty error leaves the current
// message alone, for failures that taskError reports itself.
void OBKMapEngineManager::_endArchiveImport(const QString &error)
{
    if (!error.isEmpty()) {
        setErrorMessage(error);
    }
    setImportAction(ActionDone);
    _extractDir.reset();
}

void OBKMapEngineManager::_handleExtractionFinished(bool success)
{
    // No folder means no archive import is under way, so there is nothing to look through.
    if (!_extractDir) {
        return;
    }
    if (!success) {
        _endArchiveImport(_extractor ? _extractor->errorString() : tr("Extraction failed"));
        return;
    }
    QString database;
    // Links are not followed: only files the extraction itself wrote count.
    QDirIterator it(_extractDir->path(), {QStringLiteral("*.db"), QStringLiteral("*.sqlite")},
                    QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    // Takes the first match, in whatever order the file system lists them; an archive with several
    // databases has just one imported.
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isSymLink()) {
            database = path;
            break;
        }
    }
    if (database.isEmpty()) {
        _endArchiveImport(tr("No tile database found in archive"));
        return;
    }
    qCDebug(OBKMapEngineManagerLog) << "Found tile database:" << database;
    auto *task = new OBKImportTileTask(database, _importReplace);
    // The import fills the second half of the bar: 40 percent of the import shows as 70. The
    // result goes to _setActionProgress directly, not through _actionProgressHandler, which would
    // show the raw figure.
    connect(task, &OBKImportTileTask::actionProgress, this, [this](int p) { _setActionProgress(50 + p / 2); });
    // The folder has to stay until this point, because the worker reads the database from it.
    connect(task, &OBKImportTileTask::actionCompleted, this, [this] {
        _actionCompleted();
        _extractDir.reset();
    });
    // Failures end the archive import too: the folder goes and the page's buttons come back.
    connect(task, &OBKMapTask::error, this, [this] { _endArchiveImport(QString()); });
    if (!_addTask(task)) {
        _endArchiveImport(tr("Failed to start import task"));
    }
}

QString OBKMapEngineManager::loadSetting(const QString &key, const QString &defaultValue)
{
    QSettings settings;
    // The group prefixes the key, so "x" is stored as "OBKOfflineMap/x". saveSetting must use the
    // same group, or saved values will not be found.
    settings.beginGroup(QStringLiteral("OBKOfflineMap"));
    return settings.value(key, defaultValue).toString();
}

void OBKMapEngineManager::saveSetting(const QString &key, const QString &value)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("OBKOfflineMap"));
    settings.setValue(key, value);
}

QStringList OBKMapEngineManager::mapList()
{
    QStringList list;
    for (const SharedMapProvider &provider : OBKMapUrlEngine::providerList()) {
        list.append(provider->type());
    }
    return list;
}

QStringList OBKMapEngineManager::mapProviderList()
{
    // Splits a type at its first space: "Foo Street Map" becomes "Foo". A type without a space
    // does not match and stays whole.
    static const QRegularExpression firstWord(QStringLiteral("^([^\\ ]*) (.*)$"));
    const QStringList elevation = elevationProviderList();
    QStringList list;
    for (QString type : mapList()) {
        // Compared before the name is shortened, because the elevation list holds full type names.
        if (elevation.contains(type)) {
            continue;
        }
        type.replace(firstWord, QStringLiteral("\\1"));
        // Several maps of one provider shorten to the same word; it is listed once, at the place
        // of its first map.
        if (!list.contains(type)) {
            list.append(type);
        }
    }
    return list;
}

QStringList OBKMapEngineManager::elevationProviderList()
{
    QStringList list;
    for (const SharedMapProvider &provider : OBKMapUrlEngine::providerList()) {
        if (provider->isElevation()) {
            list.append(provider->type());
        }
    }
    return list;
}

QStringList OBKMapEngineManager::mapTypeList(const QString &provider)
{
    static const QRegularExpression firstWord(QStringLiteral("^([^\\ ]*) (.*)$"));
    // The provider is used as a regular expression and may match anywhere in the type, not just at
    // the start. Characters special to regular expressions keep that meaning, and an empty
    // provider matches every type.
    const QRegularExpression match(provider);
    QStringList list;
    for (QString type : mapList()) {
        if (!type.contains(match)) {
            continue;
        }
        // Keeps what follows the first space, the counterpart of mapProviderList: "Foo Street Map"
        // gives "Street Map".
        type.replace(firstWord, QStringLiteral("\\2"));
        if (!list.contains(type)) {
            list.append(type);
        }
    }
    return list;
}

// Only stores the choice. The elevation estimate follows at the next updateForCurrentView, so call
// that again before startDownload.
void OBKMapEngineManager::setFetchElevation(bool fetch)
{
    if (fetch != _fetchElevation) {
        _fetchElevation = fetch;
        emit fetchElevationChanged();
    }
}

void OBKMapEngineManager::setImportReplace(bool replace)
{
    if (replace != _importReplace) {
        _importReplace = replace;
        emit importReplaceChanged();
    }
}

void OBKMapEngineManager::setImportAction(ImportAction action)
{
    // Emits on a real change only, so paths that end an import twice, such as a failed archive
    // import, notify the page once.
    if (action != _importAction) {
        _importAction = action;
        emit importActionChanged();
    }
}

void OBKMapEngineManager::setErrorMessage(const QString &message)
{
    if (message != _errorMessage) {
        _errorMessage = message;
        emit errorMessageChanged();
    }
}

QString OBKMapEngineManager::tileCountStr() const
{
    // Formatted for the user's locale, so 12345 reads "12,345" in US English.
    return QLocale().toString(tileCount());
}

QString OBKMapEngineManager::tileSizeStr() const
{
    return formatByteSize(tileSize());
}
