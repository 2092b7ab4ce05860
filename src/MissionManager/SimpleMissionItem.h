#pragma once

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/VisualMissionItem.h"

#include <QtPositioning/QGeoCoordinate>

#include <limits>
#include <memory>

class CameraSection;
class MissionCommandUIInfo;
class MissionCmdParamInfo;
class QTextStream;
class SpeedSection;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// The plan-view item of one editable command. It wraps one raw item and keeps its frame and
// param7 in step with an altitude in one of four altitude frames (the mission controller's
// AltitudeFrame values), owns the camera and speed sections that follow a waypoint, resets the
// parameters to the command's defaults when the command changes, and publishes the parameter
// facts its editor shows, labelled from the command metadata or raw.
class SimpleMissionItem : public VisualMissionItem
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category NOTIFY commandChanged)
    Q_PROPERTY(bool friendlyEditAllowed READ friendlyEditAllowed NOTIFY friendlyEditAllowedChanged)
    Q_PROPERTY(bool rawEdit READ rawEdit WRITE setRawEdit NOTIFY rawEditChanged)
    Q_PROPERTY(bool specifiesAltitude READ specifiesAltitude NOTIFY commandChanged)
    Q_PROPERTY(Fact *altitude READ altitude CONSTANT)
    Q_PROPERTY(int altitudeFrame READ altitudeFrame WRITE setAltitudeFrame NOTIFY altitudeFrameChanged)
    Q_PROPERTY(Fact *amslAltAboveTerrain READ amslAltAboveTerrain CONSTANT)
    Q_PROPERTY(int command READ command WRITE setCommand NOTIFY commandChanged)
    Q_PROPERTY(bool isLoiterItem READ isLoiterItem NOTIFY isLoiterItemChanged)
    Q_PROPERTY(bool showLoiterRadius READ showLoiterRadius NOTIFY showLoiterRadiusChanged)
    Q_PROPERTY(double loiterRadius READ loiterRadius WRITE setLoiterRadius NOTIFY loiterRadiusChanged)
    Q_PROPERTY(QObject *speedSection READ speedSectionObject NOTIFY speedSectionChanged)
    Q_PROPERTY(QObject *cameraSection READ cameraSectionObject NOTIFY cameraSectionChanged)
    Q_PROPERTY(QmlObjectListModel *comboboxFacts READ comboboxFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *comboboxFactsAdvanced READ comboboxFactsAdvanced CONSTANT)
    Q_PROPERTY(QmlObjectListModel *textFieldFacts READ textFieldFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *textFieldFactsAdvanced READ textFieldFactsAdvanced CONSTANT)
    Q_PROPERTY(QmlObjectListModel *nanFacts READ nanFacts CONSTANT)
    Q_PROPERTY(QmlObjectListModel *nanFactsAdvanced READ nanFactsAdvanced CONSTANT)

