#include "JsonParsing.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <map>
#include <utility>

// valijson reports a bad schema by exception only when asked to; otherwise it
// aborts the process. This file is built outside the unity batches, so the
// switch stays local to it.
#define VALIJSON_USE_EXCEPTIONS 1
#include "JsonSchemaQtAdapter.h"
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>
#undef VALIJSON_USE_EXCEPTIONS

#include <exception>

OBK_LOGGING_CATEGORY(JsonParsingSchemaLog, "Utilities.Parsing.Json.Schema")

namespace JsonParsing {

using SchemaCacheKey = std::pair<QString, SchemaVersionBounds>;

// Filled on first use of each schema and never emptied; used from the main
// thread only. A schema compiled with its version bounds and one without are
// two entries.
static std::map<SchemaCacheKey, std::shared_ptr<valijson::Schema>> &obkJsonSchemaCache()
{
    static std::map<SchemaCacheKey, std::shared_ptr<valijson::Schema>> cache;
    return cache;
}

std::shared_ptr<valijson::Schema> loadSchema(const QString &schemaResourcePath, QString &errorString,
                                             SchemaVersionBounds versionBounds)
{
    auto &cache = obkJsonSchemaCache();
    const SchemaCacheKey key{schemaResourcePath, versionBounds};
    const auto cached = cache.find(key);
    if (cached != cache.end()) {
        return cached->second;
    }
    QFile file(schemaResourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorString = QStringLiteral("Failed to open schema resource: %1").arg(schemaResourcePath);
        return {};
    }
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        errorString = QStringLiteral("Failed to parse schema %1: %2").arg(schemaResourcePath, parseError.errorString());
        return {};
    }
    QJsonObject root = document.object();
    // Version numbers are checked by the reader, which names the supported
    // range in its own message; the schema's bounds would only duplicate it.
    QJsonObject properties = root.value(QStringLiteral("properties")).toObject();
    if (versionBounds == SchemaVersionBounds::CheckedByCaller && properties.contains(QStringLiteral("version"))) {
        QJsonObject version = properties.value(QStringLiteral("version")).toObject();
        version.remove(QStringLiteral("minimum"));
        version.remove(QStringLiteral("maximum"));
        properties.insert(QStringLiteral("version"), version);
        root.insert(QStringLiteral("properties"), properties);
    }
    auto schema = std::make_shared<valijson::Schema>();
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        const JsonSchemaQt::Adapter adapter(root);
        parser.populateSchema(adapter, *schema);
    } catch (const std::exception &e) {
        errorString = QStringLiteral("Failed to load schema %1: %2").arg(schemaResourcePath, QString::fromUtf8(e.what()));
        qCWarning(JsonParsingSchemaLog) << errorString;
        return {};
    }
    cache.emplace(key, schema);
    return schema;
}

bool validateAgainstSchema(const QJsonDocument &document, const QString &schemaResourcePath, QString &errorString,
                           SchemaVersionBounds versionBounds)
{
    errorString.clear();
    const std::shared_ptr<valijson::Schema> schema = loadSchema(schemaResourcePath, errorString, versionBounds);
    if (!schema) {
        return false;
    }
    const QJsonValue rootValue = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const JsonSchemaQt::Adapter target(rootValue);
    valijson::Validator validator;
    valijson::ValidationResults results;
    if (validator.validate(*schema, target, &results)) {
        return true;
    }
    QStringList messages;
    valijson::ValidationResults::Error error;
    while (results.popError(error)) {
        QString location;
        for (const std::string &part : error.context) {
            location += QString::fromStdString(part);
        }
        messages.append(QStringLiteral("%1: %2").arg(location, QString::fromStdString(error.description)));
    }
    errorString = messages.join(QStringLiteral("; "));
    qCDebug(JsonParsingSchemaLog) << "Schema validation failed:" << errorString;
    return false;
}

} // namespace JsonParsing
