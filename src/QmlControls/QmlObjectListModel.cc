/*
 * Keeps a list of object pointers and tells views, the count and the dirty flag about changes to
 * it. Inserts first adopt the objects, so that the engine does not delete them and their dirty
 * signals can be connected, then put them in the list between Qt's begin and end calls. removeAt()
 * undoes the dirty connection and leaves the list work to removeRows(). While a reset is open the
 * row signals are left out, since its end makes views read the list afresh.
 */
#include "QmlObjectListModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(QmlObjectListModelLog, "API.QmlObjectListModel")

QmlObjectListModel::QmlObjectListModel(QObject *parent)
    : ObjectListModelBase(parent)
{
}

QmlObjectListModel::~QmlObjectListModel() = default;

QObject *QmlObjectListModel::get(int index)
{
    if (index < 0 || index >= _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "InternalError: Invalid index - index:count" << index << _objectList.count()
                                         << this;
        return nullptr;
    }
    // A method's result would otherwise pass to the engine's collector.
    QObject *object = _objectList[index];
    if (object) {
        _setCppOwnership(object);
    }
    return object;
}

// The quiet counterpart of get(): an index out of range gives null without a warning, and the
// object's ownership is not touched.
QObject *QmlObjectListModel::objectAt(int index) const
{
    if (index < 0 || index >= _objectList.count()) {
        return nullptr;
    }
    return _objectList[index];
}

int QmlObjectListModel::rowCount(const QModelIndex &parent) const
{
    // A list has rows only under the root; views and model testers rely on it.
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(_objectList.count());
}

QVariant QmlObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _objectList.count()) {
        return QVariant();
    }
    QObject *object = _objectList[index.row()];
    switch (role) {
    case ObjectRole:
        return QVariant::fromValue(object);
    case TextRole:
        return object ? QVariant(object->objectName()) : QVariant();
    default:
        return QVariant();
    }
}

bool QmlObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _objectList.count() || role != ObjectRole) {
        return false;
    }
    // A value that holds no QObject pointer stores null, which the other methods allow for.
    _objectList.replace(index.row(), value.value<QObject *>());
    // An empty role list means that all roles may have changed, as the text changes with the
    // object.
    emit dataChanged(index, index, {});
    return true;
}

bool QmlObjectListModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (position < 0 || position > _objectList.count() + 1) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << _objectList.count() << this;
    }
    if (_resetModelNestingCount > 0) {
        return true;
    }
    // Announce only rows that exist.
    if (rows <= 0 || position < 0 || position + rows > _objectList.count()) {
        // In a list of 5, position 4 with 2 rows would reach past the end, so nothing is
        // announced.
        return true;
    }
    beginInsertRows(QModelIndex(), position, position + rows - 1);
    endInsertRows();
    _emitCountChangedIfNotNested();
    return true;
}

bool QmlObjectListModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    const int listCount = static_cast<int>(_objectList.count());
    if (position < 0 || position >= listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid position - position:count" << position << listCount << this;
        return true;
    }
    if (position + rows > listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid rows - position:rows:count" << position << rows << listCount << this;
        // For 5 objects, position 3 and 4 rows, this leaves 2 rows to remove.
        rows = listCount - position;
    }
    if (rows <= 0) {
        return true;
    }
    const bool nested = _resetModelNestingCount > 0;
    if (!nested) {
        beginRemoveRows(QModelIndex(), position, position + rows - 1);
    }
    for (int i = 0; i < rows; ++i) {
        // Each removal moves the next object down to position, so the index stays fixed.
        _objectList.removeAt(position);
    }
    if (!nested) {
        endRemoveRows();
        _emitCountChangedIfNotNested();
    }
    return true;
}

void QmlObjectListModel::_markDirty()
{
    // Signals just the change from clean to dirty, so a long run of edits costs one signal.
    if (!_dirty) {
        _dirty = true;
        emit dirtyChanged(true);
    }
}

void QmlObjectListModel::insert(int index, QObject *object)
{
    const int listCount = static_cast<int>(_objectList.count());
    if (index < 0 || index > listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << listCount << this;
        index = qBound(0, index, listCount);
    }
    // A null object is allowed here and still takes a row; adopting reads the object, so null must
    // skip it.
    if (object) {
        _adoptChildren({object});
    }
    _insertObjects(index, {object});
}

