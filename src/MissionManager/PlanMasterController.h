#pragma once

#include "MissionManager/VisualMissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class GeoFenceController;
class MissionController;
class OBKCompressionJob;
class QJsonObject;
class QTemporaryDir;
class QmlObjectListModel;
class RallyPointController;
class Vehicle;

Q_MOC_INCLUDE("MissionManager/GeoFenceController.h")
Q_MOC_INCLUDE("MissionManager/MissionController.h")
Q_MOC_INCLUDE("MissionManager/RallyPointController.h")
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

OBK_DECLARE_LOGGING_CATEGORY(PlanMasterControllerLog)

// One plan: its mission, geofence and rally points, the vehicle it is edited for (a vehicle of
// its own for offline editing) and the one it is exchanged with (the active vehicle). It loads
// and sends the plan as a chain mission, fence, rally; keeps the plan's two dirty flags; names,
// writes and reads plan files (also legacy waypoint files and archives); exports KML; and
// offers the plan templates that suit the vehicle.
class PlanMasterController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool flyView READ flyView WRITE setFlyView)
    Q_PROPERTY(Vehicle *controllerVehicle READ controllerVehicle CONSTANT)
    Q_PROPERTY(Vehicle *managerVehicle READ managerVehicle NOTIFY managerVehicleChanged)
    Q_PROPERTY(MissionController *missionController READ missionController CONSTANT)
    Q_PROPERTY(GeoFenceController *geoFenceController READ geoFenceController CONSTANT)
    Q_PROPERTY(RallyPointController *rallyPointController READ rallyPointController CONSTANT)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(bool containsItems READ containsItems NOTIFY containsItemsChanged)
    Q_PROPERTY(bool showCreateFromTemplate READ showCreateFromTemplate NOTIFY showCreateFromTemplateChanged)
    Q_PROPERTY(bool syncInProgress READ syncInProgress NOTIFY syncInProgressChanged)
    Q_PROPERTY(bool dirtyForSave READ dirtyForSave NOTIFY dirtyForSaveChanged)
    Q_PROPERTY(bool dirtyForUpload READ dirtyForUpload NOTIFY dirtyForUploadChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension CONSTANT)
    Q_PROPERTY(QString kmlFileExtension READ kmlFileExtension CONSTANT)
    Q_PROPERTY(QString currentPlanFile READ currentPlanFile NOTIFY currentPlanFileChanged)
    Q_PROPERTY(QString currentPlanFileName READ currentPlanFileName WRITE setCurrentPlanFileName NOTIFY currentPlanFileNameChanged)
    Q_PROPERTY(QString originalPlanFileName READ originalPlanFileName NOTIFY originalPlanFileNameChanged)
    Q_PROPERTY(bool planFileRenamed READ planFileRenamed NOTIFY planFileRenamedChanged)
    Q_PROPERTY(QStringList loadNameFilters READ loadNameFilters CONSTANT)
    Q_PROPERTY(QStringList saveNameFilters READ saveNameFilters CONSTANT)
    Q_PROPERTY(QmlObjectListModel *planCreators READ planCreators NOTIFY planCreatorsChanged)
    Q_PROPERTY(bool userSelectedManualCreation READ userSelectedManualCreation WRITE setUserSelectedManualCreation NOTIFY userSelectedManualCreationChanged)

