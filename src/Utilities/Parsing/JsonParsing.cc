/*
 * Reads, checks and translates JSON. openJsonFile is the full path: it reads the bytes, parses
 * them after decompressing if needed, checks the file type and version, then replaces listed texts
 * with their translations. The validators can also be used alone; they return false and put a
 * translated reason in errorString. Translations come from one translator shared by the process,
 * created on first use and deleted with the application object.
 */
#include "JsonParsing.h"

#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QGlobalStatic>
#include <QtCore/QJsonArray>
#include <QtCore/QMutex>
#include <QtCore/QTranslator>

#include <limits>

OBK_LOGGING_CATEGORY(JsonParsingLog, "Utilities.Parsing.Json")

namespace JsonParsing {

// The only version of the system's versioned JSON files.
static constexpr int kObkJsonSupportedVersion = 1;

static QString obkJsonTr(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// Two expected types have a special meaning in the key tables: Undefined accepts whatever is
// there, and Null describes a number that may be missing a value. A string under a key declared
// Null still fails.
static bool obkJsonTypeMatches(const QJsonValue &value, QJsonValue::Type expected)
{
    if (expected == QJsonValue::Undefined) {
        return true;
    }
    // JSON has no NaN: a double that may be NaN is written as null.
    if (expected == QJsonValue::Null) {
        return value.type() == QJsonValue::Null || value.type() == QJsonValue::Double;
    }
    return value.type() == expected;
}

bool validateRequiredKeys(const QJsonObject &object, const QStringList &keys, QString &errorString)
{
    // Missing keys are collected before failing, so one message names them all.
    QStringList missing;
    for (const QString &key : keys) {
        if (!object.contains(key)) {
            missing.append(key);
        }
    }
    if (!missing.isEmpty()) {
        errorString = obkJsonTr("The following required keys are missing: %1").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool validateKeyTypes(const QJsonObject &object, const QStringList &keys, const QList<QJsonValue::Type> &types,
                      QString &errorString)
{
    // The lists are read in parallel by index, so a length mismatch would pair keys with the wrong
    // types or run past the end.
    if (keys.size() != types.size()) {
        errorString = obkJsonTr("Mismatched key and type list sizes: keys=%1 types=%2").arg(keys.size()).arg(types.size());
        return false;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto it = object.constFind(keys[i]);
        // An absent key is no error here; whether it had to be present is for validateRequiredKeys
        // to decide.
        if (it == object.constEnd()) {
            continue;
        }
        if (!obkJsonTypeMatches(it.value(), types[i])) {
            // The three values go into one arg call so that a '%' sequence inside a key is not
            // taken for a later placeholder.
            errorString = obkJsonTr("Incorrect value type - key:type:expected %1:%2:%3")
                              .arg(keys[i], jsonValueTypeName(it.value().type()), jsonValueTypeName(types[i]));
            return false;
        }
    }
    return true;
}

// Presence is checked before types, so an object with both problems reports the missing keys. The
// type check then covers optional keys as well, where they are present.
bool validateKeys(const QJsonObject &object, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    QStringList required;
    for (const KeyValidateInfo &info : keyInfo) {
        if (info.required) {
            required.append(QString::fromLatin1(info.key));
        }
    }
    if (!validateRequiredKeys(object, required, errorString)) {
        return false;
    }
    QStringList keys;
    QList<QJsonValue::Type> types;
    for (const KeyValidateInfo &info : keyInfo) {
        keys.append(QString::fromLatin1(info.key));
        types.append(info.type);
    }
    return validateKeyTypes(object, keys, types, errorString);
}

bool validateNoUnknownKeys(const QJsonObject &object, const QList<KeyValidateInfo> &keyInfo, QString &errorString)
{
    // The normal checks come first, so a missing or mistyped key is reported ahead of an unknown
    // one. Only the first unknown key is named.
    if (!validateKeys(object, keyInfo, errorString)) {
        return false;
    }
    QStringList known;
    for (const KeyValidateInfo &info : keyInfo) {
        known.append(QString::fromLatin1(info.key));
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key())) {
            errorString = obkJsonTr("Unknown key: %1").arg(it.key());
            return false;
        }
    }
    return true;
}

// Takes a plain int so that a value outside Qt's enumeration still gets a readable text from the
// default branch.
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
        return obkJsonTr("Unknown type: %1").arg(type);
    }
}

