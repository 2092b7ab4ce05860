// The component metadata files a vehicle offers: the general file that points to the others,
// parameter metadata and actuator metadata. The first byte picks the file's type.

#include "FuzzSupport.h"

#include "Vehicle/ComponentInformation/CompInfoActuators.h"
#include "Vehicle/ComponentInformation/CompInfoGeneral.h"
#include "Vehicle/ComponentInformation/CompInfoParam.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

enum Kind : uint8_t { GeneralFile, ParameterFile, ActuatorFile, KindCount };

// Whether a JSON number is a whole number of the C type with these bounds.
bool holds(const QJsonValue &value, double lowest, double highest)
{
    const double number = std::round(value.toDouble());
    return value.isDouble() && number >= lowest && number <= highest;
}

// The file's elements by a key's value, for checks that only hold where a value stands once.
template <typename Key>
std::map<Key, std::vector<QJsonObject>> byKey(const QJsonArray &array, const std::function<Key(const QJsonObject &)> &key)
{
    std::map<Key, std::vector<QJsonObject>> out;
    for (const QJsonValue &value : array) {
        out[key(value.toObject())].push_back(value.toObject());
    }
    return out;
}

// A CRC that is no whole number in 0..4294967295 is no CRC: it never counts as given.
void checkCrcs(const CompInfoGeneral &general, const QJsonArray &types)
{
    const auto entries = byKey<double>(types, [](const QJsonObject &object) { return object.value("type").toDouble(); });
    for (const auto &[type, objects] : entries) {
        const auto found = general._typeEntries.find(int(type >= 0 && type < 1e9 ? type : -1));
        if (objects.size() != 1 || found == general._typeEntries.end()) {
            continue;
        }
        const QJsonObject &object = objects.front();
        const QJsonValue crc = object.value("fileCrc");
        const QJsonValue fallback = object.value("fileCrcFallback");
        const bool crcValid = crc.isDouble() && std::floor(crc.toDouble()) == crc.toDouble() && holds(crc, 0, 4294967295.0);
        const bool fallbackValid =
            fallback.isDouble() && std::floor(fallback.toDouble()) == fallback.toDouble() && holds(fallback, 0, 4294967295.0);
        if ((found->second.fileCrcValid && !crcValid) || (found->second.fileCrcFallbackValid && !fallbackValid)) {
            OBKFuzz::fail("a CRC outside 32 bits was taken");
        }
    }
}

// A limit or default that a 32-bit integer parameter's type cannot hold is refused: the field
// keeps what it had.
void checkLimits(CompInfoParam &parameters, const QJsonArray &facts)
{
    const auto byName = byKey<QString>(facts, [](const QJsonObject &object) { return object.value("name").toString(); });
    for (const auto &[name, objects] : byName) {
        if (objects.size() != 1 || name.contains(QStringLiteral("{n}"))) {
            continue;
        }
        const QJsonObject &object = objects.front();
        bool unknown = false;
        const FactMetaData::ValueType_t type = FactMetaData::stringToType(object.value("type").toString(), unknown);
        const bool isUnsigned = type == FactMetaData::valueTypeUint8 || type == FactMetaData::valueTypeUint16
                                || type == FactMetaData::valueTypeUint32;
        const bool isSigned = type == FactMetaData::valueTypeInt8 || type == FactMetaData::valueTypeInt16
                              || type == FactMetaData::valueTypeInt32;
        if (unknown || (!isUnsigned && !isSigned)) {
            continue;
        }
        const double lowest = isUnsigned ? 0 : -2147483648.0;
        const double highest = isUnsigned ? 4294967295.0 : 2147483647.0;
        FactMetaData *metaData = parameters.metaDataForParameter(name, type);
        // An element refused whole (an unknown key, say) leaves a stand-in of another type.
        if (metaData->name() != name || metaData->type() != type) {
            continue;
        }
        const auto outside = [&](const char *key) {
            const QJsonValue value = object.value(QLatin1String(key));
            return value.isDouble() && !holds(value, lowest, highest);
        };
        if ((outside("min") && metaData->rawMin() != FactMetaData::minForType(type))
            || (outside("max") && metaData->rawMax() != FactMetaData::maxForType(type))
            || (outside("default") && metaData->defaultValueAvailable())) {
            OBKFuzz::fail("a number outside its type was taken");
        }
    }
}

QByteArray ofKind(Kind kind, const QByteArray &json)
{
    return QByteArray(1, char(kind)) + json;
}

} // namespace

