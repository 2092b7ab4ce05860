/*
 * Finds the metadata for a parameter name, creating it on first demand and caching it in
 * _metaDataByName. setJson fills that cache and a list of name patterns from the component's file;
 * once it has accepted a file, the firmware plug-in is no longer asked about new names. Until then
 * a lookup for component 1 uses the plug-in's metadata, loading it on the calling thread unless
 * preloadMetaData has started that earlier. A name that no source covers gets a plain default
 * entry.
 */
#include "CompInfoParam.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/ParameterMetaData.h"
#include "Utilities/Parsing/JsonParsing.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(CompInfoParamLog, "ComponentInformation.CompInfoParam")

namespace {

// Stands for a number in names and descriptions: RC{n}_MIN covers RC1_MIN, RC2_MIN and so on.
const QString kIndexMarker = QStringLiteral("{n}");

// PX4 writes its parameter metadata as version 1; the published schema of the same layout asks
// for version 3. Both are read, and what lies between; a later version may change the layout.
constexpr int kOldestVersion = 1;
constexpr int kNewestVersion = 3;

} // namespace

CompInfoParam::CompInfoParam(quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : CompInfo(1, compId_, vehicle_, parent)
{
}

void CompInfoParam::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (!_readJson(metadataJsonFileName, QStringLiteral(":/json/component_metadata/parameter.schema.json"), document,
                   CompInfoParamLog(), true)) {
        return;
    }
    const QJsonObject root = document.object();
    QString errorString;
    if (!JsonParsing::validateKeys(root, {{"version", QJsonValue::Double, true}, {"parameters", QJsonValue::Array, true}},
                                   errorString)) {
        qCWarning(CompInfoParamLog) << "Metadata json validation failed: compid:" << compId << errorString;
        return;
    }
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < kOldestVersion || version > kNewestVersion) {
        qCWarning(CompInfoParamLog) << "Metadata json unsupported version" << version;
        return;
    }
    // Set as soon as the version is accepted, before any entry is read, so even a file with an
    // empty list takes precedence over the firmware's metadata.
    _hasJsonMetaData = true;

    for (const QJsonValue &value : root.value(QStringLiteral("parameters")).toArray()) {
        if (!value.isObject()) {
            qCWarning(CompInfoParamLog) << "Metadata json read failed: compid:" << compId
                                        << "parameters array contains non-object";
            // Entries read before the non-object stay in use; those after it are not read.
            break;
        }
        FactMetaData *metaData = FactMetaData::createFromJsonObject(value.toObject(), {}, this);
        if (!metaData) {
            continue;
        }
        const QString name = metaData->name();
        if (name.contains(kIndexMarker)) {
            // The marker is escaped in the same way as the name, or it would not be found in the
            // escaped text. RC{n}_MIN becomes ^RC(\d+)_MIN$, which matches RC12_MIN and captures
            // 12, but does not match RC_MIN.
            QString pattern = QRegularExpression::escape(name);
            pattern.replace(QRegularExpression::escape(kIndexMarker), QStringLiteral("(\\d+)"));
            _indexedNameTemplates.append({QRegularExpression(QStringLiteral("^%1$").arg(pattern)), metaData});
        } else {
            _metaDataByName[name] = metaData;
        }
    }
}

void CompInfoParam::_loadFirmwareMetaData()
{
    FirmwarePlugin *plugin = vehicle ? vehicle->firmwarePlugin() : nullptr;
    if (!plugin) {
        return;
    }
    _firmwareMetaData = plugin->loadParameterMetaData(vehicle);
    if (_firmwareMetaData) {
        // The QPointer member does not own the object; this parent does, and deletes it along with
        // itself.
        _firmwareMetaData->setParent(this);
    }
}

void CompInfoParam::preloadMetaData(QObject *context, std::function<void()> ready)
{
    FirmwarePlugin *plugin = vehicle ? vehicle->firmwarePlugin() : nullptr;
    // In these cases lookups do not need the plug-in's files, so there is nothing to wait for.
    if (_hasJsonMetaData || compId != 1 || !plugin) {
        ready();
        return;
    }
    if (_firmwareMetaData) {
        // Loaded, or still in the worker's hands: `ready` runs when it is in.
        _firmwareMetaData->loadParameterFactMetaDataFileInBackground(QString(), context, std::move(ready));
        return;
    }
    // Stored at once, though the worker may still be reading, so that a second preload joins this
    // one and metaDataForParameter does not start a load of its own.
    _firmwareMetaData = plugin->loadParameterMetaDataInBackground(vehicle, context, std::move(ready));
    if (_firmwareMetaData) {
        _firmwareMetaData->setParent(this);
    }
}

FactMetaData *CompInfoParam::metaDataForParameter(const QString &name, FactMetaData::ValueType_t valueType)
{
    // Covers the names listed in the file and those resolved by earlier lookups. For these
    // valueType is not looked at; it counts only when an entry is first made.
    if (FactMetaData *known = _metaDataByName.value(name)) {
        return known;
    }

    if (!_hasJsonMetaData) {
        if (!_firmwareMetaData && compId == 1) {
            _loadFirmwareMetaData();
        }
        if (_firmwareMetaData) {
            FactMetaData *metaData = _firmwareMetaData->getMetaDataForFact(name, valueType);
            _metaDataByName[name] = metaData;
            return metaData;
        }
    } else {
        // Templates are tried in the order of the file, and the first match wins.
        for (const auto &[expression, templateMetaData] : std::as_const(_indexedNameTemplates)) {
            const QRegularExpressionMatch match = expression.match(name);
            if (!match.hasMatch()) {
                continue;
            }
            const QString index = match.captured(1);
            // Each real name gets its own copy, since the template must stay unchanged for other
            // indexes. For RC12_MIN, "Minimum of channel {n}" turns into "Minimum of channel 12".
            auto *metaData = new FactMetaData(*templateMetaData, this);
            metaData->setName(name);
            metaData->setShortDescription(QString(metaData->shortDescription()).replace(kIndexMarker, index));
            metaData->setLongDescription(QString(metaData->longDescription()).replace(kIndexMarker, index));
            _metaDataByName[name] = metaData;
            return metaData;
        }
    }

    auto *metaData = new FactMetaData(valueType, name, this);
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    // BAT1_CAPACITY goes to group BAT1. Without an underscore the index is -1, with a leading one
    // it is 0; neither leaves a usable prefix, so the group is not set.
    if (underscore > 0) {
        metaData->setGroup(name.left(underscore));
    }
    if (compId != 1) {
        metaData->setCategory(tr("Component %1").arg(compId));
    }
    _metaDataByName[name] = metaData;
    return metaData;
}
