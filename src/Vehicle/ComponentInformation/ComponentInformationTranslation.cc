/*
 * Turns an English metadata JSON file into one in the system language. The summary JSON maps the
 * locale to a URL; the file fetched from there is decompressed if needed, read into a table of
 * lookup keys and texts, and applied by following the rules in the "translation" object of the
 * metadata itself. The result goes to a new file in the work folder and its path out through
 * downloadComplete(). One job runs at a time, since the file to translate and the download
 * connection are single members that the next call replaces.
 */
#include "ComponentInformationTranslation.h"

#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Network/OBKCachedFileDownload.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>

OBK_LOGGING_CATEGORY(ComponentInformationTranslationLog, "ComponentInformation.ComponentInformationTranslation")

namespace {

// Both names are fixed, so each run overwrites the files of the one before in the same work
// folder. A translated file has to be read before the next translation starts.
const QString kDecompressedTsName = QStringLiteral("obk_translation_file_decompressed.ts");
const QString kTranslatedJsonName = QStringLiteral("obk_translated_metadata.json");
// Cut off by length to get the name of a definition: "#/$defs/param" becomes "param".
const QString kRefPrefix = QStringLiteral("#/$defs/");
// Longest chain of "$ref" steps followed before the rules count as cyclic.
constexpr int kMaxRefDepth = 64;

// Shared by the whole process; while it is empty, the system locale applies.
QString gLocaleForTesting;

} // namespace

ComponentInformationTranslation::ComponentInformationTranslation(QObject *parent,
                                                                 OBKCachedFileDownload *cachedFileDownload,
                                                                 std::function<QString()> workDirectory)
    : QObject(parent)
    , _cachedFileDownload(cachedFileDownload)
    , _workDirectory(std::move(workDirectory))
{
}

QString ComponentInformationTranslation::systemLocaleName()
{
    // QLocale gives language and territory, as in "de_DE", and the summary JSON is searched for
    // exactly this text.
    return gLocaleForTesting.isEmpty() ? QLocale::system().name() : gLocaleForTesting;
}

void ComponentInformationTranslation::setLocaleNameForTesting(const QString &locale)
{
    gLocaleForTesting = locale;
}

// False means that no download is under way and no downloadComplete() will follow, so the caller
// should go on with the English file. True means the result comes later through that signal,
// unless cancel() is called first.
bool ComponentInformationTranslation::downloadAndTranslate(const QString &summaryJsonFile,
                                                           const QString &toTranslateJsonFile, int maxCacheAgeSec,
                                                           const QString &typeName)
{
    const QString locale = systemLocaleName();
    // Matches by prefix, so "en_US" and "en_GB" both stop here: the metadata is already in
    // English.
    if (locale.startsWith(QLatin1String("en"))) {
        qCDebug(ComponentInformationTranslationLog) << "Skipping translation for English locale" << locale << "for"
                                                    << typeName;
        return false;
    }
    // Kept in a member because the finished signal brings only the downloaded file, not the one to
    // translate.
    _jsonFileToTranslate = toTranslateJsonFile;
    const QString url = getUrlFromSummaryJson(summaryJsonFile, locale, typeName);
    if (url.isEmpty()) {
        return false;
    }
    // Drops the connection of an earlier call, which would otherwise make the slot run twice for
    // one finished signal. The new one is made before download() so that a result delivered during
    // that call is not missed.
    disconnect(_downloadConnection);
    _downloadConnection = connect(_cachedFileDownload, &OBKCachedFileDownload::finished, this,
                                  &ComponentInformationTranslation::onDownloadCompleted);
    if (!_cachedFileDownload->download(url, maxCacheAgeSec)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata translation download failed";
        disconnect(_downloadConnection);
        return false;
    }
    return true;
}

void ComponentInformationTranslation::cancel()
{
    // The connection tests false once it is cut, so after a finished job the downloader, which
    // others can use too, is left alone. Disconnecting first keeps a finished signal caused by the
    // cancel from reaching the slot.
    if (_downloadConnection) {
        disconnect(_downloadConnection);
        _cachedFileDownload->cancel();
    }
}