void QmlObjectListModel::insert(int index, const QList<QObject *> &objects)
{
    _insertAdopted(index, objects, true);
}

void QmlObjectListModel::insertReporting(int index, const QList<QObject *> &objects)
{
    _insertAdopted(index, objects, false);
}

void QmlObjectListModel::_insertAdopted(int index, const QList<QObject *> &objects, bool connectDirty)
{
    const int listCount = static_cast<int>(_objectList.count());
    if (index < 0 || index > listCount) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << listCount << this;
        index = qBound(0, index, listCount);
    }
    if (objects.isEmpty()) {
        // Nothing to announce: with no objects the last row would lie before the first.
        return;
    }
    _adoptChildren(objects, connectDirty);
    _insertObjects(index, objects);
}

void QmlObjectListModel::_insertObjects(int index, const QList<QObject *> &objects)
{
    // Views must hear of the rows before the list changes, as Qt's model contract says.
    const bool nested = _resetModelNestingCount > 0;
    if (!nested) {
        // Three objects at index 2 are announced as rows 2 to 4.
        beginInsertRows(QModelIndex(), index, index + static_cast<int>(objects.count()) - 1);
    }
    int position = index;
    for (QObject *object : objects) {
        _objectList.insert(position++, object);
    }
    if (!nested) {
        endInsertRows();
        _emitCountChangedIfNotNested();
    }
    // Done last so that listeners to dirtyChanged find the new objects in the list; it also
    // happens inside a reset.
    _markDirty();
}

void QmlObjectListModel::append(QObject *object)
{
    insert(count(), object);
}

void QmlObjectListModel::append(const QList<QObject *> &objects)
{
    insert(count(), objects);
}

QObject *QmlObjectListModel::removeAt(int index)
{
    if (index < 0 || index >= _objectList.count()) {
        qCWarning(QmlObjectListModelLog) << "Invalid index - index:count" << index << _objectList.count() << this;
        return nullptr;
    }
    QObject *object = _objectList[index];
    if (object) {
        // Without this a removed object, still alive with the caller, would go on marking this
        // list dirty.
        _disconnectChildDirty(object);
    }
    removeRows(index, 1);
    _markDirty();
    return object;
}

QObject *QmlObjectListModel::removeOne(const QObject *object)
{
    const int index = indexOf(object);
    if (index < 0) {
        return nullptr;
    }
    return removeAt(index);
}

bool QmlObjectListModel::contains(const QObject *object) const
{
    return indexOf(object) >= 0;
}

int QmlObjectListModel::indexOf(const QObject *object) const
{
    return static_cast<int>(_objectList.indexOf(const_cast<QObject *>(object)));
}

int QmlObjectListModel::count() const
{
    return rowCount();
}

bool QmlObjectListModel::isEmpty() const
{
    return rowCount() == 0;
}

void QmlObjectListModel::setDirty(bool dirty)
{
    if (dirty == _dirty) {
        return;
    }
    // Set before the loop: a child going clean may signal back into _childDirtyChanged, which
    // would otherwise still announce the old dirty state.
    _dirty = dirty;
    if (!dirty) {
        // Marking the list clean marks its objects clean too.
        for (QObject *object : std::as_const(_objectList)) {
            // Setting the property on an object that lacks it would add a dynamic one.
            if (object && object->property("dirty").isValid()) {
                object->setProperty("dirty", false);
            }
        }
    }
    emit dirtyChanged(_dirty);
}

void QmlObjectListModel::clear()
{
    // Forgets the pointers but deletes nothing; the count is signalled by endResetModel(), once
    // any outer reset has ended too.
    beginResetModel();
    _objectList.clear();
    endResetModel();
}

void QmlObjectListModel::clearAndDeleteContents()
{
    // Must precede clear(), which empties the list. deleteLater() waits for the event loop, so
    // clear() runs while the objects still exist.
    for (QObject *object : std::as_const(_objectList)) {
        if (object) {
            object->deleteLater();
        }
    }
    clear();
}
