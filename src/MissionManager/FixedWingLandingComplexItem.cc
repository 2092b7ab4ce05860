/*
 * Models a fixed-wing landing as a descent from an approach point to a landing point, with
 * distance and glide slope tied together by the height between them. _glideSlopeChanged derives
 * the distance from the slope and _refreshGlideSlope does the reverse, while valueSetIsDistance
 * records which of the two leads and is saved with the plan. The static helpers write the MAVLink
 * land command and recognise it again, which lets scanForItem turn plain mission items back into a
 * pattern.
 */
#include "FixedWingLandingComplexItem.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cmath>

OBK_LOGGING_CATEGORY(FixedWingLandingComplexItemLog, "Plan.FixedWingLandingComplexItem")

namespace {

constexpr double fixedWingRadiansPerDegree = 0.017453292519943295;
constexpr double fixedWingDegreesPerRadian = 57.29577951308232;

} // namespace

FixedWingLandingComplexItem::FixedWingLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView, QStringLiteral(":/json/FWLandingPattern.FactMetaData.json"), settingsGroup)
{
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/FWLandingPatternEditor.qml");
    // Merged per sending class, so each concrete pattern names its own.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&LandingComplexItem::_updateFlightPathSegmentsSignal), &staticMetaObject);
    _isIncomplete = false;
    _initLanding();
    (void) connect(glideSlope(), &Fact::valueChanged, this, &FixedWingLandingComplexItem::_glideSlopeChanged);
    (void) connect(valueSetIsDistance(), &Fact::valueChanged, this, &FixedWingLandingComplexItem::_setDirty);
    // The starting distance and slope need not agree, so the one marked as set is kept and the
    // rest follows from it.
    if (valueSetIsDistance()->rawValue().toBool()) {
        _recalcFromHeadingAndDistanceChange();
    } else {
        _glideSlopeChanged();
    }
    // Comes last because the recalculation above writes facts, which can mark the new item dirty.
    setDirty(false);
}

FixedWingLandingComplexItem::~FixedWingLandingComplexItem() = default;

QString FixedWingLandingComplexItem::patternName() const
{
    // Without a controller there is nothing to compare with, so the item counts as the first. The
    // cast is needed because this method is const and the controller is given a non-const pointer.
    const bool first =
        !_missionController || _missionController->isFirstItemOfPatternClass(const_cast<FixedWingLandingComplexItem *>(this));
    return first ? tr(name) : tr("Alternate Landing");
}

void FixedWingLandingComplexItem::_glideSlopeChanged()
{
    // _refreshGlideSlope writes the slope and so triggers this slot; the flag lets a caller do
    // that without the distance being recomputed in return.
    if (_ignoreRecalcSignals) {
        return;
    }
    const double rise = finalApproachAltitude()->rawValue().toDouble() - landingAltitude()->rawValue().toDouble();
    // A rise of 40 m at 6 degrees gives 40 / 0.105, about 381 m. The fact holds degrees and
    // std::tan takes radians, hence the factor.
    landingDistance()->setRawValue(rise / std::tan(glideSlope()->rawValue().toDouble() * fixedWingRadiansPerDegree));
}

void FixedWingLandingComplexItem::_refreshGlideSlope()
{
    const double rise = finalApproachAltitude()->rawValue().toDouble() - landingAltitude()->rawValue().toDouble();
    // The inverse of _glideSlopeChanged: 40 m over 381 m gives about 6 degrees. With a positive
    // rise, a distance of 0 divides to infinity and yields 90 degrees.
    glideSlope()->setRawValue(std::atan(rise / landingDistance()->rawValue().toDouble()) * fixedWingDegreesPerRadian);
}

MissionItem *FixedWingLandingComplexItem::_makeLandItem(int sequenceNumber, bool altitudesAreRelative,
                                                        double latitude, double longitude, double altitude,
                                                        QObject *parent)
{
    return new MissionItem(sequenceNumber, MAV_CMD_NAV_LAND,
                           altitudesAreRelative ? MAV_FRAME_GLOBAL_RELATIVE_ALT : MAV_FRAME_GLOBAL, 0, 0, 0, 0,
                           latitude, longitude, altitude, true, false, parent);
}

