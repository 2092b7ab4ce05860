/*
 * Parses one command entry from JSON, checks it strictly and holds the result, and lets a more
 * specific entry be laid over it. Plain values live in a map under their JSON names, where a
 * missing key means the file did not state it; that is what lets an override change some values
 * and leave the rest. Parameter descriptions and the list of hidden parameters are kept beside the
 * map. The yes/no values are also packed into bits for quick reading, so a change to the map must
 * be followed by _readFlags.
 */
#include "MissionCommandUIInfo.h"

#include "FactSystem/FactMetaData.h"
#include "MissionCmdParamInfo.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>

#include <cmath>
#include <limits>
#include <utility>

OBK_LOGGING_CATEGORY(MissionCommandsLog, "Plan.MissionCommands")

namespace {

const QString kIdKey = QStringLiteral("id");
const QString kRawNameKey = QStringLiteral("rawName");
const QString kFriendlyNameKey = QStringLiteral("friendlyName");
const QString kDescriptionKey = QStringLiteral("description");
const QString kCategoryKey = QStringLiteral("category");
const QString kSpecifiesCoordinateKey = QStringLiteral("specifiesCoordinate");
const QString kSpecifiesAltitudeOnlyKey = QStringLiteral("specifiesAltitudeOnly");
const QString kStandaloneCoordinateKey = QStringLiteral("standaloneCoordinate");
const QString kIsLandCommandKey = QStringLiteral("isLandCommand");
const QString kIsTakeoffCommandKey = QStringLiteral("isTakeoffCommand");
const QString kIsLoiterCommandKey = QStringLiteral("isLoiterCommand");
const QString kFriendlyEditKey = QStringLiteral("friendlyEdit");
const QString kParamRemoveKey = QStringLiteral("paramRemove");
const QString kCommentKey = QStringLiteral("comment");

const QString kLabelKey = QStringLiteral("label");
const QString kDefaultKey = QStringLiteral("default");
const QString kDecimalPlacesKey = QStringLiteral("decimalPlaces");
const QString kUnitsKey = QStringLiteral("units");
const QString kEnumStringsKey = QStringLiteral("enumStrings");
const QString kEnumValuesKey = QStringLiteral("enumValues");
const QString kNanUnchangedKey = QStringLiteral("nanUnchanged");
const QString kAdvancedKey = QStringLiteral("advanced");
const QString kMinKey = QStringLiteral("min");
const QString kMaxKey = QStringLiteral("max");
const QString kUserMinKey = QStringLiteral("userMin");
const QString kUserMaxKey = QStringLiteral("userMax");

// Parameters are numbered from 1 to this value, in the JSON keys as well as in the maps and lists
// below.
constexpr int kParamCount = 7;

QString paramKey(int param)
{
    return QStringLiteral("param%1").arg(param);
}

// The order must match commandKeyTypes(), since validateKeyTypes gets both lists and the type at
// an index belongs to the key at that index. Twelve fixed keys come first, so param1 is at index
// 12, param7 at 18 and paramRemove at 19. A key added to one list needs its type at the same place
// in the other.
const QStringList &commandKeys()
{
    static const QStringList keys = [] {
        QStringList list{kIdKey, kRawNameKey, kFriendlyNameKey, kDescriptionKey, kCategoryKey,
                         kSpecifiesCoordinateKey, kSpecifiesAltitudeOnlyKey, kStandaloneCoordinateKey,
                         kIsLandCommandKey, kIsTakeoffCommandKey, kIsLoiterCommandKey, kFriendlyEditKey};
        for (int param = 1; param <= kParamCount; ++param) {
            list.append(paramKey(param));
        }
        list.append(kParamRemoveKey);
        return list;
    }();
    return keys;
}

const QList<QJsonValue::Type> &commandKeyTypes()
{
    static const QList<QJsonValue::Type> types = [] {
        QList<QJsonValue::Type> list{QJsonValue::Double, QJsonValue::String, QJsonValue::String, QJsonValue::String,
                                     QJsonValue::String, QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool,
                                     QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool, QJsonValue::Bool};
        for (int param = 1; param <= kParamCount; ++param) {
            list.append(QJsonValue::Object);
        }
        list.append(QJsonValue::String);
        return list;
    }();
    return types;
}

// Runs in parallel with paramKeyTypes(), index by index. Note that enumValues is a string holding
// a list, not a JSON array.
const QStringList &paramKeys()
{
    static const QStringList keys{kLabelKey, kDefaultKey, kDecimalPlacesKey, kUnitsKey, kEnumStringsKey, kEnumValuesKey,
                                  kNanUnchangedKey, kAdvancedKey, kMinKey, kMaxKey, kUserMinKey, kUserMaxKey};
    return keys;
}

// A null "default" stands for NaN, so that key takes a number or null.
const QList<QJsonValue::Type> &paramKeyTypes()
{
    static const QList<QJsonValue::Type> types{QJsonValue::String, QJsonValue::Null,   QJsonValue::Double,
                                               QJsonValue::String, QJsonValue::String, QJsonValue::String,
                                               QJsonValue::Bool,   QJsonValue::Bool,   QJsonValue::Double,
                                               QJsonValue::Double, QJsonValue::Double, QJsonValue::Double};
    return types;
}

// The keys kept in the info map, under their own names.
const QStringList &infoKeys()
{
    static const QStringList keys{kCategoryKey, kRawNameKey, kFriendlyNameKey, kDescriptionKey,
                                  kStandaloneCoordinateKey, kSpecifiesCoordinateKey, kSpecifiesAltitudeOnlyKey,
                                  kIsLandCommandKey, kIsTakeoffCommandKey, kIsLoiterCommandKey, kFriendlyEditKey};
    return keys;
}

} // namespace

