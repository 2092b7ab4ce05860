#include "JsonParsing.h"

#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(JsonParsingLog, "Utilities.Parsing.Json")

namespace JsonParsing {

bool validateRequiredKeys(const QJsonObject &jsonObject, const QStringList &keys, QString &errorString)
{
    QStringList missing;
    for (const QString &key : keys) {
        if (!jsonObject.contains(key)) {
            missing.append(key);
        }
    }
    if (!missing.isEmpty()) {
        errorString = QObject::tr("The following required keys are missing: %1").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

static bool jsonParsingTypeMatches(const QJsonValue &value, QJsonValue::Type expected)
{
    if (expected == QJsonValue::Undefined) {
        return true;
    }
    if (expected == QJsonValue::Null) {
        // JSON has no NaN: a double that may be NaN is written as null.
        return value.type() == QJsonValue::Null || value.type() == QJsonValue::Double;
    }
    return value.type() == expected;
}

bool validateKeyTypes(const QJsonObject &jsonObject, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString)
{
    if (keys.count() != types.count()) {
        errorString = QObject::tr("Mismatched key and type list sizes: keys=%1 types=%2").arg(keys.count()).arg(types.count());
        return false;
    }
    for (qsizetype i = 0; i < keys.count(); ++i) {
        if (!jsonObject.contains(keys[i])) {
            continue;
        }
        const QJsonValue value = jsonObject.value(keys[i]);
        if (!jsonParsingTypeMatches(value, types[i])) {
            errorString = QObject::tr("Incorrect value type - key:type:expected %1:%2:%3")
                              .arg(keys[i], jsonValueTypeName(value.type()), jsonValueTypeName(types[i]));
            return false;
        }
    }
    return true;
}

bool validateKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    QStringList requiredKeys;
    QStringList keys;
    QList<QJsonValue::Type> types;
    for (const KeyValidateInfo &info : keyInfo) {
        if (info.required) {
            requiredKeys.append(QString::fromLatin1(info.key));
        }
        keys.append(QString::fromLatin1(info.key));
        types.append(info.type);
    }
    if (!validateRequiredKeys(jsonObject, requiredKeys, errorString)) {
        return false;
    }
    return validateKeyTypes(jsonObject, keys, types, errorString);
}

bool validateNoUnknownKeys(const QJsonObject &jsonObject, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    if (!validateKeys(jsonObject, keyInfo, errorString)) {
        return false;
    }
    for (auto it = jsonObject.constBegin(); it != jsonObject.constEnd(); ++it) {
        bool known = false;
        for (const KeyValidateInfo &info : keyInfo) {
            if (it.key() == QLatin1String(info.key)) {
                known = true;
                break;
            }
        }
        if (!known) {
            errorString = QObject::tr("Unknown key: %1").arg(it.key());
            return false;
        }
    }
    return true;
}

QString jsonValueTypeName(int type)
{
    switch (type) {
    case QJsonValue::Null:
        return QStringLiteral("NULL");
    case QJsonValue::Bool:
        return QStringLiteral("Bool");
    case QJsonValue::Double:
        return QStringLiteral("Double");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Array:
        return QStringLiteral("Array");
    case QJsonValue::Object:
        return QStringLiteral("Object");
    case QJsonValue::Undefined:
        return QStringLiteral("Undefined");
    default:
        return QObject::tr("Unknown type: %1").arg(type);
    }
}

bool parseJsonData(const QByteArray &bytes, QJsonDocument &jsonDoc, QString &errorString)
{
    QJsonParseError parseError;
    jsonDoc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        return true;
    }
    qCDebug(JsonParsingLog) << "Json read error" << bytes.mid(qMax(0, parseError.offset - 100), 200);
    errorString = QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(parseError.offset);
    return false;
}

bool validateFileTypeAndVersion(const QJsonObject &jsonObject, const QString &expectedFileType, int &version,
                                QString &errorString)
{
    static const QList<KeyValidateInfo> headerKeys = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
    };
    if (!validateKeys(jsonObject, headerKeys, errorString)) {
        return false;
    }
    const QString fileType = jsonObject.value(QStringLiteral("fileType")).toString();
    if (fileType != expectedFileType) {
        errorString = QObject::tr("Incorrect file type key expected:%1 actual:%2").arg(expectedFileType, fileType);
        return false;
    }
    version = jsonObject.value(QStringLiteral("version")).toInt();
    constexpr int supportedVersion = 1;
    if (version < supportedVersion) {
        errorString = QObject::tr("File version %1 is no longer supported").arg(version);
        return false;
    }
    if (version > supportedVersion) {
        errorString = QObject::tr("File version %1 is newer than current supported version %2").arg(version).arg(supportedVersion);
        return false;
    }
    return true;
}

