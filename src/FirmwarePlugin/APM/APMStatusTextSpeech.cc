/*
 * Finds the spoken form of a status text in tables built from a JSON rules file and a translator.
 * `statusTextForSpeech` picks the table by the text's prefix and calls `lookup`, which tries whole
 * texts first and then patterns made from printf-style format strings. `tables` builds the tables
 * on first use and again when the default locale has changed, through `_load` and `loadTable`. All
 * state sits in one process-wide object, and changing the rules file or the translator deletes the
 * tables so that the next request rebuilds them.
 */
#include "APMStatusTextSpeech.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QMutex>
#include <QtCore/QTranslator>

#include <algorithm>

OBK_LOGGING_CATEGORY(APMStatusTextSpeechLog, "FirmwarePlugin.APMStatusTextSpeech")

namespace {

// `tables` is owned here and deleted by `clearTables`. `clearConnected` remembers that the
// application's destroyed signal is already connected, so repeated rebuilds add no further
// connections.
struct SpeechTableState
{
    QMutex mutex;
    APMStatusTextSpeech::SpeechTables *tables = nullptr;
    QString rulesFile;
    APMStatusTextSpeech::Translator translator;
    bool clearConnected = false;
};

SpeechTableState &speechState()
{
    static SpeechTableState instance;
    return instance;
}

QString speechJsonTranslation(const QString &source)
{
    // Without a translator the result is empty, just as for a text that has no entry; `loadTable`
    // leaves out both.
    QTranslator *translator = JsonParsing::jsonTranslator();
    if (!translator) {
        return QString();
    }
    const QByteArray utf8 = source.toUtf8();
    return translator->translate(APMStatusTextSpeech::translationContext, utf8.constData(), nullptr, -1);
}

// Each expression has exactly one capturing group, the exponent's being non-capturing. `lookup`
// relies on this: the n-th specifier of the source must be capture n. The default branch, which
// also serves %s, takes as little text as possible but at least one character.
QString speechCaptureGroup(QChar conversion)
{
    switch (conversion.unicode()) {
    case 'e': case 'f': case 'g': case 'E': case 'F': case 'G':
        return QStringLiteral("(-?[0-9.]+(?:[eE][-+]?[0-9]+)?)");
    case 'x': case 'X':
        return QStringLiteral("([0-9a-fA-F]+)");
    case 'c':
        return QStringLiteral("(.)");
    case 'd': case 'i': case 'u':
        return QStringLiteral("(-?\\d+)");
    case 'o':
        return QStringLiteral("([0-7]+)");
    default:
        return QStringLiteral("(.+?)");
    }
}

bool speechHasSpecifier(const QString &text)
{
    return APMStatusTextSpeech::formatSpecifierRegex().match(text).hasMatch();
}

// Turns a format string into an expression for the whole text, with the literal parts escaped and
// each specifier replaced by a capture. "Battery %d is low" gives the prefix "Battery " (8
// characters), the suffix " is low" (7) and a literalLength of 15.
APMStatusTextSpeech::SpeechPattern speechPattern(const QString &source, const QString &translation)
{
    APMStatusTextSpeech::SpeechPattern pattern;
    pattern.translation = translation;
    QString text = QStringLiteral("\\A");
    qsizetype previousEnd = 0;
    bool first = true;
    QRegularExpressionMatchIterator it = APMStatusTextSpeech::formatSpecifierRegex().globalMatch(source);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString literal = source.mid(previousEnd, match.capturedStart() - previousEnd);
        if (first) {
            pattern.prefix = literal;
            first = false;
        }
        text += QRegularExpression::escape(literal);
        pattern.literalLength += literal.size();
        // The last character of a specifier is its conversion letter, so "%5.1f" selects the group
        // for f.
        text += speechCaptureGroup(match.capturedView().back());
        previousEnd = match.capturedEnd();
    }
    pattern.suffix = source.mid(previousEnd);
    text += QRegularExpression::escape(pattern.suffix);
    pattern.literalLength += pattern.suffix.size();
    text += QStringLiteral("\\z");
    pattern.regex.setPattern(text);
    return pattern;
}

