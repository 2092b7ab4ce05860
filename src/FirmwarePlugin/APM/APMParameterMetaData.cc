/*
 * Turns ArduPilot's parameter JSON into FactMetaData in two stages. `_rawEntriesFromJson` first
 * flattens the JSON groups into one hash keyed by parameter name; its result arrives either
 * through `_preparer` and `_takePrepared`, or directly through `parseParameterJson`. Later
 * `_createKnownMetaData` converts a single entry of that hash on request, so nothing can be looked
 * up before one of those two paths has filled it. `_createDefaultMetaData` makes do with the name
 * alone, and `_adjustMetaData` sets the precision of controller gains.
 */
#include "APMParameterMetaData.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>

#include <algorithm>

OBK_LOGGING_CATEGORY(APMParameterMetaDataLog, "FirmwarePlugin.APMParameterMetaData")
OBK_LOGGING_CATEGORY(APMParameterMetaDataVerboseLog, "FirmwarePlugin.APMParameterMetaData:verbose")

namespace {

// Accepts a JSON boolean or the string "true" in any letter case. Any other kind of value, the
// number 1 included, gives false, because toString() yields an empty string for it.
bool isTrue(const QJsonValue &value)
{
    if (value.isBool()) {
        return value.toBool();
    }
    return value.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

APMParameterMetaData::APMParameterMetaData(QObject *parent)
    : ParameterMetaData(parent)
{
    qCDebug(APMParameterMetaDataLog) << this;
}

APMParameterMetaData::~APMParameterMetaData()
{
    qCDebug(APMParameterMetaDataLog) << this;
}

QString APMParameterMetaData::_groupFromParameterName(const QString &name)
{
    static const QRegularExpression trailingDigits(QStringLiteral("[0-9]*$"));
    // section() returns the whole name when it holds no "_", so "BATT2" and "BATT2_CAPACITY" both
    // end up in "BATT".
    QString group = name.section(QLatin1Char('_'), 0, 0);
    return group.remove(trailingDigits);
}

QList<ParameterMetaData::ValueDescPair> APMParameterMetaData::_sortedNumericPairs(const QJsonObject &object,
                                                                                   const QString &name)
{
    // The number serves only for sorting. The pair keeps the key's text exactly as the file has
    // it.
    struct NumberedPair
    {
        double number;
        ValueDescPair pair;
    };
    // QJsonObject iterates its keys in string order, which puts "10" before "2", so the pairs are
    // collected with their numeric value and sorted by that.
    QList<NumberedPair> numbered;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        bool isNumber = false;
        const double number = it.key().toDouble(&isNumber);
        if (!isNumber) {
            qCWarning(APMParameterMetaDataLog) << "Non-numeric key:" << it.key() << "for" << name;
            continue;
        }
        numbered.append({number, {it.key(), it.value().toString()}});
    }
    // Keys of equal value, such as "1" and "1.0", both stay, in the order in which the object
    // listed them.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const NumberedPair &a, const NumberedPair &b) { return a.number < b.number; });

    QList<ValueDescPair> pairs;
    pairs.reserve(numbered.size());
    for (const NumberedPair &entry : std::as_const(numbered)) {
        pairs.append(entry.pair);
    }
    return pairs;
}

ParameterMetaData::Preparer APMParameterMetaData::_preparer() const
{
    // The lambda captures nothing, not even `this`, so it can run on another thread without
    // touching this object's `_rawEntries`.
    return [](const QJsonObject &json) { return std::any(_rawEntriesFromJson(json)); };
}

void APMParameterMetaData::_takePrepared(std::any prepared)
{
    // `prepared` must hold exactly a RawEntries, as the function from `_preparer` delivers; with
    // any other content any_cast throws. The new hash replaces the old entries as a whole.
    _rawEntries = std::any_cast<RawEntries>(std::move(prepared));
}

void APMParameterMetaData::parseParameterJson(const QJsonObject &json)
{
    _rawEntries = _rawEntriesFromJson(json);
}

APMParameterMetaData::RawEntries APMParameterMetaData::_rawEntriesFromJson(const QJsonObject &json)
{
    RawEntries entries;
    for (auto groupIt = json.constBegin(); groupIt != json.constEnd(); ++groupIt) {
        // Members that are not objects, at this level or inside a group, describe no parameter and
        // are skipped without a warning.
        if (!groupIt.value().isObject()) {
            continue;
        }
        const QJsonObject group = groupIt.value().toObject();
        for (auto paramIt = group.constBegin(); paramIt != group.constEnd(); ++paramIt) {
            if (!paramIt.value().isObject()) {
                continue;
            }
            const QString name = paramIt.key();
            // A repeated name is only reported: the insert below still replaces the earlier entry,
            // so the group visited last wins.
            if (entries.contains(name)) {
                qCWarning(APMParameterMetaDataLog) << "Duplicate parameter found:" << name;
            }
            entries.insert(name, {name, _groupFromParameterName(name), paramIt.value().toObject()});
        }
    }

    // A group of one parameter is no group: it goes to "Misc".
    QHash<QString, int> groupSizes;
    // Sizes are counted over the finished hash, by the group taken from the parameter name and not
    // by the JSON group key. SERVO1_MIN and SERVO2_MIN together give "SERVO" a size of 2 and keep
    // it, while a lone FORMAT_VERSION has size 1 and moves to "Misc".
    for (const APMRawParameterEntry &entry : std::as_const(entries)) {
        ++groupSizes[entry.group];
    }
    for (APMRawParameterEntry &entry : entries) {
        if (groupSizes.value(entry.group) == 1) {
            entry.group = QStringLiteral("Misc");
        }
    }
    return entries;
}

// Returns null for a name the file does not describe. Properties absent from the JSON are not set
// at all, so the FactMetaData keeps its own defaults for them.
FactMetaData *APMParameterMetaData::_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    const auto rawIt = _rawEntries.constFind(name);
    if (rawIt == _rawEntries.constEnd()) {
        return nullptr;
    }
    const QJsonObject &object = rawIt->object;

