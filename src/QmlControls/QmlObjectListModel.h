#pragma once

#include "ObjectListModelBase.h"

#include <QtCore/QList>

// The list of QObject pointers that QML shows; delegates reach each object
// through the "object" role. The model never owns its objects, except that
// clearAndDeleteContents() schedules their deletion.
class QmlObjectListModel : public ObjectListModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    explicit QmlObjectListModel(QObject *parent = nullptr);
    ~QmlObjectListModel() override;

    Q_INVOKABLE QObject *get(int index);
    QObject *objectAt(int index) const;
    template<class T>
    T value(int index) const
    {
        return qobject_cast<T>(objectAt(index));
    }

    void insert(int index, QObject *object);
    void insert(int index, const QList<QObject *> &objects);
    void append(QObject *object);
    void append(const QList<QObject *> &objects);
    // As insert, for objects that call reportChildDirty themselves: a connection
    // per object costs more than the object on boundaries of 100,000 vertices.
    void insertReporting(int index, const QList<QObject *> &objects);
    // The object stays alive and belongs to the caller.
    QObject *removeAt(int index);

    int count() const override;
    bool isEmpty() const override;
    void setDirty(bool dirty) override;
    void clear() override;
    void clearAndDeleteContents() override;
    QObject *removeOne(const QObject *object) override;
    bool contains(const QObject *object) const override;
    int indexOf(const QObject *object) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Notification only: the objects are already in the list.
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;

private:
    void _markDirty();
    void _insertObjects(int index, const QList<QObject *> &objects);
    void _insertAdopted(int index, const QList<QObject *> &objects, bool connectDirty);

    QList<QObject *> _objectList;
};
