/*
 * Supplies what sets a VTOL landing apart from the common landing pattern in LandingComplexItem:
 * its starting distance, its land command, its flight path segments and its plan file type. The
 * base does the shared work and calls back here, as when _scanForItems is given a test for the
 * land item and a way to make an empty pattern. _makeLandItem and _matchesLandItem are two halves
 * of one rule, since an item made by the first has to be recognised by the second when a mission
 * is read back. In the same way, save writes the version and type that go with load.
 */
#include "VTOLLandingComplexItem.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MissionManager/MissionController.h"
#include "MissionManager/MissionItem.h"
#include "Settings/PlanViewSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKCompressedSignals.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <cmath>

OBK_LOGGING_CATEGORY(VTOLLandingComplexItemLog, "Plan.VTOLLandingComplexItem")

VTOLLandingComplexItem::VTOLLandingComplexItem(PlanMasterController *masterController, bool flyView)
    : LandingComplexItem(masterController, flyView, QStringLiteral(":/json/VTOLLandingPattern.FactMetaData.json"), settingsGroup)
{
    _editorQml = QStringLiteral("qrc:/qml/Orbisk/PlanView/VTOLLandingPatternEditor.qml");
    // Merged per sending class, so each concrete pattern names its own.
    OBKCompressedSignals::add(QMetaMethod::fromSignal(&LandingComplexItem::_updateFlightPathSegmentsSignal), &staticMetaObject);
    _isIncomplete = false;
    _initLanding();

    // A new pattern lands as far out as the vehicle needs for its transition.
    FactMetaData *distanceMetaData = _metaDataMap.value(QStringLiteral("LandingDistance"));
    // Only a distance still at its default is replaced, so a value the user has chosen stays. NaN
    // never compares equal, not even to itself, so two unset values need their own test.
    const double distance = landingDistance()->rawValue().toDouble();
    const double defaultDistance = distanceMetaData->rawDefaultValue().toDouble();
    const bool atDefault = (std::isnan(distance) && std::isnan(defaultDistance))
                           || (!std::isnan(distance) && !std::isnan(defaultDistance)
                               && qFuzzyCompare(distance, defaultDistance));
    const SettingsManager *manager = SettingsManager::instance();
    PlanViewSettings *planView = manager ? manager->planViewSettings() : nullptr;
    // Without a settings manager the distance, its default and its minimum stay as the metadata
    // gave them.
    if (atDefault && planView) {
        Fact *transition = planView->vtolTransitionDistance();
        // Default and value move together, so the fact still reads as being at its default
        // afterwards.
        distanceMetaData->setRawDefaultValue(transition->rawValue());
        landingDistance()->setRawValue(transition->rawValue());
        distanceMetaData->setRawMin(transition->rawMin());
    }
    // This has to follow the distance change above, as the points are worked out from heading and
    // distance. Clearing the dirty flag comes last, so the set-up does not leave a new item marked
    // as edited.
    _recalcFromHeadingAndDistanceChange();
    setDirty(false);
}

VTOLLandingComplexItem::~VTOLLandingComplexItem() = default;

QString VTOLLandingComplexItem::patternName() const
{
    // With no mission controller to ask, the pattern counts as the first. The cast is there
    // because this method is const and the controller is handed a non-const pointer.
    const bool first =
        !_missionController || _missionController->isFirstItemOfPatternClass(const_cast<VTOLLandingComplexItem *>(this));
    return first ? tr(name) : tr("Alternate Landing");
}

MissionItem *VTOLLandingComplexItem::_makeLandItem(int sequenceNumber, bool altitudesAreRelative, double latitude,
                                                   double longitude, double altitude, QObject *parent)
{
    return new MissionItem(sequenceNumber, MAV_CMD_NAV_VTOL_LAND,
                           altitudesAreRelative ? MAV_FRAME_GLOBAL_RELATIVE_ALT : MAV_FRAME_GLOBAL, 0, 0, 0,
                           std::numeric_limits<double>::quiet_NaN(), latitude, longitude, altitude, true, false,
                           parent);
}

bool VTOLLandingComplexItem::_matchesLandItem(const MissionItem &item)
{
    // Parameter 4 has to be tested with isnan because comparing with NaN is always false. An item
    // with a yaw of 90 there, or any non-zero value in the first three, is left as a plain item,
    // since the pattern could not write that value back.
    return item.command() == MAV_CMD_NAV_VTOL_LAND
           && (item.frame() == MAV_FRAME_GLOBAL_RELATIVE_ALT || item.frame() == MAV_FRAME_GLOBAL)
           && item.param1() == 0 && item.param2() == 0 && item.param3() == 0 && std::isnan(item.param4());
}

bool VTOLLandingComplexItem::scanForItem(QmlObjectListModel *visualItems, bool flyView,
                                         PlanMasterController *masterController)
{
    return _scanForItems(visualItems, flyView, masterController, &VTOLLandingComplexItem::_matchesLandItem,
                         [](PlanMasterController *controller, bool fly) -> LandingComplexItem * {
                             return new VTOLLandingComplexItem(controller, fly);
                         });
}

void VTOLLandingComplexItem::_updateFlightPathSegmentsDontCallDirectly()
{
    _beginFlightPathSegmentRebuild();
    if (useLoiterToAlt()->rawValue().toBool()) {
        // The legs stay level at the entry altitude, and the whole height is lost over the landing
        // point. With an entry at 140 m and an exit at 100 m AMSL, both legs are drawn at 140 m,
        // then the last segment drops from 140 to 100 m on one coordinate.
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, finalApproachCoordinate(), amslEntryAlt(),
                             slopeStartCoordinate(), amslEntryAlt());
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, slopeStartCoordinate(), amslEntryAlt(),
                             landingCoordinate(), amslEntryAlt());
    } else {
        addFlightPathSegment(FlightPathSegment::SegmentTypeGeneric, finalApproachCoordinate(), amslEntryAlt(),
                             landingCoordinate(), amslEntryAlt());
    }
    addFlightPathSegment(FlightPathSegment::SegmentTypeLand, landingCoordinate(), amslEntryAlt(), landingCoordinate(),
                         amslExitAlt());
    _endFlightPathSegmentRebuild();
}

void VTOLLandingComplexItem::save(QJsonArray &missionItems)
{
    QJsonObject object = _writeCommonJson();
    object.insert(QStringLiteral("version"), 1);
    object.insert(QStringLiteral("type"), QStringLiteral("ComplexItem"));
    object.insert(QStringLiteral("complexItemType"), QString::fromLatin1(jsonComplexItemTypeValue));
    missionItems.append(object);
}

bool VTOLLandingComplexItem::load(const QJsonObject &complexObject, int sequenceNumber, QString &errorString)
{
    // The version is checked before the shared part is read, so an unsupported file is refused
    // with nothing in the item changed. A fractional version such as 1.5 is read by toInt as 0 and
    // is refused too.
    if (!JsonParsing::validateKeys(complexObject, {{"version", QJsonValue::Double, true}}, errorString)) {
        return false;
    }
    const int version = complexObject.value(QStringLiteral("version")).toInt();
    const QString type = QString::fromLatin1(jsonComplexItemTypeValue);
    if (version != 1) {
        errorString = tr("%1 complex item version %2 not supported").arg(type).arg(version);
        return false;
    }
    return _readCommonJson(complexObject, sequenceNumber, type, false, errorString);
}
