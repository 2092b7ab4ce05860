/*
 * Translates a log record into what table views and QML delegates ask for by column and role.
 * Single and batched requests both fetch the record through entryAt and pass it to one value
 * function, so they cannot disagree. A row without a record gives empty values.
 */
#include "LogEntryTableModel.h"

#include "LogEntry.h"

LogEntryTableModel::LogEntryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Only the displayed text of the Time column depends on this flag, so just that column and role
// are announced as changed.
void LogEntryTableModel::setTimestampAsElapsed(bool elapsed)
{
    if (elapsed == _timestampAsElapsed) {
        return;
    }
    _timestampAsElapsed = elapsed;
    const int rows = rowCount();
    // Without rows the lower index would be built from row -1 and be invalid.
    if (rows > 0) {
        emit dataChanged(index(0, LogEntry::TimestampColumn), index(rows - 1, LogEntry::TimestampColumn),
                         {Qt::DisplayRole});
    }
}

int LogEntryTableModel::columnCount(const QModelIndex &parent) const
{
    // Records have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : LogEntry::ColumnCount;
}

QVariant LogEntryTableModel::data(const QModelIndex &index, int role) const
{
    const LogEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    return entry ? _value(*entry, index.column(), role) : QVariant();
}

// Looks the record up once for all requested roles. Without a record each role is still written,
// with an invalid value, so nothing stale remains in the span.
void LogEntryTableModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    const LogEntry *entry = index.isValid() ? entryAt(index.row()) : nullptr;
    for (QModelRoleData &roleData : roleDataSpan) {
        roleData.setData(entry ? _value(*entry, index.column(), roleData.role()) : QVariant());
    }
}

QVariant LogEntryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Replaces the base class's row numbers too: vertical headers stay empty.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case LogEntry::MessageColumn:
        return QStringLiteral("Message");
    case LogEntry::CategoryColumn:
        return QStringLiteral("Category");
    case LogEntry::TimestampColumn:
        return QStringLiteral("Time");
    case LogEntry::SourceColumn:
        return QStringLiteral("Source");
    default:
        return QVariant();
    }
}

// These are the names QML delegates use. A new role needs an entry here, in the enum and in
// _value.
QHash<int, QByteArray> LogEntryTableModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {Qt::DisplayRole, "display"},    {TimestampRole, "timestamp"}, {LevelRole, "level"},
        {LevelLabelRole, "levelLabel"},  {CategoryRole, "category"},   {MessageRole, "message"},
        {FormattedRole, "formatted"},    {FileRole, "file"},           {FunctionRole, "function"},
        {LineRole, "line"},              {ThreadIdRole, "threadId"},
    };
    return names;
}

// The column matters only for the display role; the other roles give the same value in every
// column.
QVariant LogEntryTableModel::_value(const LogEntry &entry, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case LogEntry::MessageColumn:
            // Reads like "W Disk full". The explicit QString matters where string concatenation
            // yields a builder expression instead of a string.
            return QString(entry.levelLabel() + QLatin1Char(' ') + entry.message);
        case LogEntry::CategoryColumn:
            return entry.category;
        case LogEntry::TimestampColumn:
            if (_timestampAsElapsed) {
                // Milliseconds become seconds with three decimals: 12345 shows as "12.345" and 5
                // as "0.005".
                return QString::number(static_cast<double>(entry.elapsedMs) / 1000.0, 'f', 3);
            }
            return entry.timestamp.toString(QStringLiteral("hh:mm:ss.zzz"));
        case LogEntry::SourceColumn:
            if (entry.file.isEmpty()) {
                return QString();
            }
            // Line numbers start at 1, so a smaller one means unknown and only the file name is
            // shown.
            if (entry.line < 1) {
                return entry.file;
            }
            return QStringLiteral("%1:%2").arg(entry.file).arg(entry.line);
        default:
            return QVariant();
        }
    case TimestampRole:
        return entry.timestamp;
    case LevelRole:
        // Handed out as a plain number, so levels can be compared by severity.
        return static_cast<int>(entry.level);
    case LevelLabelRole:
        return entry.levelLabel();
    case CategoryRole:
        return entry.category;
    case MessageRole:
        return entry.message;
    case FormattedRole:
        return entry.formatted;
    case FileRole:
        return entry.file;
    case FunctionRole:
        return entry.function;
    case LineRole:
        return entry.line;
    case ThreadIdRole:
        // Hexadecimal text without a prefix, 255 being "ff". A string also keeps all 64 bits in
        // QML, whose numbers are exact only up to 53 bits.
        return QString::number(entry.threadId, 16);
    default:
        return QVariant();
    }
}