bool speechMayMatch(const APMStatusTextSpeech::SpeechPattern &pattern, const QString &text)
{
    // Strictly greater, because every capture takes at least one character. For "Battery %d is
    // low", with 15 literal characters, the shortest match is a text of 16, such as "Battery 1 is
    // low".
    return text.size() > pattern.literalLength && text.startsWith(pattern.prefix) && text.endsWith(pattern.suffix);
}

} // namespace

const QRegularExpression &APMStatusTextSpeech::formatSpecifierRegex()
{
    // Covers flags, width, precision and length modifier before the conversion letter, as in
    // "%-5.2f" or "%lu". Sources and translations are both split with it, which keeps their
    // specifiers countable in the same way.
    static const QRegularExpression specifier(QStringLiteral("%[-+ #0-9.*]*(?:hh|h|ll|l|z|j|t)?[a-zA-Z]"));
    return specifier;
}

void APMStatusTextSpeech::loadTable(SpeechTable &table, const QJsonObject &object, const QString &key,
                                    const Translator &translator)
{
    const QJsonArray array = object.value(key).toArray();
    for (const QJsonValue element : array) {
        const QString source = element.toString();
        const QString translation = translator(source);
        // Leaving these out loses nothing: `lookup` then finds no entry and the caller speaks the
        // original text.
        if (translation.isEmpty() || translation == source) {
            continue;
        }
        if (!speechHasSpecifier(source)) {
            table.exact.insert(source, translation);
        } else {
            table.patterns.append(speechPattern(source, translation));
        }
    }
    // `lookup` takes the first pattern that matches, so the more specific ones must come first.
    // "GPS 1 failed" fits both "%s failed" (7 literal characters) and "GPS %d failed" (11), and
    // has to reach the second.
    std::sort(table.patterns.begin(), table.patterns.end(),
              [](const SpeechPattern &a, const SpeechPattern &b) { return a.literalLength > b.literalLength; });
    for (SpeechPattern &pattern : table.patterns) {
        // Compiled now, so that no spoken text pays for it later.
        pattern.regex.optimize();
    }
}

QString APMStatusTextSpeech::lookup(const SpeechTable &table, const QString &text, const SpeechTable *subTable)
{
    const auto exact = table.exact.constFind(text);
    if (exact != table.exact.cend()) {
        return exact.value();
    }
    for (const SpeechPattern &pattern : table.patterns) {
        if (!speechMayMatch(pattern, text)) {
            continue;
        }
        const QRegularExpressionMatch match = pattern.regex.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        QString result;
        qsizetype previousEnd = 0;
        int index = 0;
        // Specifiers in the translation are filled by position, so a translation has to keep the
        // order of the source. With the translation "Batterie %d schwach", the text "Battery 2 is
        // low" becomes "Batterie 2 schwach".
        QRegularExpressionMatchIterator it = formatSpecifierRegex().globalMatch(pattern.translation);
        while (it.hasNext()) {
            const QRegularExpressionMatch specifier = it.next();
            ++index;
            result += QStringView(pattern.translation).mid(previousEnd, specifier.capturedStart() - previousEnd);
            previousEnd = specifier.capturedEnd();
            // A specifier beyond the last capture has no value to insert and drops out of the
            // result.
            if (index > match.lastCapturedIndex()) {
                continue;
            }
            const QString value = match.captured(index);
            // A captured value may itself be a known text, such as a reason inserted through %s.
            // Passing null for the inner call limits this to one level, and a value without a
            // translation is inserted as it came.
            const QString translated = subTable ? lookup(*subTable, value, nullptr) : QString();
            result += translated.isEmpty() ? value : translated;
        }
        result += QStringView(pattern.translation).mid(previousEnd);
        return result;
    }
    return QString();
}

