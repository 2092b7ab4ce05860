#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QmlObjectTreeModel;

// The rows of a two-level QmlObjectTreeModel as one list: each top-level node (a group), followed
// by its children while its node type is one of the expanded ones. A list view over it makes
// delegates only for the rows near its view, where a view of the tree itself made one per node.
// Roles: the tree's own, and `isGroup`, `groupNodeType` and `childRow` (-1 for a group's row).
class QmlObjectTreeListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectTreeModel *sourceModel READ sourceModel WRITE setSourceModel NOTIFY sourceModelChanged)
    Q_PROPERTY(QStringList expandedNodeTypes READ expandedNodeTypes WRITE setExpandedNodeTypes NOTIFY
                   expandedNodeTypesChanged)

public:
    static constexpr int IsGroupRole = Qt::UserRole + 100;
    static constexpr int GroupNodeTypeRole = Qt::UserRole + 101;
    static constexpr int ChildRowRole = Qt::UserRole + 102;

    explicit QmlObjectTreeListModel(QObject *parent = nullptr);
    ~QmlObjectTreeListModel() override;

    QmlObjectTreeModel *sourceModel() const { return _source; }
    void setSourceModel(QmlObjectTreeModel *source);
    QStringList expandedNodeTypes() const { return _expandedNodeTypes; }
    void setExpandedNodeTypes(const QStringList &nodeTypes);

    // The list row that shows `object`, -1 where none does (not in the tree, or its group closed).
    Q_INVOKABLE int rowForObject(QObject *object) const;
    // The list row of the group of that node type, -1 for none.
    Q_INVOKABLE int rowForGroup(const QString &nodeType) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceModelChanged();
    void expandedNodeTypesChanged();

private:
    struct Group
    {
        QString nodeType;
        int children = 0;
        bool expanded = false;
    };

    // The list row of group `group`'s own row.
    int _groupRow(int group) const;
    // The tree's index shown at list row `row`.
    QModelIndex _sourceIndex(int row) const;
    void _rebuild();
    void _beginReset();
    void _endReset();
    void _rowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void _rowsInserted(const QModelIndex &parent, int first, int last);
    void _rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void _rowsRemoved(const QModelIndex &parent, int first, int last);
    void _dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    // The group whose children `parent` names, -1 for the top level or a deeper node.
    int _groupOf(const QModelIndex &parent) const;

    QPointer<QmlObjectTreeModel> _source;
    QStringList _expandedNodeTypes;
    QList<Group> _groups;
    // A change of the tree this list passes on: begun before the tree changes, ended after.
    bool _changePending = false;
    bool _resetPending = false;
};