public:
    explicit PlanMasterController(QObject *parent = nullptr);
    // The same with a controller vehicle of the given firmware and type.
    PlanMasterController(int firmwareType, int vehicleType, QObject *parent = nullptr);
    ~PlanMasterController() override;

    // Follows the active vehicle from now on.
    Q_INVOKABLE void start();
    // Bound to `vehicle` only; with deleteWhenSendCompleted it goes once a send chain has ended.
    Q_INVOKABLE void startStaticActiveVehicle(Vehicle *vehicle, bool deleteWhenSendCompleted = false);
    Q_INVOKABLE VisualMissionItem::ReadyForSaveState readyForSaveState() const;
    Q_INVOKABLE void showPlanFromManagerVehicle();
    Q_INVOKABLE void loadFromVehicle();
    Q_INVOKABLE void sendToVehicle();
    Q_INVOKABLE void loadFromFile(const QString &filename);
    Q_INVOKABLE void loadFromArchive(const QString &archivePath);
    Q_INVOKABLE bool saveToCurrent();
    Q_INVOKABLE bool saveToFile(const QString &filename);
    Q_INVOKABLE void saveToKml(const QString &filename);
    Q_INVOKABLE bool saveWithCurrentName();
    Q_INVOKABLE bool resolvedPlanFileExists() const;
    Q_INVOKABLE void removeAll();
    Q_INVOKABLE void removeAllFromVehicle();

    bool flyView() const { return _flyView; }
    void setFlyView(bool flyView) { _flyView = flyView; }
    bool offline() const { return _offline; }
    Vehicle *controllerVehicle() const { return _controllerVehicle; }
    Vehicle *managerVehicle() const;
    MissionController *missionController() const { return _missionController; }
    GeoFenceController *geoFenceController() const { return _geoFenceController; }
    RallyPointController *rallyPointController() const { return _rallyPointController; }
    bool containsItems() const;
    bool showCreateFromTemplate() const { return _showCreateFromTemplate; }
    bool syncInProgress() const;
    bool dirtyForSave() const { return _dirtyForSave; }
    bool dirtyForUpload() const { return _dirtyForUpload; }
    void setDirtyForSave(bool dirtyForSave);
    void setDirtyForUpload(bool dirtyForUpload);
    static QString fileExtension() { return QStringLiteral("plan"); }
    static QString kmlFileExtension() { return QStringLiteral("kml"); }
    QString currentPlanFile() const { return _currentPlanFile; }
    QString currentPlanFileName() const { return _currentPlanFileName; }
    void setCurrentPlanFileName(const QString &name);
    QString originalPlanFileName() const { return _originalPlanFileName; }
    bool planFileRenamed() const;
    QStringList loadNameFilters() const;
    QStringList saveNameFilters() const;
    QmlObjectListModel *planCreators() const { return _planCreators; }
    bool userSelectedManualCreation() const { return _userSelectedManualCreation; }
    void setUserSelectedManualCreation(bool userSelectedManualCreation);

    // The legacy waypoint file header's first two words (the third is the version).
    static constexpr const char *legacyFileMagic = "OBK WPL";

signals:
    void managerVehicleChanged(Vehicle *managerVehicle);
    void offlineChanged(bool offlineEditing);
    void containsItemsChanged();
    void showCreateFromTemplateChanged();
    void syncInProgressChanged();
    void dirtyForSaveChanged(bool dirtyForSave);
    void dirtyForUploadChanged(bool dirtyForUpload);
    void currentPlanFileChanged();
    void currentPlanFileNameChanged();
    void originalPlanFileNameChanged();
    void planFileRenamedChanged();
    void planCreatorsChanged(QmlObjectListModel *planCreators);
    void userSelectedManualCreationChanged();
    void promptForPlanUsageOnVehicleChange();
    // The upload this controller started has ended: every step went through, or one failed (its
    // manager has told the operator why).
    void sendToVehicleFinished(bool succeeded);

private slots:
    void _activeVehicleChanged(Vehicle *activeVehicle);
    void _loadMissionComplete();
    void _loadGeoFenceComplete();
    void _loadRallyPointsComplete();
    void _sendMissionComplete(bool error);
    void _sendGeoFenceComplete(bool error);
    void _sendRallyPointsComplete(bool error);
    void _updateOverallDirty();
    void _updateShowCreateFromTemplate();
    void _updatePlanCreatorsList();
    void _handleExtractionFinished(bool success);

private:
    void _init();
    void _startElements(bool flyView);
    void _showPlanFromManagerVehicle();
    void _clearBothDirty();
    void _clearPlanFileNames();
    void _setPlanFileNamesAfterLoad(const QString &filename);
    void _setCurrentPlanFile(const QString &path);
    void _setBaseNames(const QString &baseName);
    bool _loadJsonPlan(const QByteArray &bytes, QString &errorString);
    bool _loadLegacyPlan(QTextStream &stream, QString &errorString);
    bool _highLatencyLink(const QString &refusal) const;
    bool _hasPrimaryLink() const;

    Vehicle *_controllerVehicle = nullptr;
    QPointer<Vehicle> _managerVehicle;
    bool _flyView = true;
    bool _offline = true;
    MissionController *_missionController = nullptr;
    GeoFenceController *_geoFenceController = nullptr;
    RallyPointController *_rallyPointController = nullptr;
    bool _loadGeoFence = false;
    bool _loadRallyPoints = false;
    // Only a download chain this controller started may call the plan clean at its end.
    bool _loadChainActive = false;
    bool _sendGeoFence = false;
    bool _sendRallyPoints = false;
    // A step of the running send chain failed: the plan still differs from the vehicle's.
    bool _sendChainFailed = false;
    // This controller started the send chain that is running; others share the vehicle's managers.
    bool _sendChainActive = false;
    QString _currentPlanFile;
    QString _currentPlanFileName;
    QString _originalPlanFileName;
    bool _deleteWhenSendCompleted = false;
    bool _dirtyForSave = false;
    bool _dirtyForUpload = false;
    bool _showCreateFromTemplate = true;
    bool _removingAll = false;
    QmlObjectListModel *_planCreators = nullptr;
    int _planCreatorsVehicleClass = -1;
    bool _userSelectedManualCreation = false;
    OBKCompressionJob *_extractionJob = nullptr;
    std::unique_ptr<QTemporaryDir> _extractionDir;
};