public:
    // A new item; with forLoad nothing is connected until one of the loads completes it.
    SimpleMissionItem(PlanMasterController *masterController, bool flyView, bool forLoad);
    // An item for a raw item received from a vehicle.
    SimpleMissionItem(PlanMasterController *masterController, bool flyView, const MissionItem &missionItem);
    ~SimpleMissionItem() override;

    QString category() const;
    bool friendlyEditAllowed() const;
    bool rawEdit() const;
    void setRawEdit(bool rawEdit);
    bool specifiesAltitude() const;
    Fact *altitude() { return &_altitudeFact; }
    int altitudeFrame() const { return _altitudeFrame; }
    void setAltitudeFrame(int altitudeFrame);
    // Made on first request: only a caller that asks reads it as a fact.
    Fact *amslAltAboveTerrain();
    int command() const { return _missionItem.command(); }
    void setCommand(int command);
    bool isLoiterItem() const;
    bool showLoiterRadius() const;
    double loiterRadius() const;
    void setLoiterRadius(double radius);

    // Made on first use (an editor, or a command behind the item for them to take): until then the
    // item behaves as with sections that specify nothing.
    CameraSection *cameraSection() const { return _sections(), _cameraSection; }
    SpeedSection *speedSection() const { return _sections(), _speedSection; }
    MissionItem &missionItem() { return _missionItem; }
    const MissionItem &missionItem() const { return _missionItem; }

    // The editor's lists are made when an editor first asks for them: a plan of thousands of items
    // has few of them open.
    QmlObjectListModel *comboboxFacts() const { return _editorLists(), _comboboxFacts; }
    QmlObjectListModel *comboboxFactsAdvanced() const { return _editorLists(), _comboboxFactsAdvanced; }
    QmlObjectListModel *textFieldFacts() const { return _editorLists(), _textFieldFacts; }
    QmlObjectListModel *textFieldFactsAdvanced() const { return _editorLists(), _textFieldFactsAdvanced; }
    QmlObjectListModel *nanFacts() const { return _editorLists(), _nanFacts; }
    QmlObjectListModel *nanFactsAdvanced() const { return _editorLists(), _nanFactsAdvanced; }

    // The map centre the editor saw before a command change: where an item that had no
    // coordinate is placed.
    Q_INVOKABLE void setMapCenterHintForCommandChange(const QGeoCoordinate &mapCenter);

    // Told by the mission controller when the plan's home moves: a relative altitude moves with it.
    void plannedHomePositionChanged();

    // Lets the sections absorb their items behind this one in a freshly loaded list.
    void scanForSectionItems(QmlObjectListModel *visualItems, int scanIndex);

    bool dirty() const override { return _dirty; }
    bool isSimpleItem() const override { return true; }
    bool isLandCommand() const override;
    bool isStandaloneCoordinate() const override;
    bool specifiesCoordinate() const override;
    bool specifiesAltitudeOnly() const override;
    QString commandDescription() const override;
    QString commandName() const override;
    QString abbreviation() const override;
    QGeoCoordinate coordinate() const override;
    QGeoCoordinate entryCoordinate() const override { return coordinate(); }
    QGeoCoordinate exitCoordinate() const override { return coordinate(); }
    double adjustableAltitude() const override { return _missionItem.param7(); }
    double amslEntryAlt() const override;
    double amslExitAlt() const override { return amslEntryAlt(); }
    int sequenceNumber() const override { return _missionItem.sequenceNumber(); }
    double specifiedFlightSpeed() const override;
    double specifiedGimbalYaw() const override;
    double specifiedGimbalPitch() const override;
    double specifiedVehicleYaw() const override;
    void setMissionFlightStatus(const MissionFlightStatusRecord &status) override;
    bool exitCoordinateSameAsEntry() const override { return true; }
    void setDirty(bool dirty) override;
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void setSequenceNumber(int sequenceNumber) override;
    int lastSequenceNumber() const override;
    ReadyForSaveState readyForSaveState() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("SimpleItemMapVisual.qml"); }
    void appendMissionItems(QList<MissionItem *> &items, QObject *missionItemParent) override;
    void applyNewAltitude(double newAltitude) override;
    double additionalTimeDelay() const override;

    // Reads a plan file's SimpleItem object into an item built for load.
    virtual bool load(const QJsonObject &json, int sequenceNumber, QString &errorString);
    // Reads one tab-separated line of a legacy waypoint file; false, with nothing changed,
    // unless it has exactly twelve fields.
    virtual bool load(QTextStream &stream);

signals:
    void commandChanged(int command);
    void friendlyEditAllowedChanged(bool friendlyEditAllowed);
    void rawEditChanged(bool rawEdit);
    void cameraSectionChanged(QObject *cameraSection);
    void speedSectionChanged(QObject *speedSection);
    void altitudeFrameChanged();
    void isLoiterItemChanged();
    void showLoiterRadiusChanged();
    void loiterRadiusChanged(double loiterRadius);

protected:
    // Sections are rebuilt, not edited: a command change drops their settings.
    void _rebuildSections();
    void _sections() const;