QString ComponentInformationTranslation::getUrlFromSummaryJson(const QString &summaryJsonFile, const QString &locale,
                                                               const QString &typeName)
{
    QString errorString;
    const QByteArray bytes = OBKFileHelper::readFile(summaryJsonFile, &errorString);
    QJsonDocument document;
    // Empty bytes count as a read error only together with an error text; an empty file that was
    // read correctly goes on to the parser.
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJsonData(bytes, document, errorString)) {
        qCWarning(ComponentInformationTranslationLog)
            << "Metadata translation summary json file open failed for" << typeName << ":" << errorString;
        return QString();
    }
    // The key must match in full: a summary with only "de" gives nothing for "de_DE". A missing
    // key, a value that is no object and an empty object all end up as an empty entry.
    const QJsonObject entry = document.object().value(locale).toObject();
    if (entry.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "Locale" << locale << "not found in translation json for"
                                                      << typeName;
        return QString();
    }
    const QString url = entry.value(QStringLiteral("url")).toString();
    if (url.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "Locale" << locale << "has no url in translation json for"
                                                      << typeName;
    }
    return url;
}

// Ends the job on success and on failure, with one downloadComplete() at the end either way. It
// disconnects first because the downloader can be used by others, whose finished signals must not
// be taken for this job's.
void ComponentInformationTranslation::onDownloadCompleted(bool success, const QString &localFile,
                                                          const QString &errorMsg, bool fromCache)
{
    Q_UNUSED(fromCache)
    disconnect(_downloadConnection);

    QString error = errorMsg;
    QString result;
    QString tsFile = localFile;
    bool deleteTsFile = false;
    if (success) {
        // The returned path tells three cases apart: empty is a failure, the input path means the
        // file is used where it lies, and another path is a copy to be deleted after use.
        tsFile = OBKCompression::decompressFile(localFile, QDir(_workDirectory()).filePath(kDecompressedTsName));
        if (tsFile.isEmpty()) {
            error = QStringLiteral("Decompression of translation file failed: ") + _cachedFileDownload->url().toString();
        } else if (tsFile != localFile) {
            deleteTsFile = true;
        }
        if (error.isEmpty()) {
            result = translateJsonUsingTS(_jsonFileToTranslate, tsFile);
            if (result.isEmpty()) {
                error = QStringLiteral("Failed to translate json file");
            }
        }
    }
    // Only the decompressed copy in the work folder is ours; the download stays in its cache.
    if (deleteTsFile) {
        QFile::remove(tsFile);
    }
    emit downloadComplete(result, error);
}

// Fills the table with one text per context, using the context's name as the key: a context named
// "/parameters/0/shortDesc" with the translation "Kurz" lets that attribute be replaced by "Kurz".
// With several messages in a context, the last translation read is kept. On false the table may be
// partly filled and must not be used.
bool ComponentInformationTranslation::_readTs(const QString &tsFile, Table &table)
{
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(ComponentInformationTranslationLog) << "Failed opening TS file";
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();

    QXmlStreamReader xml(content);
    bool insideTs = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("TS")) {
            insideTs = true;
        } else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("TS")) {
            insideTs = false;
        } else if (token == QXmlStreamReader::StartElement && insideTs && xml.name() == QLatin1String("context")) {
            QString contextName;
            QString translation;
            bool insideMessage = false;
            // Reads on with the same reader up to the closing context tag, so the outer loop
            // continues behind it.
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType inner = xml.readNext();
                if (inner == QXmlStreamReader::EndElement && xml.name() == QLatin1String("context")) {
                    break;
                }
                if (inner == QXmlStreamReader::StartElement) {
                    if (xml.name() == QLatin1String("message")) {
                        insideMessage = true;
                    } else if (xml.name() == QLatin1String("name") && !insideMessage) {
                        contextName = xml.readElementText();
                    } else if (xml.name() == QLatin1String("translation") && insideMessage) {
                        // Reads past the closing tag. By default a child element inside is an XML
                        // error, so one such translation makes the whole file fail.
                        translation = xml.readElementText();
                    }
                } else if (inner == QXmlStreamReader::EndElement && xml.name() == QLatin1String("message")) {
                    insideMessage = false;
                }
            }
            // A context without a text is left out, so its English wording stays as it is.
            if (!contextName.isEmpty() && !translation.isEmpty()) {
                table.insert(contextName, translation);
            }
        }
    }
    // An error also makes atEnd() true and ends both loops, so only this check tells a broken file
    // from a complete one.
    if (xml.hasError()) {
        qCWarning(ComponentInformationTranslationLog) << "Badly formed TS (XML)" << xml.errorString();
        return false;
    }
    return true;
}

