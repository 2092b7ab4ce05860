/*
 * Holds a corridor's own state: the centre line, the width and the choice of entry point, from
 * which the polygon, the transects and the photo count are derived. Its slots recompute them on
 * changes, and plan files and presets go through the same pair of JSON helpers, told apart by
 * forPresets.
 */
#pragma once

#include "MissionManager/TransectStyleComplexItem.h"
#include "QmlControls/OBKMapPolyline.h"

// Photographs a strip of ground along a drawn path: transects parallel to the path, each an offset
// copy of it, flown back and forth across the corridor's width.
class CorridorScanComplexItem : public TransectStyleComplexItem
{
    Q_OBJECT
    Q_PROPERTY(OBKMapPolyline *corridorPolyline READ corridorPolyline CONSTANT)
    Q_PROPERTY(Fact *corridorWidth READ corridorWidth CONSTANT)

public:
    static constexpr const char *name = "Corridor Scan";
    // Written to each saved object and compared on load, so a new value would make existing plans
    // and presets unreadable.
    static constexpr const char *jsonComplexItemTypeValue = "CorridorScan";
    // Names the settings group of both the width and the presets; changing it would lose touch
    // with stored values.
    static constexpr const char *settingsGroup = "CorridorScan";

    // The numbers are saved in plans and rotateEntryPoint steps through them by addition, so
    // values and order must stay as they are.
    enum EntryPointLocation {
        EntryPointDefaultOrder = 0,
        EntryPointStartSameEndOppositeSide = 1,
        EntryPointStartOppositeEndSameSide = 2,
        EntryPointStartOppositeEndOppositeSide = 3,
    };
    Q_ENUM(EntryPointLocation)

    CorridorScanComplexItem(PlanMasterController *masterController, bool flyView,
                            const QString &kmlOrShpFile = QString());
    ~CorridorScanComplexItem() override;

    OBKMapPolyline *corridorPolyline() { return &_corridorPolyline; }
    Fact *corridorWidth() const;
    int entryPoint() const { return _entryPoint; }

    Q_INVOKABLE void rotateEntryPoint();

    // One vertex makes no corridor; setCoordinate applies the same limit.
    bool specifiesCoordinate() const override { return _corridorPolyline.count() > 1; }
    QString commandDescription() const override { return tr(name); }
    QString commandName() const override { return tr(name); }
    QString abbreviation() const override { return tr("C"); }
    void setCoordinate(const QGeoCoordinate &coordinate) override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("CorridorScanMapVisual.qml"); }
    double additionalTimeDelay() const override { return 0; }
    QString patternName() const override { return tr(name); }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    void loadPreset(const QString &name) override;
    void savePreset(const QString &name) override;
    QString presetGroupName() const override { return QString::fromLatin1(settingsGroup); }
    double timeBetweenShots() const override;

private slots:
    void _polylineDirtyChanged(bool dirty);
    void _rebuildCorridorPolygon();
    void _updateWizardMode();
    void _rebuildTransectsPhase1() override;
    void _recalcCameraShots() override;

private:
    double _calcTransectSpacing() const;
    int _transectCount() const;
    QJsonObject _buildCorridorJson();
    bool _loadCorridorJson(const QJsonObject &object, int sequenceNumber, QString &errorString, bool forPresets);

    // Part of the item itself, so the pointer from corridorPolyline is valid only as long as the
    // item lives.
    OBKMapPolyline _corridorPolyline;
    int _entryPoint = EntryPointDefaultOrder;
    QMap<QString, FactMetaData *> _metaDataMap;
    SettingsFact *_corridorWidth = nullptr;
};
