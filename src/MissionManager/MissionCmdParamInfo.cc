#include "MissionCmdParamInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(MissionCmdParamInfoLog, "Plan.MissionCmdParamInfo")

MissionCmdParamInfo::MissionCmdParamInfo(QObject *parent)
    : QObject(parent)
{
}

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
