/*
 * Reads a JSON table of cameras and turns each entry into a heap-allocated, immutable
 * CameraMetaData. The root object is checked first for version and keys, then each row is checked
 * before it is converted. A bad root gives an empty list, while a bad row ends the reading and
 * keeps the rows already built. Problems are only logged, so a caller cannot tell a shortened
 * table from a complete one by the return value.
 */
#include "CameraMetaData.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(CameraMetaDataLog, "Camera.CameraMetaData")

CameraMetaData::CameraMetaData(const QString &canonicalName_, const QString &brand_, const QString &model_,
                               double sensorWidth_, double sensorHeight_, double imageWidth_, double imageHeight_,
                               double focalLength_, bool landscape_, bool fixedOrientation_,
                               double minTriggerInterval_, const QString &deprecatedTranslatedName_)
    : canonicalName(canonicalName_)
    , brand(brand_)
    , model(model_)
    , sensorWidth(sensorWidth_)
    , sensorHeight(sensorHeight_)
    , imageWidth(imageWidth_)
    , imageHeight(imageHeight_)
    , focalLength(focalLength_)
    , landscape(landscape_)
    , fixedOrientation(fixedOrientation_)
    , minTriggerInterval(minTriggerInterval_)
    , deprecatedTranslatedName(deprecatedTranslatedName_)
{
    // Logs the address, which the destructor logs as well, so a row that is never deleted can be
    // spotted in the log.
    qCDebug(CameraMetaDataLog) << this;
}

CameraMetaData::~CameraMetaData()
{
    qCDebug(CameraMetaDataLog) << "~CameraMetaData" << this;
}

QList<CameraMetaData *> CameraMetaData::parseCameraMetaData()
{
    // The ":/" prefix names a Qt resource built into the program, so this table does not depend on
    // the user's file system.
    return parseCameraMetaData(QStringLiteral(":/json/CameraMetaData.json"));
}

QList<CameraMetaData *> CameraMetaData::parseCameraMetaData(const QString &path)
{
    QList<CameraMetaData *> rows;
    QString error;
    int version = 0;
    const QJsonObject root = JsonParsing::openJsonFile(path, QStringLiteral("CameraMetaData"), version, error);
    // An empty root covers a file that could not be read. If no error text was set, the version is
    // the reason: a readable table with version 2 logs "Unsupported CameraMetaData version 2".
    if (root.isEmpty() || version != 1) {
        if (error.isEmpty()) {
            error = QStringLiteral("Unsupported CameraMetaData version %1").arg(version);
        }
        qCWarning(CameraMetaDataLog) << "Internal Error:" << error;
        return rows;
    }

    // Unknown keys are refused as well, so a new key in the file has to be added here first.
    // "comment" is listed for that reason, although nothing reads it.
    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
        {"comment", QJsonValue::String, false},
        {"cameraMetaData", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateKeys(root, rootKeys, error) || !JsonParsing::validateNoUnknownKeys(root, rootKeys, error)) {
        qCWarning(CameraMetaDataLog) << error;
        return rows;
    }

    // These keys must match the ones read below. The conversions there report no error: a missing
    // or mistyped number would silently become 0, so this check has to come first.
    static const QList<JsonParsing::KeyValidateInfo> rowKeys = {
        {"comment", QJsonValue::String, false},
        {"canonicalName", QJsonValue::String, true},
        {"brand", QJsonValue::String, true},
        {"model", QJsonValue::String, true},
        {"sensorWidth", QJsonValue::Double, true},
        {"sensorHeight", QJsonValue::Double, true},
        {"imageWidth", QJsonValue::Double, true},
        {"imageHeight", QJsonValue::Double, true},
        {"focalLength", QJsonValue::Double, true},
        {"landscape", QJsonValue::Bool, true},
        {"fixedOrientation", QJsonValue::Bool, true},
        {"minTriggerInterval", QJsonValue::Double, true},
        {"deprecatedTranslatedName", QJsonValue::String, true},
    };
    const QJsonArray entries = root.value(QStringLiteral("cameraMetaData")).toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject()) {
            qCWarning(CameraMetaDataLog) << "Entry in CameraMetaData array is not object";
            // Stops instead of skipping: if the third of five entries is bad, the first two are
            // returned and the last two are never looked at.
            break;
        }
        const QJsonObject row = entry.toObject();
        if (!JsonParsing::validateKeys(row, rowKeys, error) || !JsonParsing::validateNoUnknownKeys(row, rowKeys, error)) {
            qCWarning(CameraMetaDataLog) << error;
            break;
        }
        const auto text = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };
        const auto number = [&row](const char *key) { return row.value(QLatin1String(key)).toDouble(); };
        const auto flag = [&row](const char *key) { return row.value(QLatin1String(key)).toBool(); };
        // The argument order must follow the constructor. Several neighbouring arguments share a
        // type, so swapping two of them, such as sensor width and height, would still compile.
        rows.append(new CameraMetaData(text("canonicalName"), text("brand"), text("model"), number("sensorWidth"),
                                       number("sensorHeight"), number("imageWidth"), number("imageHeight"),
                                       number("focalLength"), flag("landscape"), flag("fixedOrientation"),
                                       number("minTriggerInterval"), text("deprecatedTranslatedName")));
    }
    return rows;
}