// Every early return leaves the tables empty, so that status texts are then spoken untranslated.
void APMStatusTextSpeech::_load(SpeechTables &tables)
{
    SpeechTableState &st = speechState();
    const QString path = st.rulesFile.isEmpty() ? QString::fromLatin1(defaultRulesFile) : st.rulesFile;
    const Translator translator = st.translator ? st.translator : Translator(speechJsonTranslation);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(APMStatusTextSpeechLog) << "Unable to open" << path << file.errorString();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(APMStatusTextSpeechLog) << "Unable to parse" << path << parseError.errorString();
        return;
    }
    const QJsonObject object = document.object();
    int version = 0;
    QString error;
    if (!JsonParsing::validateFileTypeAndVersion(object, QStringLiteral("APMStatusTextSpeech"), version, error)
        || version != 1) {
        qCWarning(APMStatusTextSpeechLog) << "Invalid" << path << (error.isEmpty() ? QStringLiteral("version") : error);
        return;
    }

    loadTable(tables.messages, object, QStringLiteral("messages"), translator);
    loadTable(tables.prearmMessages, object, QStringLiteral("prearmMessages"), translator);
    loadTable(tables.subReasons, object, QStringLiteral("subReasons"), translator);
    const QString prefix = object.value(QStringLiteral("prearmPrefix")).toString();
    const QString translatedPrefix = translator(prefix);
    // Left empty when the prefix has no translation; `statusTextForSpeech` then keeps the prefix
    // found in the text.
    tables.prearmPrefix = translatedPrefix == prefix ? QString() : translatedPrefix;

    qCDebug(APMStatusTextSpeechLog) << "Loaded speech dictionary for" << tables.localeName << "exact:"
                                    << tables.messages.exact.size() + tables.prearmMessages.exact.size()
                                    << "patterns:"
                                    << tables.messages.patterns.size() + tables.prearmMessages.patterns.size()
                                    << "sub reasons:"
                                    << tables.subReasons.exact.size() + tables.subReasons.patterns.size();
}

APMStatusTextSpeech::SpeechTables &APMStatusTextSpeech::tables()
{
    SpeechTableState &st = speechState();
    SpeechTables *current = nullptr;
    {
        QMutexLocker lock(&st.mutex);
        if (!st.tables) {
            st.tables = new SpeechTables;
            if (QCoreApplication *app = QCoreApplication::instance(); app && !st.clearConnected) {
                st.clearConnected = true;
                // Frees the tables together with the application. Resetting the flag lets an
                // application object created later in the same process connect again.
                QObject::connect(app, &QObject::destroyed, [] {
                    clearTables();
                    speechState().clearConnected = false;
                });
            }
        }
        current = st.tables;
    }

    // A change of the default locale is noticed here, at the next request, and the same object is
    // refilled in place.
    const QString localeName = QLocale().name();
    if (current->loaded && current->localeName == localeName) {
        return *current;
    }
    current->messages.clear();
    current->prearmMessages.clear();
    current->subReasons.clear();
    current->prearmPrefix.clear();
    current->localeName = localeName;
    // Set before loading, so a missing or invalid file is not read again for every status text.
    // Another attempt follows only after a locale change or `clearTables`.
    current->loaded = true;
    _load(*current);
    return *current;
}

// References obtained earlier from `tables` are invalid after this call.
void APMStatusTextSpeech::clearTables()
{
    SpeechTableState &st = speechState();
    QMutexLocker lock(&st.mutex);
    delete st.tables;
    st.tables = nullptr;
}

void APMStatusTextSpeech::setRulesFile(const QString &path)
{
    speechState().rulesFile = path;
    clearTables();
}

void APMStatusTextSpeech::setTranslator(const Translator &translator)
{
    speechState().translator = translator;
    clearTables();
}

QString APMStatusTextSpeech::statusTextForSpeech(const QString &text)
{
    const SpeechTables &speech = tables();
    for (const QLatin1String prefix : {QLatin1String("PreArm: "), QLatin1String("Arm: ")}) {
        if (!text.startsWith(prefix)) {
            continue;
        }
        const QString translated = lookup(speech.prearmMessages, text.mid(prefix.size()), &speech.subReasons);
        // The complete original is returned, so an untranslated message is never spoken behind a
        // translated prefix. Prefixed texts do not fall back to the general messages either.
        if (translated.isEmpty()) {
            return text;
        }
        return (speech.prearmPrefix.isEmpty() ? QString(prefix) : speech.prearmPrefix) + translated;
    }
    const QString translated = lookup(speech.messages, text, &speech.subReasons);
    return translated.isEmpty() ? text : translated;
}