    auto *const metaData = new FactMetaData(type, this);
    metaData->setName(name);
    metaData->setGroup(rawIt->group);

    const QString displayName = object.value(QStringLiteral("DisplayName")).toString();
    if (!displayName.isEmpty()) {
        metaData->setShortDescription(displayName);
    }
    const QString description = object.value(QStringLiteral("Description")).toString();
    if (!description.isEmpty()) {
        metaData->setLongDescription(description);
    }
    const QString units = object.value(QStringLiteral("Units")).toString();
    if (!units.isEmpty()) {
        metaData->setRawUnits(units);
    }
    const QString user = object.value(QStringLiteral("User")).toString();
    if (!user.isEmpty()) {
        metaData->setCategory(user);
    }
    if (object.contains(QStringLiteral("ReadOnly"))) {
        metaData->setReadOnly(isTrue(object.value(QStringLiteral("ReadOnly"))));
    }
    if (object.contains(QStringLiteral("RebootRequired"))) {
        metaData->setVehicleRebootRequired(isTrue(object.value(QStringLiteral("RebootRequired"))));
    }

    // The increment is expected as a string: a JSON number would read as empty here and be
    // ignored. Text that is not a number leaves the increment unset.
    const QString increment = object.value(QStringLiteral("Increment")).toString();
    if (!increment.isEmpty()) {
        bool isNumber = false;
        const double value = increment.toDouble(&isNumber);
        if (isNumber) {
            metaData->setRawIncrement(value);
        }
    }

    // A missing "Range" reads as an empty object and sets nothing. Each bound stands on its own,
    // so a range with only "low" is valid, and each one given becomes both the hard limit and the
    // user limit.
    const QJsonObject range = object.value(QStringLiteral("Range")).toObject();
    const QString low = range.value(QStringLiteral("low")).toString();
    if (!low.isEmpty()) {
        (void)setRawConvertedValue(metaData, low, &FactMetaData::setRawMin);
        (void)setRawConvertedValue(metaData, low, &FactMetaData::setRawUserMin);
    }
    const QString high = range.value(QStringLiteral("high")).toString();
    if (!high.isEmpty()) {
        (void)setRawConvertedValue(metaData, high, &FactMetaData::setRawMax);
        (void)setRawConvertedValue(metaData, high, &FactMetaData::setRawUserMax);
    }

    const QJsonObject values = object.value(QStringLiteral("Values")).toObject();
    if (!values.isEmpty()) {
        QList<ValueDescPair> pairs = _sortedNumericPairs(values, name);
        if (type == FactMetaData::valueTypeInt8) {
            // The files write Int8 codes as their unsigned byte.
            for (ValueDescPair &pair : pairs) {
                // 127 stays, 128 becomes "-128" and 255 becomes "-1"; keys that are no integer
                // stay as they are. The list is not sorted again, so the negative codes follow the
                // positive ones.
                bool isInt = false;
                const int code = pair.value.toInt(&isInt, 10);
                if (isInt && code >= 128 && code <= 255) {
                    pair.value = QString::number(code - 256);
                }
            }
        }
        setEnumFromPairs(metaData, pairs);
    }

    // Bitmask keys get the same filtering and ordering as "Values", but not the Int8 conversion.
    const QJsonObject bitmask = object.value(QStringLiteral("Bitmask")).toObject();
    if (!bitmask.isEmpty()) {
        setBitmaskFromPairs(metaData, _sortedNumericPairs(bitmask, name));
    }
    return metaData;
}

FactMetaData *APMParameterMetaData::_createDefaultMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    auto *const metaData = new FactMetaData(type, this);
    metaData->setCategory(QStringLiteral("Advanced"));
    // The group comes straight from the name. "Misc" is not applied here, since group sizes are
    // counted only over the entries of the file.
    metaData->setGroup(_groupFromParameterName(name));
    return metaData;
}

void APMParameterMetaData::_adjustMetaData(const QString &name, FactMetaData *metaData)
{
    const bool pidTerm = name.endsWith(QLatin1String("_P")) || name.endsWith(QLatin1String("_I")) ||
                         name.endsWith(QLatin1String("_D"));
    // Restricted to floating-point types, as decimals mean nothing for an integer whose name
    // happens to end the same way. Six places show a small gain such as 0.000125 in full.
    if (pidTerm && (metaData->type() == FactMetaData::valueTypeFloat ||
                    metaData->type() == FactMetaData::valueTypeDouble)) {
        metaData->setDecimalPlaces(6);
    }
}
