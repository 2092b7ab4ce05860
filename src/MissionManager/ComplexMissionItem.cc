#include "ComplexMissionItem.h"

#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"

OBK_LOGGING_CATEGORY(ComplexMissionItemLog, "Plan.ComplexMissionItem")

ComplexMissionItem::ComplexMissionItem(PlanMasterController *masterController, bool flyView)
    : VisualMissionItem(masterController, flyView)
    , _flightPathSegments(new QmlObjectListModel(this))
{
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

void ComplexMissionItem::deletePreset(const QString &)
{
    showAppMessage(tr("This Pattern does not support Presets."));
}

void ComplexMissionItem::inheritPreviousAltitude(int, double)
{
}
