#pragma once

#include "MissionManager/LandingComplexItem.h"

// The VTOL landing: to the approach point by a loiter down to altitude or as a waypoint, level to
// the landing point, then a transition and a vertical descent.
class VTOLLandingComplexItem : public LandingComplexItem
{
    Q_OBJECT

public:
    static constexpr const char *name = "VTOL Landing";
    static constexpr const char *jsonComplexItemTypeValue = "vtolLandingPattern";
    static constexpr const char *settingsGroup = "VTOLLanding";

    VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView);
    ~VTOLLandingComplexItem() override;

    // Folds the VTOL landing sequences of a loaded list into patterns.
    static bool scanForItem(QmlObjectListModel *visualItems, bool flyView, PlanMasterController *masterController);
    static bool _matchesLandItem(const MissionItem &item);


    QString patternName() const override;
    void save(QJsonArray &missionItems) override;
    QString mapVisualQML() const override { return QStringLiteral("VTOLLandingPatternMapVisual.qml"); }
    bool load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString) override;

protected slots:
    void _updateFlightPathSegmentsDontCallDirectly() override;

private:
    void _refreshGlideSlope() override {}
    MissionItem *_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude, double longitude,
                               double altitude, QObject *parent) override;
};
