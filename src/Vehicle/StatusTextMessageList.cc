/*
 * Stores formatted texts oldest first but shows them newest first, so a new text is an append to
 * the storage and an insertion at row 0 for the views, while the oldest one leaves as the last
 * row. add() and clear() wrap each change of the storage in the model's begin and end calls and
 * emit the property signals only afterwards.
 */
#include "StatusTextMessageList.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(StatusTextMessageListLog, "Vehicle.StatusTextMessageList")

StatusTextMessageList::StatusTextMessageList(QObject *parent)
    : QAbstractListModel(parent)
{
}

int StatusTextMessageList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant StatusTextMessageList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || (role != TextRole && role != Qt::DisplayRole)) {
        return QVariant();
    }
    // With 3 texts, row 0 reads entry 3 - 1 - 0 = 2, the newest, and row 2 reads entry 0.
    return _texts.at(_texts.size() - 1 - index.row());
}

QHash<int, QByteArray> StatusTextMessageList::roleNames() const
{
    return {{TextRole, QByteArrayLiteral("text")}};
}

void StatusTextMessageList::add(const QString &formatted)
{
    // Taken before the removal: at the bound one text goes and one comes, so the count ends as it
    // began and only the dropped signal is due.
    const int before = count();
    if (before >= kMaxMessages) {
        const int last = count() - 1;
        beginRemoveRows(QModelIndex(), last, last);
        _texts.removeFirst();
        endRemoveRows();
        if (_dropped++ == 0) {
            qCDebug(StatusTextMessageListLog) << "more than" << kMaxMessages << "messages: the oldest are let go";
        }
    }
    beginInsertRows(QModelIndex(), 0, 0);
    _texts.append(formatted);
    endInsertRows();
    // Told once the list is whole again.
    if (count() != before) {
        emit countChanged();
    } else {
        emit droppedChanged();
    }
}

void StatusTextMessageList::clear()
{
    const bool hadDropped = _dropped != 0;
    const bool hadTexts = !_texts.isEmpty();
    beginResetModel();
    // Not just emptied: a full list's storage goes back too.
    _texts = QList<QString>();
    _dropped = 0;
    endResetModel();
    if (hadTexts) {
        emit countChanged();
    }
    if (hadDropped) {
        emit droppedChanged();
    }
}
