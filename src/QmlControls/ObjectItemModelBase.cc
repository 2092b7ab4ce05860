#include "ObjectItemModelBase.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QMetaMethod>
#include <QtQml/QJSEngine>

OBK_LOGGING_CATEGORY(ObjectItemModelBaseLog, "API.ObjectItemModelBase")

ObjectItemModelBase::ObjectItemModelBase(QObject *parent)
    : QAbstractItemModel(parent)
{
    _setCppOwnership(this);
}

ObjectItemModelBase::~ObjectItemModelBase()
{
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
    _dirty = _dirty || dirty;
    emit dirtyChanged(_dirty);
}

QHash<int, QByteArray> ObjectItemModelBase::roleNames() const
{
    return {{ObjectRole, "object"}, {TextRole, "text"}};
}

void ObjectItemModelBase::_setChildDirtyConnection(QObject *object, bool connected)
{
    // Found by signature, so any class takes part by declaring the signal.
    const int signalIndex = object->metaObject()->indexOfSignal("dirtyChanged(bool)");
    if (signalIndex < 0) {
        return;
    }
    const QMetaMethod signal = object->metaObject()->method(signalIndex);
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("_childDirtyChanged(bool)"));
    if (connected) {
        connect(object, signal, this, slot);
    } else {
        disconnect(object, signal, this, slot);
    }
}

void ObjectItemModelBase::_connectChildDirty(QObject *object)
{
    _setChildDirtyConnection(object, true);
}

void ObjectItemModelBase::_disconnectChildDirty(QObject *object)
{
    _setChildDirtyConnection(object, false);
}

void ObjectItemModelBase::_setCppOwnership(QObject *object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
}
