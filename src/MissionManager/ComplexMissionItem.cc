/*
 * Gives pattern items their shared base: presets kept in QSettings, and a list of flight path
 * segments with a running count of those that meet terrain. A subclass redraws its legs by calling
 * _beginFlightPathSegmentRebuild, then addFlightPathSegment for each leg, then
 * _endFlightPathSegmentRebuild; the first step zeroes the count and the second fills it. Later
 * changes arrive as signals from the segments, which also ask the mission controller, if there is
 * one, for a new terrain profile.
 */
#include "ComplexMissionItem.h"

#include "MissionManager/MissionController.h"
#include "MissionManager/PlanHooks.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QCborMap>
#include <QtCore/QCborValue>
#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(ComplexMissionItemLog, "Plan.ComplexMissionItem")

namespace {

// Presets sit one group below the pattern's own, so childKeys lists them without the values stored
// beside that group.
constexpr const char *complexPresetsGroup = "_presets";

} // namespace

ComplexMissionItem::ComplexMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView)
    , _flightPathSegments(new QmlObjectListModel(this))
{
    // Patterns give relative altitudes: their AMSL values move with the planned home position.
    if (_missionController) {
        (void) connect(_missionController, &MissionController::plannedHomePositionChanged, this, [this] {
            emit amslEntryAltChanged(amslEntryAlt());
            emit amslExitAltChanged(amslExitAlt());
            emit minAMSLAltitudeChanged();
            emit maxAMSLAltitudeChanged();
        });
    }
}

ComplexMissionItem::~ComplexMissionItem() = default;

void ComplexMissionItem::setComplexDistance(double distance)
{
    if (distance != _complexDistance) {
        _complexDistance = distance;
        emit complexDistanceChanged();
    }
}

void ComplexMissionItem::setIsIncomplete(bool isIncomplete)
{
    if (_isIncomplete != isIncomplete) {
        _isIncomplete = isIncomplete;
        emit isIncompleteChanged();
    }
}

void ComplexMissionItem::loadPreset(const QString &)
{
    showAppMessage(tr("This Pattern does not support Presets."));
}

void ComplexMissionItem::savePreset(const QString &)
{
    showAppMessage(tr("This Pattern does not support Presets."));
}

QStringList ComplexMissionItem::presetNames()
{
    QSettings settings;
    settings.beginGroup(presetGroupName());
    settings.beginGroup(QString::fromLatin1(complexPresetsGroup));
    return settings.childKeys();
}

void ComplexMissionItem::deletePreset(const QString &name)
{
    // The hook may be unset, so it is tested before it is called. A built-in name returns before
    // the settings are touched.
    const auto &builtIn = PlanHooks::hooks().surveyBuiltInPresetNames;
    if (builtIn && builtIn().contains(name)) {
        showAppMessage(tr("'%1' is a built-in preset which cannot be deleted.").arg(name));
        return;
    }
    QSettings settings;
    settings.beginGroup(presetGroupName());
    settings.beginGroup(QString::fromLatin1(complexPresetsGroup));
    settings.remove(name);
    emit presetNamesChanged();
}

void ComplexMissionItem::storePresetObject(const QString &name, const QJsonObject &presetObject)
{
    QSettings settings;
    settings.beginGroup(presetGroupName());
    settings.beginGroup(QString::fromLatin1(complexPresetsGroup));
    // Stored as a variant map, which fetchPresetObject turns back by the reverse route, so the two
    // must change together. An existing preset of the same name is overwritten.
    settings.setValue(name, QCborMap::fromJsonObject(presetObject).toVariantMap());
    emit presetNamesChanged();
}

QJsonObject ComplexMissionItem::fetchPresetObject(const QString &name) const
{
    QSettings settings;
    settings.beginGroup(presetGroupName());
    settings.beginGroup(QString::fromLatin1(complexPresetsGroup));
    // An unknown name gives an invalid variant, then an empty map and an empty object. No error is
    // raised, so callers have to check the keys.
    return QCborValue::fromVariant(settings.value(name)).toMap().toJsonObject();
}

void ComplexMissionItem::appendKmlVisuals(KMLPlanDocument &)
{
}

void ComplexMissionItem::setInheritedAltitude(int, double)
{
}

void ComplexMissionItem::_segmentTerrainCollisionChanged(bool terrainCollision)
{
    // Expects changes, not states: a segment reporting true twice would be counted twice. With two
    // colliding segments, one turning clear leaves 1, and the item still collides.
    _cCollisionSegments += terrainCollision ? 1 : -1;
    _terrainCollision = _cCollisionSegments != 0;
    // Every report is passed on, also when the answer stays the same.
    emit terrainCollisionChanged(_terrainCollision);
}

void ComplexMissionItem::addFlightPathSegment(FlightPathSegment::SegmentType segmentType, const QGeoCoordinate &coord1,
                                              double coord1AMSLAlt, const QGeoCoordinate &coord2, double coord2AMSLAlt)
{
    auto *segment = new FlightPathSegment(segmentType, coord1, coord1AMSLAlt, coord2, coord2AMSLAlt, true, this);
    (void) connect(segment, &FlightPathSegment::terrainCollisionChanged, this,
                   &ComplexMissionItem::_segmentTerrainCollisionChanged);
    // Queued, so the profile is recomputed once control is back in the event loop, not in the
    // middle of a rebuild.
    if (_missionController) {
        (void) connect(segment, &FlightPathSegment::terrainCollisionChanged, _missionController,
                       &MissionController::recalcTerrainProfile, Qt::QueuedConnection);
        (void) connect(segment, &FlightPathSegment::amslTerrainHeightsChanged, _missionController,
                       &MissionController::recalcTerrainProfile, Qt::QueuedConnection);
    }
    _flightPathSegments->append(segment);
    // The segment may have known its terrain before anything listened.
    if (segment->terrainCollision()) {
        _segmentTerrainCollisionChanged(true);
    }
    if (!segment->amslTerrainHeights().isEmpty() && _missionController) {
        emit _missionController->recalcTerrainProfile();
    }
}

void ComplexMissionItem::_beginFlightPathSegmentRebuild()
{
    // The old segments are about to go, so their share of the count goes first. Otherwise two old
    // collisions and one new one would add up to 3.
    if (_cCollisionSegments != 0) {
        _cCollisionSegments = 0;
        _terrainCollision = false;
        emit terrainCollisionChanged(false);
    }
    // This reset stays open until _endFlightPathSegmentRebuild closes it, so each begin needs its
    // end.
    _flightPathSegments->beginResetModel();
    _flightPathSegments->clearAndDeleteContents();
}

void ComplexMissionItem::_endFlightPathSegmentRebuild()
{
    _flightPathSegments->endResetModel();
    // Sent after the reset has ended, when listeners can read the finished list of segments.
    if (_cCollisionSegments != 0) {
        _terrainCollision = true;
        emit terrainCollisionChanged(true);
    }
    if (_missionController) {
        emit _missionController->recalcTerrainProfile();
    }
}
