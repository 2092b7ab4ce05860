#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>

// One log message as the log manager records it.
class LogEntry
{
    Q_GADGET
    Q_PROPERTY(QDateTime timestamp MEMBER timestamp)
    Q_PROPERTY(Level level MEMBER level)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString file MEMBER file)
    Q_PROPERTY(QString function MEMBER function)
    Q_PROPERTY(QString formatted MEMBER formatted)
    Q_PROPERTY(int line MEMBER line)

public:
    enum Level {
        Debug = 0,
        Info,
        Warning,
        Critical,
        Fatal,
    };
    Q_ENUM(Level)

    enum Column {
        MessageColumn = 0,
        CategoryColumn,
        TimestampColumn,
        SourceColumn,
        ColumnCount,
    };
    Q_ENUM(Column)

    QDateTime timestamp;
    Level level = Debug;
    QString category;
    QString message;
    QString file;
    QString function;
    QString formatted;
    quint64 threadId = 0;
    qint64 elapsedMs = 0;
    int line = 0;

    // "D", "I", "W", "C", "F"; "?" outside the levels.
    QString levelLabel() const { return labelForLevel(level); }
    static QString labelForLevel(int level);
    static Level levelForMessageType(QtMsgType type);

    // "yyyy-MM-ddTHH:mm:ss.zzz" of the wall-clock time the value shows, without
    // a zone suffix (what Qt's ISO format with milliseconds gives for local time).
    static QString isoTimestamp(const QDateTime &timestamp);

    // "%1 [%2] %3: %4": ISO 8601 local time with milliseconds, level label, category, message.
    static QString formatRecord(const QDateTime &timestamp, Level level, const QString &category,
                                const QString &message);

    // The disk-log and text-export line: the formatted text, " (file:line)"
    // or " (file)" when a source file is known, and a line feed.
    void appendTextLine(QByteArray &out) const;
};

Q_DECLARE_METATYPE(LogEntry)