std::vector<QByteArray> OBKFuzz::seeds()
{
    std::vector<QByteArray> out = {
        ofKind(GeneralFile, R"({"version": 1, "metadataTypes": [
            {"type": 1, "uri": "mftp://[;comp=1]/param.json.xz", "fileCrc": 4294967295},
            {"type": 4, "uri": "https://example.com/events.json", "fileCrc": 12,
             "uriFallback": "https://example.com/fallback.json", "fileCrcFallback": 4294967301,
             "translationUri": "https://example.com/summary.json"},
            {"type": 5, "uri": "mftp://[;comp=1]/actuators.json", "fileCrc": 7}]})"),
        ofKind(ParameterFile, R"({"version": 1, "parameters": [
            {"name": "FOO{n}_BAR", "type": "Int32", "shortDesc": "Foo {n}", "longDesc": "Index {n}", "min": -5,
             "max": 2147483647, "default": 3, "units": "m", "decimalPlaces": 2, "increment": 0.5,
             "values": [{"value": 1, "description": "one"}, {"value": 2, "description": "two"}]},
            {"name": "MASK", "type": "Uint16", "shortDesc": "Mask", "bitmask": [{"index": 0, "description": "a"},
             {"index": 15, "description": "p"}]},
            {"name": "EXACT", "type": "Float", "shortDesc": "Exact", "rebootRequired": true}]})"),
    };
    // Numbers past what their type holds: a bitmask index cast to int unchecked (undefined), and
    // values Qt's conversion wrapped or zeroed. Version 3, which the schema asks for, is read too.
    out.push_back(ofKind(ParameterFile, R"({"version": 3, "parameters": [
            {"name": "HOSTILE_U32", "type": "Uint32", "min": -5, "max": 1e20},
            {"name": "HOSTILE_I32", "type": "Int32", "default": 3e9},
            {"name": "HOSTILE_U8", "type": "Uint8", "min": -1},
            {"name": "HOSTILE_I8", "type": "Int8", "values": [{"value": 1e20, "description": "far"}]},
            {"name": "HOSTILE_MASK", "type": "Uint32", "bitmask": [{"index": 4294967296, "description": "a"},
                                                                   {"index": 1e20, "description": "b"}]}]})"));
    // An element refused for an unknown key, beside a limit its type cannot hold.
    out.push_back(ofKind(ParameterFile, R"({"version": 1, "parameters": [
            {"nam": "REFUSED", "type": "Int32", "max": 4294967294}]})"));
    // CRCs outside 0..4294967295, which were kept as their low 32 bits and marked valid.
    out.push_back(ofKind(GeneralFile, R"({"version": 1, "metadataTypes": [
            {"type": 1, "uri": "mftp://[;comp=1]/param.json", "fileCrc": -5},
            {"type": 4, "uri": "https://example.com/events.json", "fileCrc": 1e300,
             "uriFallback": "https://example.com/fallback.json", "fileCrcFallback": -1}]})"));
    const QByteArray parameters = autopilotDataFile(QStringLiteral("px4/PX4ParameterFactMetaData.json"));
    // The whole shipped file is large: its first parameters, closed again, keep each run short.
    const qsizetype cut = parameters.indexOf("\n    },", 6000);
    if (cut > 0) {
        out.push_back(ofKind(ParameterFile, parameters.left(cut + 6) + "]}"));
    }
    const QByteArray actuators = autopilotDataFile(QStringLiteral("px4/actuators.sitl-2023.json"));
    if (!actuators.isEmpty()) {
        out.push_back(ofKind(ActuatorFile, actuators));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const QString path = OBKFuzz::tempPath(QStringLiteral("metadata.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            OBKFuzz::fail("cannot write the input file");
        }
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    // The file as a document of its own, for the checks.
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))).object();
    switch (data[0] % KindCount) {
    case GeneralFile: {
        CompInfoGeneral general(1, nullptr);
        general.setJson(path);
        checkCrcs(general, json.value(QStringLiteral("metadataTypes")).toArray());
        for (const auto &[type, entry] : general._typeEntries) {
            if (type < 0) {
                OBKFuzz::fail("a metadata type below zero was kept");
            }
        }
        break;
    }
    case ParameterFile: {
        CompInfoParam parameters(1, nullptr);
        parameters.setJson(path);
        for (const char *name : {"FOO3_BAR", "FOO_BAR", "MASK", "EXACT", "BAT1_CAPACITY", "UNKNOWN"}) {
            (void) parameters.metaDataForParameter(QString::fromLatin1(name), FactMetaData::valueTypeInt32);
        }
        checkLimits(parameters, json.value(QStringLiteral("parameters")).toArray());
        break;
    }
    default: {
        CompInfoActuators actuators(1, nullptr);
        actuators.setJson(path);
        break;
    }
    }
    return 0;
}
