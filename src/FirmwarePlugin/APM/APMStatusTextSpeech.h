#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <functional>

class QJsonObject;

// Turns an ArduPilot status text into the text to speak in the operator's
// language: the text is matched against the firmware's own format strings and
// the translated format string is filled with the values taken from the text.
// The tables are process-wide, built lazily for the current language and only
// hold texts that really have a translation.
class APMStatusTextSpeech
{
public:
    struct SpeechPattern
    {
        QRegularExpression regex;
        QString translation;
        qint64 literalLength = 0;
        // Cheap necessary conditions checked before the expression runs: most
        // texts fail them, which keeps a miss well under a millisecond.
        QString prefix;
        QString suffix;
    };

    struct SpeechTable
    {
        QHash<QString, QString> exact;
        QList<SpeechPattern> patterns;

        void clear()
        {
            exact.clear();
            patterns.clear();
        }
    };

    struct SpeechTables
    {
        SpeechTable messages;
        SpeechTable prearmMessages;
        SpeechTable subReasons;
        QString prearmPrefix;
        QString localeName;
        bool loaded = false;
    };

    // Source text -> its translation, empty when there is none.
    using Translator = std::function<QString(const QString &source)>;

    static constexpr const char *defaultRulesFile = ":/json/APMStatusTextSpeech.json";
    static constexpr const char *translationContext = "APMStatusTextSpeech.json";

    // The text to speak for a status text; unknown texts come back unchanged.
    static QString statusTextForSpeech(const QString &text);

    static SpeechTables &tables();
    static void loadTable(SpeechTable &table, const QJsonObject &object, const QString &key,
                          const Translator &translator);
    // Empty when the table does not know the text.
    static QString lookup(const SpeechTable &table, const QString &text, const SpeechTable *subTable);
    static const QRegularExpression &formatSpecifierRegex();
    static void clearTables();

    // The rules file and the translator the next table build uses (tests and the
    // benchmark swap them); an empty path or translator restores the default.
    // Both discard the current tables.
    static void setRulesFile(const QString &path);
    static void setTranslator(const Translator &translator);

private:
    static void _load(SpeechTables &tables);
};