QJsonObject openJsonFile(const QString &filePath, const QString &expectedFileType, int &version, QString &errorString,
                         const QStringList &defaultTranslateKeys, const QStringList &defaultArrayIdKeys)
{
    errorString.clear();
    const QByteArray bytes = OBKFileHelper::readFile(filePath, errorString);
    QJsonDocument doc;
    const bool readFailed = bytes.isEmpty() && !errorString.isEmpty();
    if (readFailed || !parseJsonData(bytes, doc, errorString)) {
        errorString = QObject::tr("Unable to parse json file: %1 error: %2").arg(filePath, errorString);
        return QJsonObject();
    }
    if (!doc.isObject()) {
        errorString = QObject::tr("Root of json file is not object: %1").arg(filePath);
        return QJsonObject();
    }
    QJsonObject root = doc.object();
    if (!validateFileTypeAndVersion(root, expectedFileType, version, errorString)) {
        errorString = QObject::tr("Json file: '%1'. %2").arg(filePath, errorString);
        return QJsonObject();
    }

    const QString translateKeysKey = QStringLiteral("translateKeys");
    if (!root.contains(translateKeysKey) && !defaultTranslateKeys.isEmpty()) {
        root[translateKeysKey] = defaultTranslateKeys.join(QLatin1Char(','));
    }
    const QString arrayIdKeysKey = QStringLiteral("_arrayIDKeys");
    if (!root.contains(arrayIdKeysKey) && !defaultArrayIdKeys.isEmpty()) {
        root[arrayIdKeysKey] = defaultArrayIdKeys.join(QLatin1Char(','));
    }
    const QString keyList = root.value(translateKeysKey).toString();
    const QStringList keys = keyList.isEmpty() ? QStringList() : keyList.split(QLatin1Char(','));
    return translateJsonObject(root, QFileInfo(filePath).fileName(), keys);
}

QJsonObject translateJsonObject(const QJsonObject &jsonObject, const QString &context, const QStringList &translateKeys)
{
    QJsonObject result = jsonObject;
    for (auto it = jsonObject.constBegin(); it != jsonObject.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString() && translateKeys.contains(it.key())) {
            QString source = value.toString();
            QString disambiguation;
            static const QString prefix = QStringLiteral("#loc.disambiguation#");
            if (source.startsWith(prefix)) {
                const qsizetype end = source.indexOf(QLatin1Char('#'), prefix.length());
                if (end >= 0) {
                    disambiguation = source.mid(prefix.length(), end - prefix.length());
                    source = source.mid(end + 1);
                }
            }
            const QString translated = QCoreApplication::translate(context.toUtf8().constData(), source.toUtf8().constData(),
                                                                   disambiguation.isEmpty() ? nullptr : disambiguation.toUtf8().constData());
            if (translated != source) {
                result[it.key()] = translated;
            }
        } else if (value.isArray()) {
            QJsonArray array;
            for (const QJsonValue &element : value.toArray()) {
                array.append(translateJsonObject(element.toObject(), context, translateKeys));
            }
            result[it.key()] = array;
        } else if (value.isObject()) {
            result[it.key()] = translateJsonObject(value.toObject(), context, translateKeys);
        }
    }
    return result;
}

} // namespace JsonParsing
