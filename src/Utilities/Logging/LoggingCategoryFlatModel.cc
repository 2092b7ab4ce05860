/*
 * Keeps the categories as one sorted list and serves it to Qt views and QML through named roles.
 * Items arrive through insertItem, which finds the row, announces it and subscribes to the item's
 * changes. An edit takes the other way: setData passes the new state to the item, whose signal
 * comes back here as dataChanged.
 */
#include "LoggingCategoryFlatModel.h"

#include "OBKLoggingCategoryItem.h"

#include <algorithm>

LoggingCategoryFlatModel::LoggingCategoryFlatModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void LoggingCategoryFlatModel::insertItem(OBKLoggingCategoryItem *item)
{
    // Finds the first entry not less than the new name, so a duplicate name is inserted before its
    // equal. With "Comms.A" and "Comms.C" present, "Comms.B" gets row 1.
    const auto pos = std::lower_bound(_items.cbegin(), _items.cend(), item->fullName(),
                                      [](const OBKLoggingCategoryItem *entry, const QString &name) {
                                          return QString::compare(entry->fullName(), name, Qt::CaseSensitive) < 0;
                                      });
    const int row = static_cast<int>(pos - _items.cbegin());
    // Qt requires the list to change only between these two calls, so the row must be known
    // beforehand.
    beginInsertRows(QModelIndex(), row, row);
    _items.insert(row, item);
    endInsertRows();

    connect(item, &OBKLoggingCategoryItem::enabledChanged, this, [this, item] {
        // Looked up at signal time, because later insertions may have shifted the item from the
        // row it got here.
        const int current = static_cast<int>(_items.indexOf(item));
        if (current >= 0) {
            const QModelIndex changed = index(current);
            emit dataChanged(changed, changed, {EnabledRole});
        }
    });
}

int LoggingCategoryFlatModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a list entry, and entries have no children.
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

QVariant LoggingCategoryFlatModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size()) {
        return QVariant();
    }
    const OBKLoggingCategoryItem *item = _items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FullNameRole:
        return item->fullName();
    case ShortNameRole:
        return item->shortName();
    case EnabledRole:
        return item->enabled();
    default:
        return QVariant();
    }
}

bool LoggingCategoryFlatModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _items.size() || role != EnabledRole) {
        return false;
    }
    _items.at(index.row())->setEnabled(value.toBool());
    // The item signals only a real change; this also makes views read the state again when the
    // same value was written.
    emit dataChanged(index, index, {EnabledRole});
    return true;
}

Qt::ItemFlags LoggingCategoryFlatModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (index.isValid()) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

QHash<int, QByteArray> LoggingCategoryFlatModel::roleNames() const
{
    return categoryRoleNames();
}

QHash<int, QByteArray> LoggingCategoryFlatModel::categoryRoleNames()
{
    // Shared by both models, so the tree model's Roles enum must keep the same numeric values as
    // the one here.
    return {
        {Qt::DisplayRole, "display"},
        {ShortNameRole, "shortName"},
        {FullNameRole, "fullName"},
        {EnabledRole, "categoryEnabled"},
    };
}
