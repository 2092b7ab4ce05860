/*
 * Fixes the shape of an item model to a one-column list and leaves storage, row count and data to
 * derived classes. removeOne, contains and clearAndDeleteContents let callers work by object
 * pointer without knowing the concrete list.
 */
#pragma once

#include "ObjectItemModelBase.h"

// The flat, one-column shape of a list model of objects.
class ObjectListModelBase : public ObjectItemModelBase
{
    Q_OBJECT

public:
    explicit ObjectListModelBase(QObject *parent = nullptr);
    ~ObjectListModelBase() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

    virtual void clearAndDeleteContents() = 0;
    virtual QObject *removeOne(const QObject *object) = 0;
    virtual bool contains(const QObject *object) const = 0;
};