// Returns the path of the translated file, or empty when a step fails, and leaves the input file
// untouched. Changes are made to a copy of the root object, which reaches the output only after
// all rules have been applied.
QString ComponentInformationTranslation::translateJsonUsingTS(const QString &toBeTranslatedJsonFile,
                                                              const QString &tsFile)
{
    qCDebug(ComponentInformationTranslationLog) << "Translating" << toBeTranslatedJsonFile << "using" << tsFile;

    QString errorString;
    const QByteArray bytes = OBKFileHelper::readFile(toBeTranslatedJsonFile, &errorString);
    QJsonDocument document;
    if ((bytes.isEmpty() && !errorString.isEmpty()) || !JsonParsing::parseJsonData(bytes, document, errorString)) {
        qCWarning(ComponentInformationTranslationLog) << "Metadata json file to translate open failed:" << errorString;
        return QString();
    }
    QString schemaError;
    // A mismatch is only logged. What stops the work is a missing or empty "translation" object,
    // checked next.
    if (!JsonParsing::validateAgainstSchema(document, QStringLiteral(":/json/component_metadata/translation.schema.json"),
                                            schemaError)) {
        qCWarning(ComponentInformationTranslationLog) << "Translation json schema validation failed:" << schemaError;
    }
    QJsonObject root = document.object();
    const QJsonObject translation = root.value(QStringLiteral("translation")).toObject();
    if (translation.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "json file does not contain 'translation' object";
        return QString();
    }

    Table table;
    if (!_readTs(tsFile, table)) {
        return QString();
    }
    if (table.isEmpty()) {
        qCWarning(ComponentInformationTranslationLog) << "No translations found in TS file";
        return QString();
    }

    // The rules are read from copies, so replacing values in the root during the walk does not
    // change them.
    const QJsonObject defs = translation.value(QStringLiteral("$defs")).toObject();
    // The flag outlives a call, so a cycle found in an earlier file would otherwise stop this one.
    _refTooDeep = false;
    if (translation.contains(QStringLiteral("items"))) {
        // The path starts empty and each level adds a slash and a name, so a top-level attribute
        // "parameters" has the path "/parameters".
        _translateObject(QString(), translation.value(QStringLiteral("items")).toObject(), root, defs, table, 0);
    }
    if (translation.contains(QStringLiteral("$ref"))) {
        const QString ref = translation.value(QStringLiteral("$ref")).toString().mid(kRefPrefix.size());
        // Starts at depth 1 because this reference already counts as one step of the chain.
        _translateObject(QString(), defs.value(ref).toObject(), root, defs, table, 1);
    }
    if (_refTooDeep) {
        qCWarning(ComponentInformationTranslationLog) << "Cyclic \"$ref\" in translation rules, keeping English file";
        return QString();
    }
    document.setObject(root);

    const QString outputPath = QDir(_workDirectory()).filePath(kTranslatedJsonName);
    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return QString();
    }
    output.write(document.toJson(QJsonDocument::Indented));
    output.close();
    qCDebug(ComponentInformationTranslationLog) << "JSON file" << toBeTranslatedJsonFile << "successfully translated to"
                                                << outputPath;
    return outputPath;
}

// Applies a map of attribute names to rules to one object, in place. The rule "*" covers every
// attribute; its key list is taken before the loop, so the assignments do not disturb it.
void ComponentInformationTranslation::_translateObject(const QString &path, const QJsonObject &rules,
                                                       QJsonObject &object, const QJsonObject &defs,
                                                       const Table &table, int depth) const
{
    for (auto rule = rules.constBegin(); rule != rules.constEnd() && !_refTooDeep; ++rule) {
        const QStringList attributes = rule.key() == QLatin1String("*") ? object.keys() : QStringList{rule.key()};
        for (const QString &attribute : attributes) {
            // Assigning through the index would add an attribute that is not there, so rules for
            // absent ones are passed over.
            if (object.contains(attribute)) {
                object[attribute] = _translateValue(path + QLatin1Char('/') + attribute, rule.value().toObject(),
                                                    object.value(attribute), defs, table, depth);
            }
        }
    }
}

