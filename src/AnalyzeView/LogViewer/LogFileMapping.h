#pragma once

#include <QtCore/QFile>
#include <QtCore/QString>

#include <functional>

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

    // The progress of a reader that walks the file forward once: what it has passed is given back
    // to the system as it goes (read again, it is mapped in again), so the file does not stay in
    // the parse's memory beside what the parse builds.
    std::function<void(float)> releasingBehind(const std::function<void(float)> &progress) const;

private:
    void _releaseBefore(qint64 offset) const;

    QFile _file;
    uchar *_data = nullptr;
    qint64 _size = 0;
    mutable qint64 _released = 0;
    QString _error;
};
