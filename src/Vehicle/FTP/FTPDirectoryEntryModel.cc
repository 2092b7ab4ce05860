/*
 * Turns the raw lines of a directory listing into sorted entries and serves them to a view as a
 * flat, read-only list. parseListing is static and touches no model state; its result reaches the
 * rows only when a caller hands it to setEntries, which swaps the whole list inside a model reset.
 */
#include "FTPDirectoryEntryModel.h"

#include "Utilities/FileSystem/OBKFileHelper.h"

#include <algorithm>

FTPDirectoryEntryModel::FTPDirectoryEntryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void FTPDirectoryEntryModel::setEntries(const QList<Entry> &entries)
{
    const int before = count();
    beginResetModel();
    _entries = entries;
    endResetModel();
    // Replacing three entries with three others resets the views but emits no countChanged.
    if (count() != before) {
        emit countChanged();
    }
}

QList<FTPDirectoryEntryModel::Entry> FTPDirectoryEntryModel::parseListing(const QStringList &lines)
{
    QList<Entry> entries;
    for (const QString &line : lines) {
        if (line.isEmpty() || (line.at(0) != QLatin1Char('F') && line.at(0) != QLatin1Char('D'))) {
            continue;
        }
        // "Flog.bin\t2048\t1700000000" splits into name, size and time. A bare "F" still yields
        // one empty field, so at(0) is valid and the name check drops the line.
        const QStringList fields = line.mid(1).split(QLatin1Char('\t'));
        Entry entry;
        entry.name = fields.at(0);
        if (entry.name.isEmpty() || entry.name == QLatin1String(".") || entry.name == QLatin1String("..")) {
            continue;
        }
        entry.isDirectory = line.at(0) == QLatin1Char('D');
        if (!entry.isDirectory) {
            if (fields.size() < 2) {
                continue;
            }
            bool ok = false;
            entry.size = fields.at(1).toLongLong(&ok);
            // toLongLong accepts a leading plus, so "+5" has to be refused separately.
            if (!ok || entry.size < 0 || fields.at(1).startsWith(QLatin1Char('+'))) {
                continue;
            }
            if (fields.size() >= 3) {
                const qint64 seconds = fields.at(2).toLongLong(&ok);
                // An unreadable or zero time keeps the entry but leaves modTime invalid, which
                // HasModTimeRole reports as false.
                if (ok && seconds > 0) {
                    entry.modTime = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
                }
            }
        }
        entries.append(entry);
    }
    // Names differing only in case compare equal, and the stable sort keeps them in listing order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.isDirectory != b.isDirectory) {
            return a.isDirectory;
        }
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

int FTPDirectoryEntryModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : count();
}

QVariant FTPDirectoryEntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const Entry &entry = _entries.at(index.row());
    switch (role) {
    case NameRole:
        return entry.name;
    case IsDirectoryRole:
        return entry.isDirectory;
    case SizeRole:
        return entry.size;
    case SizeStrRole:
        return entry.isDirectory ? QString() : formatByteSize(quint64(entry.size));
    case ModTimeRole:
        return entry.modTime;
    case HasModTimeRole:
        return entry.modTime.isValid();
    default:
        return {};
    }
}

QHash<int, QByteArray> FTPDirectoryEntryModel::roleNames() const
{
    return {
        {NameRole, "name"},           {IsDirectoryRole, "isDirectory"}, {SizeRole, "size"},
        {SizeStrRole, "sizeStr"},     {ModTimeRole, "modTime"},         {HasModTimeRole, "hasModTime"},
    };
}
