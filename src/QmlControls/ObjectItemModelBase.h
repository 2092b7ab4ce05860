#pragma once

#include <QtCore/QAbstractItemModel>
#include <QtQml/qqmlregistration.h>

// What every object model given to QML shares: nested resets of which only the
// outermost pair reaches Qt, the count and dirty properties, the "object" and
// "text" roles, and a dirty flag that follows the children's dirtyChanged(bool).
class ObjectItemModelBase : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    static constexpr int ObjectRole = Qt::UserRole;
    static constexpr int TextRole = Qt::UserRole + 1;

    explicit ObjectItemModelBase(QObject *parent = nullptr);
    ~ObjectItemModelBase() override;

    virtual int count() const = 0;
    virtual bool isEmpty() const;
    virtual void setDirty(bool dirty) = 0;
    virtual void clear() = 0;

    bool dirty() const { return _dirty; }

    // Nestable: only the outermost pair reaches QAbstractItemModel.
    void beginResetModel();
    void endResetModel();

    QHash<int, QByteArray> roleNames() const override;

    // For children inserted without a dirty connection (see
    // QmlObjectListModel::insertReporting): what their dirtyChanged(bool) would deliver.
    void reportChildDirty(bool dirty) { _childDirtyChanged(dirty); }

signals:
    void countChanged(int count);
    void dirtyChanged(bool dirty);

protected slots:
    void _childDirtyChanged(bool dirty);

protected:
    void _emitCountChangedIfNotNested();
    // Any class takes part in dirty tracking by declaring dirtyChanged(bool).
    void _connectChildDirty(QObject *object);
    void _disconnectChildDirty(QObject *object);
    // Ownership and, unless they report by call, dirty connection for objects
    // entering the model (none null).
    void _adoptChildren(const QList<QObject *> &objects, bool connectDirty = true);
    // Native ownership: the QML engine must never delete what a model hands it.
    static void _setCppOwnership(QObject *object);
    // Native ownership for an object without a parent; a parent already keeps the
    // engine's collector away. Objects handed out through get() are marked then.
    static void _keepFromEngine(QObject *object);

    bool _dirty = false;
    int _resetModelNestingCount = 0;

private:
    // Method index of the object's dirtyChanged(bool), -1 without one.
    static int _childDirtySignal(const QObject *object);
    void _setChildDirtyConnection(QObject *object, int signalIndex, bool connected);
};
