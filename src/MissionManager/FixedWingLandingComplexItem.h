#pragma once

#include "MissionManager/LandingComplexItem.h"

// The fixed-wing landing: an approach from a loiter circle or a waypoint, then a straight glide
// down to the landing point. The operator fixes either the landing distance or the glide slope.
class FixedWingLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT
    Q_PROPERTY(Fact *valueSetIsDistance READ valueSetIsDistance CONSTANT)
    Q_PROPERTY(Fact *glideSlope READ glideSlope CONSTANT)

public:
    static constexpr const char *name = "Fixed Wing Landing";
    static constexpr const char *jsonComplexItemTypeValue = "fwLandingPattern";
    static constexpr const char *settingsGroup = "FixedWingLanding";

    FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView);
    ~FixedWingLandingComplexItem() override;

    // Folds the fixed-wing landing sequences of a loaded list into patterns.
    static bool scanForItem(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController);
    static bool _matchesLandItem(const MissionItem &item);

    Fact *glideSlope() const { return _fact("GlideSlope"); }
    Fact *valueSetIsDistance() const { return _fact("ValueSetIsDistance"); }

    QString patternName() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("FWLandingPatternMapVisual.qml"); }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;

protected slots:
    void _updateFlightPathSegmentsDontCallDirectly() override;

private slots:
    void _glideSlopeChanged();

private:
    void _refreshGlideSlope() override;
    MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude,
                               double altitude, QObject *parent) override;
};
