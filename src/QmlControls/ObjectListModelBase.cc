/*
 * Answers Qt's structural questions for a flat list: one column, no parents, and rows only under
 * the root. The number of rows comes from the derived model's rowCount().
 */
#include "ObjectListModelBase.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(ObjectListModelBaseLog, "API.ObjectListModelBase")

ObjectListModelBase::ObjectListModelBase(QObject *parent)
    : ObjectItemModelBase(parent)
{
}

ObjectListModelBase::~ObjectListModelBase() = default;

QModelIndex ObjectListModelBase::index(int row, int column, const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children; this agrees with hasChildren().
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount()) {
        return QModelIndex();
    }
    return createIndex(row, 0);
}

QModelIndex ObjectListModelBase::parent(const QModelIndex &index) const
{
    Q_UNUSED(index)
    return QModelIndex();
}

int ObjectListModelBase::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

bool ObjectListModelBase::hasChildren(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return false;
    }
    return rowCount() > 0;
}