MissionCommandUIInfo::MissionCommandUIInfo(QObject *parent)
    : QObject(parent)
{
}

// The copy has no parent, so whoever makes it must delete it. Parameter infos are cloned as
// children of the copy, which therefore does not depend on the lifetime of other's.
MissionCommandUIInfo::MissionCommandUIInfo(const MissionCommandUIInfo &other)
    : QObject(nullptr)
    , _command(other._command)
    , _flags(other._flags)
    , _infoMap(other._infoMap)
    , _paramRemoveList(other._paramRemoveList)
{
    for (auto it = other._paramInfoMap.constBegin(); it != other._paramInfoMap.constEnd(); ++it) {
        _paramInfoMap.insert(it.key(), new MissionCmdParamInfo(*it.value(), this));
    }
}

// A missing key reads as false, so an override that does not mention a flag needs no entry for it.
bool MissionCommandUIInfo::_infoBool(const QString &key) const
{
    return _infoMap.value(key, false).toBool();
}

namespace {
// The values are bit positions in _flags, not masks. Seven of them fit the quint8 used in
// _readFlags; a ninth would not.
enum Flag { FriendlyEdit, StandaloneCoordinate, SpecifiesCoordinate, SpecifiesAltitudeOnly, IsLand, IsTakeoff, IsLoiter };
} // namespace

// Rebuilds the bits from the map, starting at zero so that a flag an override turned off is
// cleared. With just specifiesCoordinate and isLandCommand true, bits 2 and 4 are set: 4 + 16 =
// 20.
void MissionCommandUIInfo::_readFlags()
{
    const std::pair<Flag, QString> keys[] = {
        {FriendlyEdit, kFriendlyEditKey},   {StandaloneCoordinate, kStandaloneCoordinateKey},
        {SpecifiesCoordinate, kSpecifiesCoordinateKey}, {SpecifiesAltitudeOnly, kSpecifiesAltitudeOnlyKey},
        {IsLand, kIsLandCommandKey},        {IsTakeoff, kIsTakeoffCommandKey},
        {IsLoiter, kIsLoiterCommandKey}};
    _flags = 0;
    for (const auto &[bit, key] : keys) {
        if (_infoBool(key)) {
            _flags |= quint8(1U << bit);
        }
    }
}

QString MissionCommandUIInfo::_infoString(const QString &key) const
{
    return _infoMap.value(key).toString();
}

QString MissionCommandUIInfo::category() const
{
    // The fallback serves override entries, which get no default category while loading.
    return _infoMap.contains(kCategoryKey) ? _infoString(kCategoryKey) : QStringLiteral("Advanced");
}

