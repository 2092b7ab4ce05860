#pragma once

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QTranslator;
namespace valijson {
class Schema;
}

// Checks of JSON objects against declared key lists, parsing of possibly
// compressed bytes, the versioned file header ("fileType", "version"),
// metadata files with translated strings, and JSON Schema validation.
// Failures come back as false or an empty result with errorString set.
namespace JsonParsing {

struct KeyValidateInfo {
    const char *key;
    QJsonValue::Type type;
    bool required;
};

bool validateRequiredKeys(const QJsonObject &object, const QStringList &keys, QString &errorString);
bool validateKeyTypes(const QJsonObject &object, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString);
bool validateKeys(const QJsonObject &object, const QList<KeyValidateInfo> &keyInfo, QString &errorString);
bool validateNoUnknownKeys(const QJsonObject &object, const QList<KeyValidateInfo> &keyInfo, QString &errorString);
QString jsonValueTypeName(int type);

// Compressed bytes (gzip, xz, zstd, bzip2, lz4) are decompressed first.
bool parseJsonData(const QByteArray &bytes, QJsonDocument &document, QString &errorString);
// A null value (how NaN is written) gives NaN.
double doubleOrNaN(const QJsonValue &value);

bool validateFileTypeAndVersion(const QJsonObject &object, const QString &expectedFileType, int &version,
                                QString &errorString);
QJsonObject openJsonFile(const QString &filePath, const QString &expectedFileType, int &version,
                         QString &errorString, const QStringList &defaultTranslateKeys = QStringList(),
                         const QStringList &defaultArrayIDKeys = QStringList());
QJsonObject translateJsonObject(const QJsonObject &object, const QString &translateContext,
                                const QStringList &translateKeys);

// The process-wide translator of JSON metadata; null once the process-wide
// objects are gone.
QTranslator *jsonTranslator();

// Most readers check the "version" of a file themselves and name the supported range in their
// own message, so a schema's bounds on it are dropped; readers whose schema warning is meant to
// cover the version keep them.
enum class SchemaVersionBounds { CheckedByCaller, FromSchema };

// Validates against a schema held as a Qt resource (draft 7). Messages are
// "<location>: <description>" joined by "; ".
bool validateAgainstSchema(const QJsonDocument &document, const QString &schemaResourcePath, QString &errorString,
                           SchemaVersionBounds versionBounds = SchemaVersionBounds::CheckedByCaller);
std::shared_ptr<valijson::Schema> loadSchema(const QString &schemaResourcePath, QString &errorString,
                                             SchemaVersionBounds versionBounds = SchemaVersionBounds::CheckedByCaller);

} // namespace JsonParsing