// Applies one rule to a value and returns the changed copy, which the caller has to store back.
// The parts of a rule run in a fixed order, each on the result of the one before: list, translate,
// translate-global, items, $ref. Only "$ref" raises the depth, since lists and items are bounded
// by the nesting of the rules.
QJsonValue ComponentInformationTranslation::_translateValue(const QString &path, const QJsonObject &rule,
                                                            QJsonValue value, const QJsonObject &defs,
                                                            const Table &table, int depth) const
{
    // Once a cycle is found the result will be thrown away, so the remaining calls return at once.
    if (_refTooDeep) {
        return value;
    }
    if (rule.contains(QStringLiteral("list"))) {
        const QJsonObject listRule = rule.value(QStringLiteral("list")).toObject();
        const QString key = listRule.value(QStringLiteral("key")).toString();
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonObject element = array.at(i).toObject();
            // Elements are named by index unless the rule gives a key attribute. At "/parameters"
            // with the key "name", an element called "ABC" gets "/parameters/ABC"; without a key
            // the first gets "/parameters/0". Named paths still match when the order changes.
            QString name = QString::number(i);
            if (!key.isEmpty() && element.contains(key)) {
                // Goes through a variant because toString() on a JSON number gives an empty text;
                // this way the key 12 becomes "12".
                name = element.value(key).toVariant().toString();
            }
            array[i] = _translateValue(path + QLatin1Char('/') + name, listRule, array.at(i), defs, table, depth);
        }
        value = array;
    }

    // Both kinds of lookup share this code. With the path, "shortDesc" at "/parameters/ABC" is
    // looked up as "/parameters/ABC/shortDesc". A global lookup uses the English text instead:
    // "Battery" in "group" becomes "$globals/group/Battery", so one entry serves each place where
    // that text occurs.
    const auto translateAttributes = [&](const QString &ruleName, bool global) {
        if (!rule.contains(ruleName) || !value.isObject()) {
            return;
        }
        QJsonObject object = value.toObject();
        for (const QJsonValue &attributeValue : rule.value(ruleName).toArray()) {
            const QString attribute = attributeValue.toString();
            if (!object.contains(attribute)) {
                continue;
            }
            const QString prefix = global ? QStringLiteral("$globals/") + attribute + QLatin1Char('/')
                                          : path + QLatin1Char('/') + attribute;
            const QJsonValue current = object.value(attribute);
            if (current.isString()) {
                const QString lookup = global ? prefix + current.toString() : prefix;
                if (table.contains(lookup)) {
                    object[attribute] = table.value(lookup);
                }
            } else if (current.isArray()) {
                QJsonArray array = current.toArray();
                for (qsizetype i = 0; i < array.size(); ++i) {
                    // Texts in an array are looked up one by one, by their index for a path
                    // ("/parameters/ABC/tags/0") or by their own text for a global entry. Those
                    // without an entry stay as they are.
                    const QString lookup = global ? prefix + array.at(i).toString()
                                                  : prefix + QLatin1Char('/') + QString::number(i);
                    if (table.contains(lookup)) {
                        array[i] = table.value(lookup);
                    }
                }
                object[attribute] = array;
            }
        }
        value = object;
    };
    // The second pass sees the result of the first, so an attribute named in both lists is looked
    // up globally with the text it has by then.
    translateAttributes(QStringLiteral("translate"), false);
    translateAttributes(QStringLiteral("translate-global"), true);

    if (rule.contains(QStringLiteral("items")) && value.isObject()) {
        QJsonObject object = value.toObject();
        // The path is passed on unchanged, because _translateObject() adds the attribute name
        // itself.
        _translateObject(path, rule.value(QStringLiteral("items")).toObject(), object, defs, table, depth);
        value = object;
    }
    if (rule.contains(QStringLiteral("$ref"))) {
        // A definition that refers straight back to itself would recurse without end. Starting
        // from depth 0, 64 references are followed and the next one sets the flag, which makes the
        // caller drop the translation. Recursion through items or lists ends earlier, when the
        // data has no deeper level.
        if (depth >= kMaxRefDepth) {
            _refTooDeep = true;
            return value;
        }
        const QString ref = rule.value(QStringLiteral("$ref")).toString().mid(kRefPrefix.size());
        // The definition applies to the same value at the same path, on top of what the rule's
        // other parts have already changed.
        value = _translateValue(path, defs.value(ref).toObject(), value, defs, table, depth + 1);
    }
    return value;
}