QString MissionCommandUIInfo::description() const
{
    return _infoString(kDescriptionKey);
}

bool MissionCommandUIInfo::friendlyEdit() const
{
    return _flag(FriendlyEdit);
}

QString MissionCommandUIInfo::friendlyName() const
{
    return _infoString(kFriendlyNameKey);
}

QString MissionCommandUIInfo::rawName() const
{
    return _infoString(kRawNameKey);
}

bool MissionCommandUIInfo::isStandaloneCoordinate() const
{
    return _flag(StandaloneCoordinate);
}

bool MissionCommandUIInfo::specifiesCoordinate() const
{
    return _flag(SpecifiesCoordinate);
}

bool MissionCommandUIInfo::specifiesAltitudeOnly() const
{
    return _flag(SpecifiesAltitudeOnly);
}

bool MissionCommandUIInfo::isLandCommand() const
{
    return _flag(IsLand);
}

bool MissionCommandUIInfo::isTakeoffCommand() const
{
    return _flag(IsTakeoff);
}

bool MissionCommandUIInfo::isLoiterCommand() const
{
    return _flag(IsLoiter);
}

// The info is returned even for a hidden parameter, so callers must look at shown as well as at
// the pointer. For a number without a description the result is null and shown is false.
MissionCmdParamInfo *MissionCommandUIInfo::paramInfo(int index, bool &shown) const
{
    MissionCmdParamInfo *info = _paramInfoMap.value(index, nullptr);
    shown = info && !_paramRemoveList.contains(index);
    return info;
}

// Lays a more specific entry over this one. Keys the override lacks keep their present value.
// Removals are applied before descriptions, so if an override both removes and describes parameter
// 2, parameter 2 is shown.
void MissionCommandUIInfo::applyOverride(const MissionCommandUIInfo *overrideInfo)
{
    for (auto it = overrideInfo->_infoMap.constBegin(); it != overrideInfo->_infoMap.constEnd(); ++it) {
        _infoMap.insert(it.key(), it.value());
    }
    for (int param : overrideInfo->_paramRemoveList) {
        // Adds a number once, because removeOne below takes out a single occurrence.
        if (!_paramRemoveList.contains(param)) {
            _paramRemoveList.append(param);
        }
    }
    // An override that describes a parameter shows it again, with its own description.
    for (auto it = overrideInfo->_paramInfoMap.constBegin(); it != overrideInfo->_paramInfoMap.constEnd(); ++it) {
        _paramRemoveList.removeOne(it.key());
        // The pointer is shared, not cloned: the info still belongs to the override entry, which
        // must outlive this one. A copy it replaces remains a child of this object and is freed
        // with it.
        _paramInfoMap.insert(it.key(), it.value());
    }
    _readFlags();
}

