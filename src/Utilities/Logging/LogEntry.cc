/*
 * Turns the parts of a log message into text: the level into a letter, the time into ISO form, and
 * both with category and message into one record. That record is built once and stored in the
 * entry, and the line writer later only adds the source position to it.
 */
#include "LogEntry.h"

// Takes an int, so values outside the enum can arrive and get "?".
QString LogEntry::labelForLevel(int level)
{
    switch (level) {
    case Debug:
        return QStringLiteral("D");
    case Info:
        return QStringLiteral("I");
    case Warning:
        return QStringLiteral("W");
    case Critical:
        return QStringLiteral("C");
    case Fatal:
        return QStringLiteral("F");
    default:
        return QStringLiteral("?");
    }
}

// Mapped by name because Qt's numbers do not follow severity: QtInfoMsg is 4, which as a Level
// would be Fatal.
LogEntry::Level LogEntry::levelForMessageType(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return Info;
    case QtWarningMsg:
        return Warning;
    case QtCriticalMsg:
        return Critical;
    case QtFatalMsg:
        return Fatal;
    case QtDebugMsg:
    default:
        return Debug;
    }
}

QString LogEntry::isoTimestamp(const QDateTime &timestamp)
{
    // Written by hand: this runs for every message on the logging thread, and
    // QDateTime::toString costs several times more.
    int year = 0;
    int month = 0;
    int day = 0;
    timestamp.date().getDate(&year, &month, &day);
    const QTime time = timestamp.time();
    // The fixed layout has room for four year digits and needs a real time; anything else goes to
    // Qt's formatter.
    if (year < 0 || year > 9999 || !time.isValid()) {
        return timestamp.toString(Qt::ISODateWithMs);
    }
    char16_t text[23];
    // Fills from the right and pads with zeros: put(20, 7, 3) writes "007" at 20 to 22.
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            text[at + i] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        }
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, month, 2);
    text[7] = u'-';
    put(8, day, 2);
    text[10] = u'T';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    text[19] = u'.';
    put(20, time.msec(), 3);
    // The length is passed because the array has no terminator.
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

QString LogEntry::formatRecord(const QDateTime &timestamp, Level level, const QString &category,
                               const QString &message)
{
    const QString time = isoTimestamp(timestamp);
    QString text;
    // The fixed characters and the one-letter label take 7, so 8 avoids a reallocation.
    text.reserve(time.size() + category.size() + message.size() + 8);
    text += time;
    text += QLatin1String(" [");
    text += labelForLevel(level);
    text += QLatin1String("] ");
    text += category;
    text += QLatin1String(": ");
    text += message;
    return text;
}

// Appends, so that many records can share one buffer. Line numbers below 1 count as unknown and
// are left out.
void LogEntry::appendTextLine(QByteArray &out) const
{
    out += formatted.toUtf8();
    if (!file.isEmpty()) {
        out += " (";
        out += file.toUtf8();
        if (line >= 1) {
            out += ':';
            out += QByteArray::number(line);
        }
        out += ')';
    }
    out += '\n';
}
