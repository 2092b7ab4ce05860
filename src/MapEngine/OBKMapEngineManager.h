/*
 * Gives QML one object for offline maps: state goes out through properties with change signals,
 * and commands come in through invokable methods. A command that needs the cache goes out as a map
 * task, and private slots take the answer back and update the state the properties read. Imagery
 * and elevation are estimated separately and added together when the totals are read. Import and
 * export share one action state, one progress value and one error message, so they are shown as a
 * single activity.
 */
#pragma once

#include "OBKMapTask.h"
#include "OBKTileSet.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <memory>

// Pointers to these types are enough here. The two that appear in properties and invokable
// signatures are named to moc by the include macros below, because moc needs the complete types.
class OBKCachedTileSet;
class OBKCompressionJob;
class QmlObjectListModel;
class QTemporaryDir;

// Behind the offline maps page: lists, estimates, creates, renames, deletes,
// exports and imports tile sets, all through map tasks.
class OBKMapEngineManager : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
    Q_MOC_INCLUDE("MapEngine/OBKCachedTileSet.h")

public:
    // One value serves both import and export, so it can't describe two actions at once.
    // resetAction() takes it back to ActionNone.
    enum ImportAction { ActionNone, ActionImporting, ActionExporting, ActionDone };
    Q_ENUM(ImportAction)

    Q_PROPERTY(bool fetchElevation READ fetchElevation WRITE setFetchElevation NOTIFY fetchElevationChanged)
    Q_PROPERTY(bool importReplace READ importReplace WRITE setImportReplace NOTIFY importReplaceChanged)
    Q_PROPERTY(ImportAction importAction READ importAction WRITE setImportAction NOTIFY importActionChanged)
    Q_PROPERTY(int actionProgress READ actionProgress NOTIFY actionProgressChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(QmlObjectListModel *tileSets READ tileSets NOTIFY tileSetsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString tileCountStr READ tileCountStr NOTIFY tileCountChanged)
    Q_PROPERTY(QString tileSizeStr READ tileSizeStr NOTIFY tileSizeChanged)
    Q_PROPERTY(QStringList mapList READ mapList CONSTANT)
    Q_PROPERTY(QStringList mapProviderList READ mapProviderList CONSTANT)
    Q_PROPERTY(QStringList elevationProviderList READ elevationProviderList CONSTANT)
    Q_PROPERTY(qulonglong tileCount READ tileCount NOTIFY tileCountChanged)
    Q_PROPERTY(qulonglong tileSize READ tileSize NOTIFY tileSizeChanged)

    explicit OBKMapEngineManager(QObject *parent = nullptr);
    // Must be defined where QTemporaryDir is a complete type, because the unique_ptr member
    // deletes it and this header only forward declares it.
    ~OBKMapEngineManager() override;

    static OBKMapEngineManager *instance();

    Q_INVOKABLE void loadTileSets();
    // Longitude comes before latitude in both corner pairs. All four are doubles, so a call in the
    // other order compiles and describes a different area.
    Q_INVOKABLE void updateForCurrentView(double lon0, double lat0, double lon1, double lat1, int minZoom, int maxZoom,
                                          const QString &mapName);
    Q_INVOKABLE void startDownload(const QString &name, const QString &mapType);
    Q_INVOKABLE QString getUniqueName() const;
    Q_INVOKABLE bool findName(const QString &name) const;
    Q_INVOKABLE void renameTileSet(OBKCachedTileSet *tileSet, const QString &newName);
    Q_INVOKABLE void deleteTileSet(OBKCachedTileSet *tileSet);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE bool exportSets(const QString &path = QString());
    Q_INVOKABLE bool importSets(const QString &path = QString());
    Q_INVOKABLE bool importArchive(const QString &archivePath);
    // Uses the same setter as a QML write to importAction, so both routes change the state alike.
    Q_INVOKABLE void resetAction() { setImportAction(ActionNone); }
    Q_INVOKABLE QString loadSetting(const QString &key, const QString &defaultValue);
    Q_INVOKABLE void saveSetting(const QString &key, const QString &value);
    Q_INVOKABLE QStringList mapTypeList(const QString &provider);

    bool fetchElevation() const { return _fetchElevation; }
    void setFetchElevation(bool fetch);
    bool importReplace() const { return _importReplace; }
    void setImportReplace(bool replace);
    ImportAction importAction() const { return _importAction; }
    void setImportAction(ImportAction action);
    int actionProgress() const { return _actionProgress; }
    // No field stores this count, so selectedCountChanged has to be emitted when the selection
    // changes or QML keeps showing the old number.
    int selectedCount() const;
    QmlObjectListModel *tileSets() const { return _tileSets; }
    const QString &errorMessage() const { return _errorMessage; }
    void setErrorMessage(const QString &message);
    QString tileCountStr() const;
    QString tileSizeStr() const;
    static QStringList mapList();
    static QStringList mapProviderList();
    static QStringList elevationProviderList();
    // Added up on each read: 1200 image tiles and 300 elevation tiles give 1500. A change to
    // either estimate therefore needs tileCountChanged, which also refreshes the text form.
    quint64 tileCount() const { return _imageSet.tileCount + _elevationSet.tileCount; }
    quint64 tileSize() const { return _imageSet.tileSize + _elevationSet.tileSize; }

signals:
    void actionProgressChanged();
    void errorMessageChanged();
    void fetchElevationChanged();
    void importActionChanged();
    void importReplaceChanged();
    void selectedCountChanged();
    void tileCountChanged();
    void tileSetsChanged();
    void tileSizeChanged();

public slots:
    void taskError(OBKMapTask::TaskType type, const QString &error);

private slots:
    void _actionCompleted();
    void _actionProgressHandler(int percentage);
    void _resetCompleted() { loadTileSets(); }
    void _tileSetDeleted(qulonglong setID);
    void _tileSetFetched(OBKCachedTileSet *tileSet);
    void _tileSetSaved(OBKCachedTileSet *set);
    // The four values have the order of the fields computeTotals() fills in the cache database:
    // the whole cache first, then the tiles held by the default set alone.
    void _updateTotals(uint totaltiles, qulonglong totalsize, uint defaulttiles, qulonglong defaultsize);
    void _handleExtractionProgress(double progress);
    void _handleExtractionFinished(bool success);

private:
    bool _addTask(OBKMapTask *task);
    void _setActionProgress(int progress);
    void _endArchiveImport(const QString &error);
    void _createSet(const QString &name, const QString &mapType, const QString &type, int minZoom, int maxZoom,
                    const OBKTileSet &estimate);

    QmlObjectListModel *_tileSets = nullptr;
    // Counts the listings asked for: only the latest one fills the list.
    quint64 _listing = 0;
    // Kept apart because _createSet() takes one estimate per tile set, and imagery and elevation
    // have different tile counts and sizes.
    OBKTileSet _imageSet;
    OBKTileSet _elevationSet;
    ImportAction _importAction = ActionNone;
    // The corners and zoom range of the area, in the form a tile set row stores them: top left,
    // then bottom right, in degrees.
    double _topleftLat = 0.0;
    double _topleftLon = 0.0;
    double _bottomRightLat = 0.0;
    double _bottomRightLon = 0.0;
    int _minZoom = 0;
    int _maxZoom = 0;
    int _actionProgress = 0;
    QString _errorMessage;
    bool _fetchElevation = true;
    bool _importReplace = false;
    OBKCompressionJob *_extractor = nullptr;
    // QTemporaryDir removes its directory when destroyed, so this has to stay alive until an
    // import reading the extracted files has ended.
    std::unique_ptr<QTemporaryDir> _extractDir;
};
