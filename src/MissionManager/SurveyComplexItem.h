/*
 * Declares the survey plan item: a polygon, a grid angle and a few options in, transects out. It
 * supplies the survey-specific steps as overrides of TransectStyleComplexItem, chiefly
 * _rebuildTransectsPhase1() and _recalcCameraShots(), and the private helpers clip, order and turn
 * the lines. The polygon is inherited, while the angle and the two option switches are facts held
 * here.
 */
#pragma once

#include "MissionManager/TransectStyleComplexItem.h"

#include <QtCore/QLineF>

// The area survey: parallel transects across a polygon at a chosen angle, spaced by the camera's
// side footprint, flown back and forth; optionally every other one first, from any of four
// corners, again at 90 degrees, or hovering at each picture.
class SurveyComplexItem : public TransectStyleComplexItem
{
    Q_OBJECT
    Q_PROPERTY(Fact *gridAngle READ gridAngle CONSTANT)
    Q_PROPERTY(Fact *flyAlternateTransects READ flyAlternateTransects CONSTANT)
    Q_PROPERTY(Fact *splitConcavePolygons READ splitConcavePolygons CONSTANT)
    Q_PROPERTY(QGeoCoordinate centerCoordinate READ centerCoordinate WRITE setCenterCoordinate)

public:
    // Used in two ways: tr(name) gives the displayed pattern name, and SurveyPlanCreator passes
    // the untranslated text to its base class. The JSON type value is kept apart from it.
    static constexpr const char *name = "Survey";
    static constexpr const char *jsonComplexItemTypeValue = "survey";
    // Also returned by presetGroupName(), so a change here affects presets too.
    static constexpr const char *settingsGroup = "Survey";

    SurveyComplexItem(PlanMasterController *masterController, bool flyView, const QString &kmlOrShpFile = QString());
    ~SurveyComplexItem() override;

    // The matching properties are CONSTANT: QML reads each pointer once, so it must stay the same
    // for the item's life while the value inside the fact may change.
    Fact *gridAngle() const;
    Fact *flyAlternateTransects() const;
    Fact *splitConcavePolygons() const;
    QGeoCoordinate centerCoordinate() const { return _surveyAreaPolygon.center(); }
    void setCenterCoordinate(const QGeoCoordinate &coordinate) { _surveyAreaPolygon.setCenter(coordinate); }
    int entryLocation() const { return _entryLocation; }

    Q_INVOKABLE void rotateEntryPoint();

    bool isSurveyItem() const override { return true; }
    bool specifiesCoordinate() const override { return true; }
    QString commandDescription() const override { return tr("Survey"); }
    QString commandName() const override { return tr("Survey"); }
    QString abbreviation() const override { return tr("S"); }
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("SurveyMapVisual.qml"); }
    double additionalTimeDelay() const override;
    QString patternName() const override { return tr(name); }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;
    void loadPreset(const QString &name) override;
    void savePreset(const QString &name) override;
    QString presetGroupName() const override { return QString::fromLatin1(settingsGroup); }
    void setInheritedAltitude(int altitudeMode, double altitude) override;
    double timeBetweenShots() const override;

signals:
    void refly90DegreesChanged(bool refly90Degrees);

private slots:
    void _updateWizardMode();
    void _rebuildTransectsPhase1() override;
    void _recalcCameraShots() override;

private:
    QJsonObject _saveObject();
    bool _loadCurrentFormat(const QJsonObject &complexObject, int sequenceNumber, QString &errorString, int version,
                            bool forPresets);
    bool _loadVersion3(const QJsonObject &complexObject, int sequenceNumber, QString &errorString);
    void _rebuildTransectsPhase1WorkerSinglePolygon(bool refly);
    // Changes the caller's lists in place. Each inner list is one transect.
    void _adjustTransectsToEntryPointLocation(QList<QList<QGeoCoordinate>> &transects) const;
    // Lines and polygon must share one flat coordinate system, since QLineF and QPolygonF carry no
    // geographic reference.
    static void _clipLinesToPolygon(const QList<QLineF> &lines, const QPolygonF &polygon, QList<QLineF> &result);
    static void _orderForNearestStart(const QGeoCoordinate &reference, QList<QList<QGeoCoordinate>> &transects);

    // Holds plain pointers, so destroying the map does not delete the metadata.
    QMap<QString, FactMetaData *> _metaDataMap;
    SettingsFact *_gridAngle = nullptr;
    SettingsFact *_flyAlternateTransects = nullptr;
    SettingsFact *_splitConcavePolygons = nullptr;
    int _entryLocation = 0;
};
