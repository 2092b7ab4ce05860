/*
 * Keeps the state that the object models share: a nesting counter for resets and one dirty flag.
 * Begin and end calls move the counter, and Qt hears of a reset just when it leaves or returns to
 * zero, with countChanged following the end. Objects entering a model pass through _adoptChildren,
 * which keeps the QML engine from deleting them and, on request, wires their dirtyChanged(bool) to
 * _childDirtyChanged by method index. From there a dirty child makes the whole model dirty.
 */
#include "ObjectItemModelBase.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaObject>
#include <QtQml/QJSEngine>

OBK_LOGGING_CATEGORY(ObjectItemModelBaseLog, "API.ObjectItemModelBase")

ObjectItemModelBase::ObjectItemModelBase(QObject *parent)
    : QAbstractItemModel(parent)
{
    _setCppOwnership(this);
}

ObjectItemModelBase::~ObjectItemModelBase()
{
    // The counter never drops below zero, so a value left here means a begin without its end.
    if (_resetModelNestingCount != 0) {
        qCWarning(ObjectItemModelBaseLog)
            << "Destroyed with unbalanced nesting of begin/endResetModel calls - _resetModelNestingCount:"
            << _resetModelNestingCount << this;
    }
}

bool ObjectItemModelBase::isEmpty() const
{
    return count() == 0;
}

void ObjectItemModelBase::beginResetModel()
{
    if (_resetModelNestingCount == 0) {
        qCDebug(ObjectItemModelBaseLog) << "First beginResetModel - calling QAbstractItemModel::beginResetModel" << this;
        QAbstractItemModel::beginResetModel();
    }
    // Two nested pairs take the counter through 1, 2, 1, 0: Qt hears of the first begin and the
    // last end.
    _resetModelNestingCount++;
    qCDebug(ObjectItemModelBaseLog) << "Reset model nesting count" << _resetModelNestingCount << this;
}

void ObjectItemModelBase::endResetModel()
{
    if (_resetModelNestingCount == 0) {
        qCWarning(ObjectItemModelBaseLog) << "endResetModel called without prior beginResetModel";
        return;
    }
    _resetModelNestingCount--;
    qCDebug(ObjectItemModelBaseLog) << "Reset model nesting count" << _resetModelNestingCount << this;
    if (_resetModelNestingCount == 0) {
        qCDebug(ObjectItemModelBaseLog) << "Last endResetModel - calling QAbstractItemModel::endResetModel" << this;
        QAbstractItemModel::endResetModel();
        // Sent after Qt's own end, so listeners read the finished model; it stands in for the
        // signals that _emitCountChangedIfNotNested held back meanwhile.
        emit countChanged(count());
    }
}

void ObjectItemModelBase::_emitCountChangedIfNotNested()
{
    if (_resetModelNestingCount == 0) {
        emit countChanged(count());
    }
}

void ObjectItemModelBase::_childDirtyChanged(bool dirty)
{
    // A child can set the flag but not clear it, because a child reporting clean may have dirty
    // siblings. Clearing is left to setDirty.
    _dirty = _dirty || dirty;
    emit dirtyChanged(_dirty);
}

QHash<int, QByteArray> ObjectItemModelBase::roleNames() const
{
    return {{ObjectRole, "object"}, {TextRole, "text"}};
}

int ObjectItemModelBase::_childDirtySignal(const QObject *object)
{
    // Found by signature, so any class takes part by declaring the signal.
    return object->metaObject()->indexOfSignal("dirtyChanged(bool)");
}

void ObjectItemModelBase::_setChildDirtyConnection(QObject *object, int signalIndex, bool connected)
{
    // Looked up once for all models: base class methods keep their index in derived classes.
    static const int slotIndex = staticMetaObject.indexOfSlot("_childDirtyChanged(bool)");
    if (signalIndex < 0) {
        return;
    }
    if (connected) {
        QMetaObject::connect(object, signalIndex, this, slotIndex);
    } else {
        QMetaObject::disconnect(object, signalIndex, this, slotIndex);
    }
}

void ObjectItemModelBase::_connectChildDirty(QObject *object)
{
    _setChildDirtyConnection(object, _childDirtySignal(object), true);
}

void ObjectItemModelBase::_disconnectChildDirty(QObject *object)
{
    _setChildDirtyConnection(object, _childDirtySignal(object), false);
}

void ObjectItemModelBase::_adoptChildren(const QList<QObject *> &objects, bool connectDirty)
{
    // Bulk loads hand over thousands of objects of one class: the signal is
    // looked up once per run of one class, not once per object.
    const QMetaObject *runMetaObject = nullptr;
    int signalIndex = -1;
    for (QObject *object : objects) {
        _keepFromEngine(object);
        if (!connectDirty) {
            continue;
        }
        // Objects of classes A, A, B cost two lookups; A, B, A cost three, as just the last class
        // is remembered.
        if (object->metaObject() != runMetaObject) {
            runMetaObject = object->metaObject();
            signalIndex = _childDirtySignal(object);
        }
        _setChildDirtyConnection(object, signalIndex, true);
    }
}

void ObjectItemModelBase::_setCppOwnership(QObject *object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
}

void ObjectItemModelBase::_keepFromEngine(QObject *object)
{
    // The engine never deletes an object that has a parent, so only orphans need
    // the mark now; it costs an allocation per object, which long lists feel.
    if (!object->parent()) {
        _setCppOwnership(object);
    }
}
