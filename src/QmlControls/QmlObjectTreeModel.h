#pragma once

#include "ObjectItemModelBase.h"

#include <QtCore/QList>

// A tree of QObject pointers for QML tree views. Each node holds one object (or
// none) and a free-form node type. The model owns its nodes, never its objects.
// The structure changes only through insertItem/appendItem/removeItem,
// removeChildren and clear; Qt's generic insertRows/removeRows are refused.
class QmlObjectTreeModel : public ObjectItemModelBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

public:
    static constexpr int NodeTypeRole = Qt::UserRole + 2;
    static constexpr int SeparatorRole = Qt::UserRole + 3;

    explicit QmlObjectTreeModel(QObject *parent = nullptr);
    ~QmlObjectTreeModel() override;

    Q_INVOKABLE QObject *getObject(const QModelIndex &index) const;
    Q_INVOKABLE QModelIndex appendItem(QObject *object, const QModelIndex &parentIndex, const QString &nodeType);
    Q_INVOKABLE QModelIndex appendItem(QObject *object, const QModelIndex &parentIndex);
    Q_INVOKABLE QModelIndex appendItem(QObject *object);
    Q_INVOKABLE QModelIndex insertItem(int row, QObject *object, const QModelIndex &parentIndex, const QString &nodeType);
    Q_INVOKABLE QModelIndex insertItem(int row, QObject *object, const QModelIndex &parentIndex);
    Q_INVOKABLE QModelIndex insertItem(int row, QObject *object);
    // Returns the removed node's own object; its descendants' objects stay alive.
    Q_INVOKABLE QObject *removeItem(const QModelIndex &index);
    Q_INVOKABLE int childCount(const QModelIndex &parentIndex) const;
    Q_INVOKABLE int childCount() const;
    Q_INVOKABLE QModelIndex childIndex(int row, const QModelIndex &parentIndex) const;
    Q_INVOKABLE QModelIndex childIndex(int row) const;
    Q_INVOKABLE QModelIndex indexForObject(QObject *object) const;
    Q_INVOKABLE QModelIndex parentIndex(const QModelIndex &index) const;
    Q_INVOKABLE int depth(const QModelIndex &index) const;

    void removeChildren(const QModelIndex &parentIndex);

    int count() const override;
    void setDirty(bool dirty) override;
    void clear() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct TreeNode {
        QObject *object = nullptr;
        TreeNode *parentNode = nullptr;
        QList<TreeNode *> children;
        QString nodeType;

        int row() const;
    };

    // The root for an invalid index; null for an index that names no node of this model.
    TreeNode *_nodeForIndex(const QModelIndex &index) const;
    QModelIndex _indexForNode(TreeNode *node) const;
    bool _isSeparator(const TreeNode *node) const;
    void _disconnectSubtree(TreeNode *node);
    static int _countDescendants(const TreeNode *node);
    static void _deleteSubtree(TreeNode *node);
    QModelIndex _findObject(TreeNode *node, QObject *object) const;

    mutable TreeNode _rootNode;
    int _totalCount = 0;
};
