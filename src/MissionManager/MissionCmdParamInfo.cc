/*
 * Copies a parameter's display settings and turns them on request into fact metadata, which is
 * built once and then kept. One slot holds the form without the combo box choices and the other
 * the form with them; both results are children of the object that built them.
 */
#include "MissionCmdParamInfo.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <cmath>

OBK_LOGGING_CATEGORY(MissionCmdParamInfoLog, "Plan.MissionCmdParamInfo")

MissionCmdParamInfo::MissionCmdParamInfo(QObject *parent)
    : QObject(parent)
{
}

// The metadata slots are not copied: what they point to is a child of other and dies with it, so
// the copy starts with empty slots and builds its own.
MissionCmdParamInfo::MissionCmdParamInfo(const MissionCmdParamInfo &other, QObject *parent)
    : QObject(parent)
    , _decimalPlaces(other._decimalPlaces)
    , _defaultValue(other._defaultValue)
    , _enumStrings(other._enumStrings)
    , _enumValues(other._enumValues)
    , _label(other._label)
    , _param(other._param)
    , _units(other._units)
    , _nanUnchanged(other._nanUnchanged)
    , _min(other._min)
    , _max(other._max)
    , _userMin(other._userMin)
    , _userMax(other._userMax)
    , _advanced(other._advanced)
{
}

FactMetaData *MissionCmdParamInfo::factMetaData(bool withEnum) const
{
    FactMetaData *&metaData = _factMetaData.at(withEnum ? 1 : 0);
    if (metaData) {
        return metaData;
    }
    // The fields are final once the command tree has read and merged them, before any item asks.
    metaData = new FactMetaData(FactMetaData::valueTypeDouble, const_cast<MissionCmdParamInfo *>(this));
    metaData->setDecimalPlaces(_decimalPlaces);
    if (withEnum) {
        metaData->setEnumInfo(_enumStrings, _enumValues);
    }
    metaData->setRawUnits(_units);
    metaData->setRawDefaultValue(_defaultValue);
    metaData->setRawMin(_min);
    metaData->setRawMax(_max);
    // NaN marks a user bound as not set, so its setter is skipped; _min and _max default to the
    // ends of the double range and can be passed as they are.
    if (!std::isnan(_userMin)) {
        metaData->setRawUserMin(_userMin);
    }
    if (!std::isnan(_userMax)) {
        metaData->setRawUserMax(_userMax);
    }
    return metaData;
}
