#include "CompInfoGeneral.h"

#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

OBK_LOGGING_CATEGORY(CompInfoGeneralLog, "ComponentInformation.CompInfoGeneral")

namespace {

// A whole number, or -1.
int wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return -1;
    }
    const double number = value.toDouble();
    return std::floor(number) == number ? int(number) : -1;
}

quint32 low32(const QJsonValue &value)
{
    return quint32(quint64(value.toInteger()) & 0xFFFFFFFFu);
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
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version != 1) {
        qCWarning(CompInfoGeneralLog) << "Metadata json unsupported version" << version;
        return;
    }

    for (const QJsonValue &value : root.value(QStringLiteral("metadataTypes")).toArray()) {
        const QJsonObject object = value.toObject();
        const int entryType = wholeNumber(object.value(QStringLiteral("type")));
        if (entryType == -1) {
            continue;
        }
        TypeEntry entry;
        entry.uri = object.value(QStringLiteral("uri")).toString();
        entry.fileCrcValid = object.contains(QStringLiteral("fileCrc"));
        entry.fileCrc = low32(object.value(QStringLiteral("fileCrc")));
        entry.uriFallback = object.value(QStringLiteral("uriFallback")).toString();
        entry.fileCrcFallbackValid = object.contains(QStringLiteral("fileCrcFallback"));
        entry.fileCrcFallback = low32(object.value(QStringLiteral("fileCrcFallback")));
        entry.translationUri = object.value(QStringLiteral("translationUri")).toString();
        entry.translationUriFallback = object.value(QStringLiteral("translationUriFallback")).toString();
        if (entry.uri.isEmpty() || !entry.fileCrcValid) {
            qCDebug(CompInfoGeneralLog) << "Metadata missing fields: type:uri:crcValid" << entryType << entry.uri
                                        << entry.fileCrcValid;
            continue;
        }
        _typeEntries[entryType] = entry;
        qCDebug(CompInfoGeneralLog) << "Metadata type : uri : crc" << entryType << entry.uri << entry.fileCrc;
    }
}
