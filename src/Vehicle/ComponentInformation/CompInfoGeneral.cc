/*
 * Reads a component's general file and fills _typeEntries, the map from a type number to addresses
 * and checksums. Type numbers and checksums are checked as doubles before they are converted. A
 * bad entry is skipped on its own while the others are kept; trouble with the whole document, such
 * as an unreadable file or another version, leaves the map as it was.
 */
#include "CompInfoGeneral.h"

#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>
#include <limits>
#include <optional>

OBK_LOGGING_CATEGORY(CompInfoGeneralLog, "ComponentInformation.CompInfoGeneral")

namespace {

// Neither marker can be mistaken for a type from the file: a negative number there, even -1, comes
// back as kTypeOutOfRange.
constexpr int kNoType = -1;
constexpr int kTypeOutOfRange = -2;

// A whole number, kNoType when it is none, kTypeOutOfRange when it is one that fits no type
// (converting it would be undefined).
int wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return kNoType;
    }
    const double number = value.toDouble();
    if (std::floor(number) != number) {
        return kNoType;
    }
    // The range is tested before the conversion: 2147483647 still fits, 2147483648 gives
    // kTypeOutOfRange.
    return number >= 0 && number <= double(std::numeric_limits<int>::max()) ? int(number) : kTypeOutOfRange;
}

// A CRC32 is a whole number in 0..4294967295. Anything else (-5, 1e300) would be cut to some
// other 32 bits and could match a file it does not describe, so it counts as no CRC.
std::optional<quint32> crc32Value(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // 4294967295 passes, 4294967296 and 12.5 do not. A double holds every whole number in this
    // range exactly, so the conversion loses nothing.
    if (std::floor(number) != number || number < 0 || number > double(std::numeric_limits<quint32>::max())) {
        return std::nullopt;
    }
    return quint32(number);
}

// For log lines: 17 significant digits print 4294967296 in full, where the default of six would
// give 4.29497e+09. A value that is no number appears as the name of its type.
QString shown(const QJsonValue &value)
{
    return value.isDouble() ? QString::number(value.toDouble(), 'g', 17) : JsonParsing::jsonValueTypeName(value.type());
}

} // namespace

CompInfoGeneral::CompInfoGeneral(quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : CompInfo(0, compId_, vehicle_, parent)
{
}

void CompInfoGeneral::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (!_readJson(metadataJsonFileName, QStringLiteral(":/json/component_metadata/general.schema.json"), document,
                   CompInfoGeneralLog())) {
        return;
    }
    const QJsonObject root = document.object();
    QString errorString;
    if (!JsonParsing::validateKeys(root, {{"version", QJsonValue::Double, true}, {"metadataTypes", QJsonValue::Array, true}},
                                   errorString)) {
        qCWarning(CompInfoGeneralLog) << "Metadata json validation failed: compid:" << compId << errorString;
        return;
    }
    // toInt falls back to 0 for a number with a fraction, so 1.5 is refused like any other version
    // that is not 1.
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version != 1) {
        qCWarning(CompInfoGeneralLog) << "Metadata json unsupported version" << version;
        return;
    }

    const QJsonArray types = root.value(QStringLiteral("metadataTypes")).toArray();
    for (qsizetype index = 0; index < types.size(); ++index) {
        // An element that is no object becomes an empty one here, so it has no type and is skipped
        // without a warning.
        const QJsonObject object = types.at(index).toObject();
        const int entryType = wholeNumber(object.value(QStringLiteral("type")));
        if (entryType == kNoType) {
            continue;
        }
        if (entryType == kTypeOutOfRange) {
            qCWarning(CompInfoGeneralLog).noquote()
                << QStringLiteral("Metadata type out of range, refused: compid: %1 file: %2 key: metadataTypes[%3].type value: %4")
                       .arg(compId)
                       .arg(metadataJsonFileName)
                       .arg(index)
                       .arg(object.value(QStringLiteral("type")).toDouble());
            continue;
        }
        // Sets both outputs or neither. A key that is not there is normal and stays silent; one
        // with an unusable value is logged.
        const auto crc = [&](const QString &key, bool &valid, quint32 &crcOut) {
            if (!object.contains(key)) {
                return;
            }
            const std::optional<quint32> value = crc32Value(object.value(key));
            if (!value) {
                qCWarning(CompInfoGeneralLog).noquote()
                    << QStringLiteral("Metadata CRC out of range, taken as absent: compid: %1 file: %2 key: metadataTypes[%3].%4 value: %5")
                           .arg(compId)
                           .arg(metadataJsonFileName)
                           .arg(index)
                           .arg(key, shown(object.value(key)));
                return;
            }
            valid = true;
            crcOut = *value;
        };
        TypeEntry entry;
        entry.uri = object.value(QStringLiteral("uri")).toString();
        crc(QStringLiteral("fileCrc"), entry.fileCrcValid, entry.fileCrc);
        entry.uriFallback = object.value(QStringLiteral("uriFallback")).toString();
        crc(QStringLiteral("fileCrcFallback"), entry.fileCrcFallbackValid, entry.fileCrcFallback);
        entry.translationUri = object.value(QStringLiteral("translationUri")).toString();
        entry.translationUriFallback = object.value(QStringLiteral("translationUriFallback")).toString();
        // Only the main address and its checksum are required. An entry with a bad fallback
        // checksum is kept, with fileCrcFallbackValid left false.
        if (entry.uri.isEmpty() || !entry.fileCrcValid) {
            qCDebug(CompInfoGeneralLog) << "Metadata missing fields: type:uri:crcValid" << entryType << entry.uri
                                        << entry.fileCrcValid;
            continue;
        }
        // If a type is listed twice, the later usable entry replaces the earlier one.
        _typeEntries[entryType] = entry;
        qCDebug(CompInfoGeneralLog) << "Metadata type : uri : crc" << entryType << entry.uri << entry.fileCrc;
    }
}
