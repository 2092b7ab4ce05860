// The component metadata files a vehicle offers: the general file that points to the others,
// parameter metadata and actuator metadata. The first byte picks the file's type.

#include "FuzzSupport.h"

#include "Vehicle/ComponentInformation/CompInfoActuators.h"
#include "Vehicle/ComponentInformation/CompInfoGeneral.h"
#include "Vehicle/ComponentInformation/CompInfoParam.h"

#include <QtCore/QFile>

namespace {

enum Kind : uint8_t { GeneralFile, ParameterFile, ActuatorFile, KindCount };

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
    switch (data[0] % KindCount) {
    case GeneralFile: {
        CompInfoGeneral general(1, nullptr);
        general.setJson(path);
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