bool FixedWingLandingComplexItem::_matchesLandItem(const MissionItem &item)
{
    // Has to accept what _makeLandItem writes: either frame, with four zero parameters. Other
    // values in the first three would be lost when written back, so such an item is no match; a
    // fourth of 1 is accepted as well.
    return item.command() == MAV_CMD_NAV_LAND
           && (item.frame() == MAV_FRAME_GLOBAL_RELATIVE_ALT || item.frame() == MAV_FRAME_GLOBAL)
           && item.param1() == 0 && item.param2() == 0 && item.param3() == 0
           && (item.param4() == 0 || item.param4() == 1);
}

bool FixedWingLandingComplexItem::scanForItem(QmlObjectListModel *visualItems, bool flyView,
                                              PlanMasterController *masterController)
{
    // The search itself is shared with other landings; this class supplies the test for its land
    // command and a function that creates the concrete item.
    return _scanForItems(visualItems, flyView, masterController, &FixedWingLandingComplexItem::_matchesLandItem,
                         [](PlanMasterController *controller, bool fly) -> LandingComplexItem * {
                             return new FixedWingLandingComplexItem(controller, fly);
                         });
}

void FixedWingLandingComplexItem::_updateFlightPathSegmentsDontCallDirectly()
{
    _beginFlightPathSegmentRebuild();
    // With a loiter the aircraft stays level up to the start of the slope, so both ends of the
    // first leg use the entry altitude and the descent is a leg of its own. Without it the descent
    // starts at the approach point.
    if (useLoiterToAlt()->rawValue().toBool()) {
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, finalApproachCoordinate(), amslEntryAlt(),
                             slopeStartCoordinate(), amslEntryAlt());
        addFlightPathSegment(FlightPathSegment::SegmentTypeLand, slopeStartCoordinate(), amslEntryAlt(),
                             landingCoordinate(), amslExitAlt());
    } else {
        addFlightPathSegment(FlightPathSegment::SegmentTypeLand, finalApproachCoordinate(), amslEntryAlt(),
                             landingCoordinate(), amslExitAlt());
    }
    _endFlightPathSegmentRebuild();
}

void FixedWingLandingComplexItem::save(QJsonArray &missionItems)
{
    QJsonObject object = _writeCommonJson();
    object.insert(QStringLiteral("version"), 2);
    object.insert(QStringLiteral("type"), QStringLiteral("ComplexItem"));
    object.insert(QStringLiteral("complexItemType"), QString::fromLatin1(jsonComplexItemTypeValue));
    object.insert(QStringLiteral("valueSetIsDistance"), valueSetIsDistance()->rawValue().toBool());
    missionItems.append(object);
}

bool FixedWingLandingComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    if (!JsonParsing::validateKeys(complexObject, {{"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    const QString type = QString::fromLatin1(jsonComplexItemTypeValue);
    // Version 1 is read without a valueSetIsDistance key, so the distance is taken as the leading
    // value.
    if (version == 1) {
        valueSetIsDistance()->setRawValue(true);
        return _readCommonJson(complexObject, sequenceNumber, type, true, errorString);
    }
    if (version == 2) {
        if (!JsonParsing::validateKeys(complexObject, {{"valueSetIsDistance", QJsonValue::Bool, true}}, errorString)) {
            return false;
        }
        // Set before the common part is read, so the choice between distance and slope is already
        // in place by then.
        valueSetIsDistance()->setRawValue(complexObject.value(QStringLiteral("valueSetIsDistance")).toBool());
        return _readCommonJson(complexObject, sequenceNumber, type, false, errorString);
    }
    // A version that is not a whole number, such as 2.5, reads as 0 and ends here too.
    errorString = tr("%1 complex item version %2 not supported").arg(type).arg(version);
    return false;
}