// Fills the entry from one JSON object and returns false with errorString set at the first
// problem. Values read up to that point stay in place, so a caller should discard the entry on
// failure. With fullObject the entry is a base one and gets defaults; otherwise it is an override
// and keeps to what the file states.
bool MissionCommandUIInfo::loadJsonInfo(const QJsonObject &jsonObject, bool fullObject, QString &errorString)
{
    QString internalError;
    // The prefix comes from the map, so it is empty for failures before rawName has been stored,
    // and for overrides, which have none.
    const auto fail = [&](const QString &message) {
        _readFlags();
        errorString = QStringLiteral("%1 %2").arg(_infoString(kRawNameKey), message);
        return false;
    };

    for (auto it = jsonObject.constBegin(); it != jsonObject.constEnd(); ++it) {
        // A comment key is accepted here and inside parameter objects but is not stored.
        if (it.key() != kCommentKey && !commandKeys().contains(it.key())) {
            return fail(QStringLiteral("Unknown key: %1").arg(it.key()));
        }
    }

    QStringList requiredKeys{kIdKey};
    if (fullObject) {
        requiredKeys.append(kRawNameKey);
    }
    if (!JsonParsing::validateRequiredKeys(jsonObject, requiredKeys, internalError)) {
        return fail(internalError);
    }
    // Names stay the same for all vehicles; the tree relies on this when it answers name queries
    // from the base list.
    if (!fullObject && (jsonObject.contains(kRawNameKey) || jsonObject.contains(kFriendlyNameKey))) {
        return fail(QStringLiteral("Only the full object should specify rawName or friendlyName"));
    }
    if (!JsonParsing::validateKeyTypes(jsonObject, commandKeys(), commandKeyTypes(), internalError)) {
        return fail(internalError);
    }

    _command = jsonObject.value(kIdKey).toInt();
    for (const QString &key : infoKeys()) {
        // Absent keys must stay absent: a value stored for one would overwrite the base value in
        // applyOverride.
        if (jsonObject.contains(key)) {
            _infoMap.insert(key, jsonObject.value(key).toVariant());
        }
    }
    // The text "2,3" hides parameters 2 and 3. A part that is not a number becomes 0 and matches
    // no parameter, as they start at 1.
    if (jsonObject.contains(kParamRemoveKey)) {
        // Empty parts are kept: they read as parameter 0, which hides nothing.
        const QStringList parts = jsonObject.value(kParamRemoveKey).toString().split(QLatin1Char(','));
        for (const QString &part : parts) {
            _paramRemoveList.append(part.toInt());
        }
    }

    // Defaults are for base entries alone. Put into an override, the category "Advanced" or a
    // false flag would replace what the base file says when the two are merged.
    if (fullObject) {
        if (!_infoMap.contains(kCategoryKey)) {
            _infoMap.insert(kCategoryKey, QStringLiteral("Advanced"));
        }
        if (!_infoMap.contains(kFriendlyNameKey)) {
            _infoMap.insert(kFriendlyNameKey, _infoMap.value(kRawNameKey));
        }
        if (!_infoMap.contains(kDescriptionKey)) {
            _infoMap.insert(kDescriptionKey, QString());
        }
        for (const QString &key : {kStandaloneCoordinateKey, kSpecifiesCoordinateKey, kIsLandCommandKey,
                                   kIsTakeoffCommandKey, kIsLoiterCommandKey, kFriendlyEditKey}) {
            if (!_infoMap.contains(key)) {
                _infoMap.insert(key, false);
            }
        }
        // Reads the map, since _flags is not set until the end. A missing friendlyName was just
        // filled from rawName, so equality covers both a missing name and a repeated one. The
        // friendlyEdit that a parameter object turns on comes later and is not tested here.
        if (_infoBool(kFriendlyEditKey) && friendlyName() == rawName()) {
            return fail(QStringLiteral("Missing friendlyName for friendly edit"));
        }
    }

    // Spares building the text when the category's debug output is off.
    if (MissionCommandsLog().isDebugEnabled()) {
        QString infoText;
        for (auto it = _infoMap.constBegin(); it != _infoMap.constEnd(); ++it) {
            infoText += QStringLiteral("MavCmdInfo %1: %2 ").arg(it.key(), it.value().toString());
        }
        qCDebug(MissionCommandsLog) << infoText;
    }

    for (int param = 1; param <= kParamCount; ++param) {
        const QString key = paramKey(param);
        if (!jsonObject.contains(key)) {
            continue;
        }
        const QJsonObject paramObject = jsonObject.value(key).toObject();
        for (auto it = paramObject.constBegin(); it != paramObject.constEnd(); ++it) {
            if (it.key() != kCommentKey && !paramKeys().contains(it.key())) {
                return fail(QStringLiteral("Unknown param key: %1").arg(it.key()));
            }
        }
        if (!JsonParsing::validateKeyTypes(paramObject, paramKeys(), paramKeyTypes(), internalError)) {
            return fail(internalError);
        }
        // Describing any parameter turns friendly editing on, even if the file sets friendlyEdit
        // to false.
        _infoMap.insert(kFriendlyEditKey, true);
        if (!paramObject.contains(kLabelKey)) {
            return fail(QStringLiteral("param object missing label key: %1").arg(key));
        }

        // Being a child of the entry, the info is freed with it if a check below fails; it enters
        // the map after the last check.
        auto *paramInfo = new MissionCmdParamInfo(this);
        paramInfo->_label = paramObject.value(kLabelKey).toString();
        paramInfo->_units = paramObject.value(kUnitsKey).toString();
        paramInfo->_nanUnchanged = paramObject.value(kNanUnchangedKey).toBool(false);
        paramInfo->_advanced = paramObject.value(kAdvancedKey).toBool(false);
        // The fallback of -1 equals the field's own default. Qt also returns it for a number that
        // is not whole, such as 2.5.
        paramInfo->_decimalPlaces = paramObject.value(kDecimalPlacesKey).toInt(-1);
        paramInfo->_param = param;
        paramInfo->_enumStrings = FactMetaData::splitTranslatedList(paramObject.value(kEnumStringsKey).toString());
        // Leaves the field untouched when the key is missing, so min and max keep the full double
        // range and the user bounds stay NaN, which factMetaData reads as not set.
        const auto readBound = [&paramObject](const QString &boundKey, double &bound) {
            const QJsonValue value = paramObject.value(boundKey);
            if (value.isDouble()) {
                bound = value.toDouble();
            }
        };
        readBound(kMinKey, paramInfo->_min);
        readBound(kMaxKey, paramInfo->_max);
        readBound(kUserMinKey, paramInfo->_userMin);
        readBound(kUserMaxKey, paramInfo->_userMax);

        // Without a default key the value is NaN if nanUnchanged is set and 0 if not. A null
        // default is accepted with nanUnchanged and fails the load without it.
        if (!paramObject.contains(kDefaultKey)) {
            paramInfo->_defaultValue = paramInfo->_nanUnchanged ? std::numeric_limits<double>::quiet_NaN() : 0.0;
        } else if (paramInfo->_nanUnchanged) {
            paramInfo->_defaultValue = JsonParsing::doubleOrNaN(paramObject.value(kDefaultKey));
        } else if (paramObject.value(kDefaultKey).isNull()) {
            // This one message goes out as it is, without the raw-name prefix.
            errorString = QStringLiteral("Param %1 default value was null/NaN but NaN is not allowed").arg(param);
            return false;
        } else {
            paramInfo->_defaultValue = paramObject.value(kDefaultKey).toDouble();
        }

        const QString enumValuesText = paramObject.value(kEnumValuesKey).toString();
        // Split by the same function as the strings, so both lists follow the same rules. One part
        // that is not a number rejects the whole entry.
        for (const QString &valueText : FactMetaData::splitTranslatedList(enumValuesText)) {
            bool ok = false;
            const double value = valueText.toDouble(&ok);
            if (!ok) {
                return fail(QStringLiteral("Bad enumValue: %1").arg(valueText));
            }
            paramInfo->_enumValues.append(value);
        }
        // The two lists are handed together to the metadata's setEnumInfo, so each choice needs
        // its value; two strings with three values are refused.
        if (paramInfo->_enumStrings.count() != paramInfo->_enumValues.count()) {
            return fail(QStringLiteral("Enum strings/values count mismatch - label: '%1' strings: '%2'[%3] values: '%4'[%5]")
                            .arg(paramInfo->_label, paramObject.value(kEnumStringsKey).toString(),
                                 QString::number(paramInfo->_enumStrings.count()), enumValuesText,
                                 QString::number(paramInfo->_enumValues.count())));
        }

        qCDebug(MissionCommandsLog) << "Param" << paramInfo->_label << paramInfo->_defaultValue
                                    << paramInfo->_decimalPlaces << paramInfo->_param << paramInfo->_units
                                    << paramInfo->_enumStrings << paramInfo->_enumValues << paramInfo->_nanUnchanged
                                    << paramInfo->_advanced << paramInfo->_min << paramInfo->_max
                                    << paramInfo->_userMin << paramInfo->_userMax;

        // The loop meets each number once, so an older info exists here just when the same object
        // is loaded a second time; otherwise this deletes null, which does nothing.
        delete _paramInfoMap.value(param, nullptr);
        _paramInfoMap.insert(param, paramInfo);
    }

    // Has to come after the loop, because parameter objects may have changed friendlyEdit in the
    // map.
    _readFlags();
    return true;
}