protected slots:
    void _setDirty();

private slots:
    void _sectionDirtyChanged(bool dirty);
    void _sendCommandChanged();
    void _sendCoordinateChanged();
    void _sendFriendlyEditAllowedChanged();
    void _altitudeChanged();
    void _altitudeFrameChanged();
    void _terrainAltChanged();
    void _updateLastSequenceNumber();
    void _rebuildFacts();
    void _rebuildTextFieldFacts();
    void _possibleAdditionalTimeDelayChanged();
    void _setDefaultsForCommand();
    void _possibleVehicleYawChanged();
    void _signalIfVTOLTransitionCommand();
    void _possibleRadiusChanged();

private:
    enum class FactKind { TextField, Combobox, Nan };

    void _initMetaData();
    void _initRawFactMetaData();
    void _connectItemSignals();
    void _fieldChanged(int field);
    void _paramChanged(int param);
    void _frameChanged();
    void _commandFactChanged();
    MissionCommandUIInfo *_uiInfo() const;
    MissionCommandUIInfo *_uiInfo(int command) const;
    void _setupParamFact(int param, const MissionCmdParamInfo *info, FactKind kind);
    void _editorLists() const;
    QmlObjectListModel *_listFor(FactKind kind, bool advanced) const;
    void _setAltitudeFromRaw();
    void _terrainAltitudeUpdated() override;
    double _amslAltAboveTerrainValue() const;
    void _setAmslAltAboveTerrain(double value);
    // Each emits its signal after doing, in order, what followed it once the item is connected.
    void _announceCoordinateChanged();
    void _announceAmslAltChanged();
    void _announceAltitudeFrameChanged();
    void _announceRawEditChanged();
    QObject *speedSectionObject() const;
    QObject *cameraSectionObject() const;

    MissionItem _missionItem;
    bool _rawEdit = false;
    bool _dirty = false;
    bool _ignoreDirtyChangeSignals = false;
    bool _settingCoordinate = false;
    bool _signalsConnected = false;
    QGeoCoordinate _mapCenterHint;
    // The command's entry of the command tree as last looked up, with what it was looked up for:
    // the flight status and the plan map ask for it of every item on each step of a dragged waypoint.
    struct UIInfoLookup
    {
        const Vehicle *vehicle = nullptr;
        MissionCommandUIInfo *info = nullptr;
        int command = -1;
        int vtolMode = -1;
        int firmwareType = -1;
        int vehicleType = -1;
    };
    mutable UIInfoLookup _uiInfoLookup;
    mutable SpeedSection *_speedSection = nullptr;
    mutable CameraSection *_cameraSection = nullptr;
    // Whether the sections as last rebuilt are offered: fixed then, like the sections' own flag.
    bool _sectionsAvailable = false;
    // The speed and gimbal in force here from the last flight status, for sections made later.
    double _statusSpeed = std::numeric_limits<double>::quiet_NaN();
    double _statusGimbalYaw = std::numeric_limits<double>::quiet_NaN();
    double _statusGimbalPitch = std::numeric_limits<double>::quiet_NaN();
    int _altitudeFrame;
    Fact _altitudeFact;
    // The computed height above sea level over the terrain; in its fact once that is made.
    double _amslAltAboveTerrain = 0;
    bool _amslAltAboveTerrainSet = false;
    std::unique_ptr<Fact> _amslAltAboveTerrainFact;
    // Null until _editorLists() makes them.
    mutable QmlObjectListModel *_textFieldFacts = nullptr;
    mutable QmlObjectListModel *_textFieldFactsAdvanced = nullptr;
    mutable QmlObjectListModel *_nanFacts = nullptr;
    mutable QmlObjectListModel *_nanFactsAdvanced = nullptr;
    mutable QmlObjectListModel *_comboboxFacts = nullptr;
    mutable QmlObjectListModel *_comboboxFactsAdvanced = nullptr;
};
