/*
 * Writes operation records to the debug log as one compact JSON line each, and turns JSON values
 * into plain text. Both log functions meet in the one that takes a record, which checks the
 * category before any JSON is built.
 */
#include "SarvoOperationLog.h"

#include "SarvoLog.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

#include <cmath>

OBK_LOGGING_CATEGORY(sarvoLogCategory, "Sarvo")

QJsonObject SarvoOperationLog::toJson() const
{
    // Text fields are redacted one by one before they are serialized, so a replacement cannot
    // break the JSON around it.
    return QJsonObject{
        {QStringLiteral("operation"), SarvoLog::redact(operation)},
        {QStringLiteral("towerId"), SarvoLog::redact(towerId)},
        {QStringLiteral("streamId"), SarvoLog::redact(streamId)},
        {QStringLiteral("success"), success},
        {QStringLiteral("status"), status},
        {QStringLiteral("errorType"), SarvoLog::redact(errorType)},
        {QStringLiteral("elapsedMs"), elapsedMs},
        {QStringLiteral("reconnectCount"), reconnectCount},
    };
}

void logSarvoOperation(const SarvoOperationLog &record)
{
    // A disabled log costs this one check.
    if (!sarvoLogCategory().isDebugEnabled()) {
        return;
    }
    qCDebug(sarvoLogCategory).noquote()
        << QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
}

void logSarvoOperation(const QString &operation, bool success, int status, const QString &errorType)
{
    logSarvoOperation({.operation = operation, .success = success, .status = status, .errorType = errorType});
}

// Follows JavaScript's String() conversion, so an object gives a fixed text and not its members.
QString sarvoJsonToText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("undefined");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Object:
        return QStringLiteral("[object Object]");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers below 1e21 are written without an exponent, so 1e6 gives "1000000";
        // others, such as 0.5, take the shortest exact form.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 1e21) {
            return QString::number(number, 'f', 0);
        }
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: {
        QStringList parts;
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array) {
            // Null is empty inside an array but "null" on its own: [1, null, "a"] gives "1,,a".
            // Nested arrays are flattened by the recursion.
            parts << (element.isNull() ? QString() : sarvoJsonToText(element));
        }
        return parts.join(QLatin1Char(','));
    }
    }
    return {};
}
