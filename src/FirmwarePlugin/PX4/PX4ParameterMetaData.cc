/*
 * Indexes the parameter objects of a PX4 JSON file by name and turns an entry into a FactMetaData
 * when the base class first asks for that name. The indexing is a static step that a worker can
 * run; its result returns inside a std::any and is moved into _rawEntries, which later lookups
 * read.
 */
#include "PX4ParameterMetaData.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QJsonArray>

OBK_LOGGING_CATEGORY(PX4ParameterMetaDataLog, "FirmwarePlugin.PX4ParameterMetaData")

PX4ParameterMetaData::PX4ParameterMetaData(QObject *parent)
    : ParameterMetaData(parent)
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

PX4ParameterMetaData::~PX4ParameterMetaData()
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

ParameterMetaData::Preparer PX4ParameterMetaData::_preparer() const
{
    // The std::any must hold exactly RawEntries, because _takePrepared casts to that type and
    // std::any_cast throws on any other.
    return [](const QJsonObject &json) { return std::any(_rawEntriesFromJson(json)); };
}

void PX4ParameterMetaData::_takePrepared(std::any prepared)
{
    _rawEntries = std::any_cast<RawEntries>(std::move(prepared));
}

void PX4ParameterMetaData::parseParameterJson(const QJsonObject &json)
{
    _rawEntries = _rawEntriesFromJson(json);
}

PX4ParameterMetaData::RawEntries PX4ParameterMetaData::_rawEntriesFromJson(const QJsonObject &json)
{
    RawEntries entries;
    const int version = json.value(QStringLiteral("version")).toInt(0);
    // A missing or non-numeric version reads as 0 and is refused. The empty table still counts as
    // a completed load in the base class, so lookups then fall back to default metadata.
    if (version <= 0) {
        qCWarning(PX4ParameterMetaDataLog) << "Parameter JSON version too old:" << version;
        return entries;
    }
    const QJsonArray parameters = json.value(QStringLiteral("parameters")).toArray();
    for (const QJsonValue &value : parameters) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject object = value.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) {
            continue;
        }
        if (entries.contains(name)) {
            qCWarning(PX4ParameterMetaDataLog) << "Duplicate parameter:" << name;
        }
        entries.insert(name, object);
    }
    return entries;
}

FactMetaData *PX4ParameterMetaData::_createKnownMetaData(const QString &name, FactMetaData::ValueType_t type)
{
    Q_UNUSED(type)
    const auto rawIt = _rawEntries.constFind(name);
    if (rawIt == _rawEntries.constEnd()) {
        // Null makes getMetaDataForFact build default metadata of the requested type instead.
        return nullptr;
    }
    FactMetaData *const metaData = FactMetaData::createFromJsonObject(*rawIt, {}, this);
    if (metaData->name().isEmpty()) {
        qCWarning(PX4ParameterMetaDataLog) << "Skipping invalid parameter metadata:" << name;
        // The object is already a child of this one, so without the delete it would stay until
        // this object is destroyed.
        delete metaData;
        return nullptr;
    }
    return metaData;
}

// Runs on metadata from the file and on defaults alike, before getMetaDataForFact stores it.
void PX4ParameterMetaData::_adjustMetaData(const QString &name, FactMetaData *metaData)
{
    Q_UNUSED(name)
    if (metaData->category().isEmpty() || metaData->category() == QLatin1String("Other")) {
        metaData->setCategory(QStringLiteral("Standard"));
    }
    if (metaData->volatileValue()) {
        metaData->setReadOnly(true);
    }
    metaData->setShortDescription(metaData->shortDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    metaData->setLongDescription(metaData->longDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
}
