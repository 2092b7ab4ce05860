#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>

// A log file mapped read-only for one parse; released with the object. The readers' shared
// opening steps, with their texts.
class LogFileMapping
{
public:
    // The failure texts, untranslated, and their translation context.
    struct Texts
    {
        const char *context;
        const char *openFailed;
        const char *empty;
        const char *mapFailed;
    };
    static const Texts logFileParserTexts;

    explicit LogFileMapping(const QString &filePath, const Texts &texts = logFileParserTexts);
    ~LogFileMapping();
    LogFileMapping(const LogFileMapping &) = delete;
    LogFileMapping &operator=(const LogFileMapping &) = delete;

    // Empty when the file is mapped; else the translated reason.
    QString error() const { return _error; }
    const char *data() const { return reinterpret_cast<const char *>(_data); }
    qint64 size() const { return _size; }

private:
    QFile _file;
    uchar *_data = nullptr;
    qint64 _size = 0;
    QString _error;
};