// Accepts plain or compressed bytes, told apart by their content and not by a file name. A failure
// of either step ends in the same error text and an empty document.
bool parseJsonData(const QByteArray &bytes, QJsonDocument &document, QString &errorString)
{
    QByteArray data = bytes;
    const bool compressed = OBKCompression::isCompressionFormat(OBKCompression::detectFormatFromData(bytes));
    QJsonParseError error{0, QJsonParseError::NoError};
    if (compressed) {
        data = OBKCompression::decompressData(bytes);
        if (data.isEmpty()) {
            // Empty output counts as failed decompression. The error is set by hand with offset 0,
            // which also skips the JSON parser below.
            error = QJsonParseError{0, QJsonParseError::IllegalValue};
        }
    }
    if (error.error == QJsonParseError::NoError) {
        document = QJsonDocument::fromJson(data, &error);
        if (error.error == QJsonParseError::NoError) {
            return true;
        }
    }
    // For compressed input the offset refers to the unpacked text, so only the number is logged.
    // Plain input shows up to 200 bytes around the error: offset 250 starts at byte 150, while
    // offset 40 starts at 0.
    if (compressed) {
        qCDebug(JsonParsingLog) << "Json read error (compressed input) offset" << error.offset;
    } else {
        const qsizetype start = error.offset > 100 ? error.offset - 100 : 0;
        qCDebug(JsonParsingLog) << "Json read error" << data.mid(start, 200);
    }
    errorString = QStringLiteral("%1 (offset %2)").arg(error.errorString()).arg(error.offset);
    // The parser may not have run, so the caller's document could still hold earlier content; it
    // is reset to keep that from passing for this input.
    document = QJsonDocument();
    return false;
}

double doubleOrNaN(const QJsonValue &value)
{
    return value.isNull() ? std::numeric_limits<double>::quiet_NaN() : value.toDouble();
}

bool validateFileTypeAndVersion(const QJsonObject &object, const QString &expectedFileType, int &version,
                                QString &errorString)
{
    // Built once and reused, since the header keys are the same for each file type.
    static const QList<KeyValidateInfo> header = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
    };
    if (!validateKeys(object, header, errorString)) {
        return false;
    }
    const QString fileType = object.value(QStringLiteral("fileType")).toString();
    if (fileType != expectedFileType) {
        // A message quotes no more of the file than a reader needs to recognise it.
        const QString actual = fileType.size() > 32 ? fileType.left(32) + QStringLiteral("…") : fileType;
        errorString = obkJsonTr("Incorrect file type key expected:%1 actual:%2").arg(expectedFileType, actual);
        return false;
    }
    // toInt returns 0 for a number that is not whole, so version 1.5 is refused as too old. The
    // output is set before the range checks, so a refused version can still be read by the caller.
    version = object.value(QStringLiteral("version")).toInt();
    if (version < kObkJsonSupportedVersion) {
        errorString = obkJsonTr("File version %1 is no longer supported").arg(version);
        return false;
    }
    if (version > kObkJsonSupportedVersion) {
        errorString = obkJsonTr("File version %1 is newer than current supported version %2")
                          .arg(version)
                          .arg(kObkJsonSupportedVersion);
        return false;
    }
    return true;
}

// An empty object means failure. It cannot be confused with a good file, because an accepted root
// holds at least fileType and version.
QJsonObject openJsonFile(const QString &filePath, const QString &expectedFileType, int &version,
                         QString &errorString, const QStringList &defaultTranslateKeys,
                         const QStringList &defaultArrayIDKeys)
{
    QString readError;
    const QByteArray bytes = OBKFileHelper::readFile(filePath, &readError);
    QJsonDocument document;
    bool ok = false;
    // Empty bytes alone do not prove a read error, since the file may be empty. Without an error
    // text they go on to the parser, which rejects them with its own message.
    if (bytes.isEmpty() && !readError.isEmpty()) {
        errorString = readError;
    } else {
        ok = parseJsonData(bytes, document, errorString);
    }
    if (!ok) {
        // The detail from the failed step is wrapped with the path. Both go into a single arg
        // call, so a "%2" in the path is not replaced by the error.
        errorString = obkJsonTr("Unable to parse json file: %1 error: %2").arg(filePath, errorString);
        return {};
    }
    if (!document.isObject()) {
        errorString = obkJsonTr("Root of json file is not object: %1").arg(filePath);
        return {};
    }
    QJsonObject root = document.object();
    if (!validateFileTypeAndVersion(root, expectedFileType, version, errorString)) {
        errorString = obkJsonTr("Json file: '%1'. %2").arg(filePath, errorString);
        return {};
    }

    const QString translateKeysKey = QStringLiteral("translateKeys");
    const QString arrayIDKeysKey = QStringLiteral("_arrayIDKeys");
    QString translateKeys;
    // The file's own key list takes precedence over the defaults, even when it is empty, which
    // turns translation off. Defaults that are used are also written into the root, so later
    // readers of the object see the same list.
    if (root.contains(translateKeysKey)) {
        translateKeys = root.value(translateKeysKey).toString();
    } else if (!defaultTranslateKeys.isEmpty()) {
        translateKeys = defaultTranslateKeys.join(QLatin1Char(','));
        root.insert(translateKeysKey, translateKeys);
    }
    if (!root.contains(arrayIDKeysKey) && !defaultArrayIDKeys.isEmpty()) {
        root.insert(arrayIDKeysKey, defaultArrayIDKeys.join(QLatin1Char(',')));
    }
    // Splitting an empty string would give one empty key rather than no keys, hence the check.
    // "label,unit" gives "label" and "unit"; spaces around a comma would become part of a key.
    const QStringList keys = translateKeys.isEmpty() ? QStringList() : translateKeys.split(QLatin1Char(','));
    // The translation context is the bare file name, so a catalogue entry still matches when the
    // file moves to another directory, but not when it is renamed.
    return translateJsonObject(root, QFileInfo(filePath).fileName(), keys);
}

