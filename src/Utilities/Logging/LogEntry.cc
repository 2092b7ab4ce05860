#include "LogEntry.h"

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

QString LogEntry::formatRecord(const QDateTime &timestamp, Level level, const QString &category,
                               const QString &message)
{
    return QStringLiteral("%1 [%2] %3: %4")
        .arg(timestamp.toString(Qt::ISODateWithMs), labelForLevel(level), category, message);
}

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