// Walks the tree recursively, using the same keys and context at each depth. It iterates over the
// original and writes into a copy, so inserting does not disturb the iterator.
QJsonObject translateJsonObject(const QJsonObject &object, const QString &translateContext,
                                const QStringList &translateKeys)
{
    static const QString disambiguationPrefix = QStringLiteral("#loc.disambiguation#");
    QJsonObject result = object;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString() && translateKeys.contains(it.key())) {
            QString source = value.toString();
            QString disambiguation;
            if (source.startsWith(disambiguationPrefix)) {
                // The search starts after the prefix, whose own closing '#' would otherwise match.
                // In "#loc.disambiguation#verb#Open" the prefix takes 20 characters and the next
                // '#' is at 24, so the disambiguation is "verb" and the source is "Open". Without
                // that second '#' the whole string is looked up.
                const qsizetype end = source.indexOf(QLatin1Char('#'), disambiguationPrefix.size());
                if (end >= 0) {
                    disambiguation = source.mid(disambiguationPrefix.size(), end - disambiguationPrefix.size());
                    source = source.mid(end + 1);
                }
            }
            QTranslator *translator = jsonTranslator();
            if (translator) {
                // The bytes need a name because the conditional below passes only their pointer to
                // translate.
                const QByteArray disambiguationUtf8 = disambiguation.toUtf8();
                const QString translated = translator->translate(
                    translateContext.toUtf8().constData(), source.toUtf8().constData(),
                    disambiguation.isEmpty() ? nullptr : disambiguationUtf8.constData(), -1);
                // Qt returns a null string when the catalogue has no entry; the copied value then
                // stays in place.
                if (!translated.isNull()) {
                    result.insert(it.key(), translated);
                }
            }
        } else if (value.isArray()) {
            const QJsonArray array = value.toArray();
            QJsonArray rebuilt;
            // Only objects hold texts to translate; other elements stay as they are.
            for (const QJsonValue element : array) {
                rebuilt.append(element.isObject()
                                   ? QJsonValue(translateJsonObject(element.toObject(), translateContext, translateKeys))
                                   : element);
            }
            result.insert(it.key(), rebuilt);
        } else if (value.isObject()) {
            result.insert(it.key(), translateJsonObject(value.toObject(), translateContext, translateKeys));
        }
    }
    return result;
}

namespace {
// The mutex covers creating and deleting the translator, which may be requested from several
// threads.
struct ObkJsonTranslatorHolder {
    QMutex mutex;
    QTranslator *translator = nullptr;
};
Q_GLOBAL_STATIC(ObkJsonTranslatorHolder, obkJsonTranslatorHolder)
} // namespace

// Returns the shared translator, which stays owned here: callers must not delete it or keep the
// pointer beyond the application object. It starts without a catalogue, and until one is loaded
// into it lookups find nothing.
QTranslator *jsonTranslator()
{
    // During process shutdown the holder may already be gone; its accessor must not be used then,
    // so callers have to expect null.
    if (obkJsonTranslatorHolder.isDestroyed()) {
        return nullptr;
    }
    ObkJsonTranslatorHolder *holder = obkJsonTranslatorHolder();
    QMutexLocker lock(&holder->mutex);
    if (!holder->translator) {
        holder->translator = new QTranslator();
        // Lives as long as the application object; a later application
        // object gets a new one.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, app, [] {
                // The application object may itself be destroyed after the global holder, so the
                // same check is needed before taking the lock.
                if (obkJsonTranslatorHolder.isDestroyed()) {
                    return;
                }
                ObkJsonTranslatorHolder *h = obkJsonTranslatorHolder();
                QMutexLocker guard(&h->mutex);
                delete h->translator;
                // Clearing the pointer makes the next call create a fresh translator instead of
                // returning the deleted one.
                h->translator = nullptr;
            });
        }
    }
    return holder->translator;
}

} // namespace JsonParsing
