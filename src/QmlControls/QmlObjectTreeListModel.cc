/*
 * Shows a two-level tree as a flat list, so that a plain list view can display groups and their
 * children. `_groups` caches each top-level node's type, child count and open state, and row
 * arithmetic runs on that cache, not on the tree. Data is not copied: data() maps a list row back
 * to a tree index and asks the tree. The source's signals come in pairs: the "about to" handler
 * opens a change here, and the matching handler updates the cache and closes it. The cache must
 * match the rows already announced to views, so it changes only between those two steps, or
 * silently for closed groups.
 */
#include "QmlObjectTreeListModel.h"

#include "QmlControls/QmlObjectTreeModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(QmlObjectTreeListModelLog, "API.QmlObjectTreeListModel")

QmlObjectTreeListModel::QmlObjectTreeListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

QmlObjectTreeListModel::~QmlObjectTreeListModel() = default;

void QmlObjectTreeListModel::setSourceModel(QmlObjectTreeModel *source)
{
    if (source == _source) {
        return;
    }
    // The whole swap sits inside one reset, because rowCount() reads `_groups` and views must not
    // see the new source with the old groups.
    beginResetModel();
    // A source that is replaced but still alive would otherwise go on changing the groups of its
    // successor.
    if (_source) {
        (void) disconnect(_source, nullptr, this, nullptr);
    }
    _source = source;
    // Resets, layout changes and moves all end in a full rebuild. Only inserts, removals and data
    // changes below a group are passed on row by row.
    if (source) {
        (void) connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &QmlObjectTreeListModel::_beginReset);
        (void) connect(source, &QAbstractItemModel::modelReset, this, &QmlObjectTreeListModel::_endReset);
        (void) connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &QmlObjectTreeListModel::_beginReset);
        (void) connect(source, &QAbstractItemModel::layoutChanged, this, &QmlObjectTreeListModel::_endReset);
        (void) connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, &QmlObjectTreeListModel::_beginReset);
        (void) connect(source, &QAbstractItemModel::rowsMoved, this, &QmlObjectTreeListModel::_endReset);
        (void) connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                       &QmlObjectTreeListModel::_rowsAboutToBeInserted);
        (void) connect(source, &QAbstractItemModel::rowsInserted, this, &QmlObjectTreeListModel::_rowsInserted);
        (void) connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                       &QmlObjectTreeListModel::_rowsAboutToBeRemoved);
        (void) connect(source, &QAbstractItemModel::rowsRemoved, this, &QmlObjectTreeListModel::_rowsRemoved);
        (void) connect(source, &QAbstractItemModel::dataChanged, this, &QmlObjectTreeListModel::_dataChanged);
        // Gone before this list: nothing is left to show.
        (void) connect(source, &QObject::destroyed, this, [this] {
            // Qt clears the QPointer before it emits destroyed(), so `_source` is already null
            // here; the cached groups are what still gives rows and must go too.
            beginResetModel();
            _groups.clear();
            endResetModel();
        });
    }
    _rebuild();
    endResetModel();
    emit sourceModelChanged();
}

void QmlObjectTreeListModel::setExpandedNodeTypes(const QStringList &nodeTypes)
{
    // The comparison respects order, so the same types in another order pass this test. No group
    // then changes state, but the property signal is still emitted.
    if (nodeTypes == _expandedNodeTypes) {
        return;
    }
    // Stored even for types that no group has at present: _rebuild() consults the list when such a
    // group turns up.
    _expandedNodeTypes = nodeTypes;
    // Each group that opens or closes inserts or removes its children alone: the rows of the
    // other groups keep their delegates.
    for (int group = 0; group < _groups.count(); ++group) {
        Group &entry = _groups[group];
        const bool expanded = nodeTypes.contains(entry.nodeType);
        if (expanded == entry.expanded) {
            continue;
        }
        // _groupRow() already counts the groups handled earlier in this loop in their new state,
        // which is what views have been told by then. With group 0 just opened on 3 children,
        // group 1 sits at row 4 and its children start at row 5.
        const int first = _groupRow(group) + 1;
        // An empty group has no rows to announce, and the range would end before it starts, so
        // only the flag flips.
        if (entry.children == 0) {
            entry.expanded = expanded;
        } else if (expanded) {
            beginInsertRows(QModelIndex(), first, first + entry.children - 1);
            // Flipped between begin and end, as this flag is what makes rowCount() include the
            // children.
            entry.expanded = true;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), first, first + entry.children - 1);
            entry.expanded = false;
            endRemoveRows();
        }
    }
    emit expandedNodeTypesChanged();
}

// Sums the rows of the groups before this one: one for each group's own row, plus its children
// while it is open. With an open group of 3 children followed by a closed one of 2, group 2 starts
// at row 1 + 3 + 1 = 5.
int QmlObjectTreeListModel::_groupRow(int group) const
{
    int row = 0;
    for (int i = 0; i < group; ++i) {
        row += 1 + (_groups.at(i).expanded ? _groups.at(i).children : 0);
    }
    return row;
}

// Walks the groups, using up `row` until it falls inside one. With an open first group of 3
// children, row 2 becomes 1 after the group's own row and names child 1. Row 4 becomes 3, which is
// past the children, then 0, which is the second group's own row. A row past the end gives an
// invalid index.
QModelIndex QmlObjectTreeListModel::_sourceIndex(int row) const
{
    if (!_source || row < 0) {
        return QModelIndex();
    }
    for (int group = 0; group < _groups.count(); ++group) {
        if (row == 0) {
            return _source->index(group, 0);
        }
        --row;
        const Group &entry = _groups.at(group);
        if (entry.expanded) {
            if (row < entry.children) {
                return _source->index(row, 0, _source->index(group, 0));
            }
            row -= entry.children;
        }
    }
    return QModelIndex();
}

int QmlObjectTreeListModel::_groupOf(const QModelIndex &parent) const
{
    // A parent that has a parent itself lies below the two levels shown, so changes under it have
    // no row here. The bound guards against a top-level row that the cache does not hold.
    if (!parent.isValid() || parent.parent().isValid() || parent.row() >= _groups.count()) {
        return -1;
    }
    return parent.row();
}

// Reads the groups afresh from the tree. It changes the row count without telling views, so
// callers run it inside a reset. The open state depends on the node type alone, so groups of the
// same type open and close together.
void QmlObjectTreeListModel::_rebuild()
{
    _groups.clear();
    if (!_source) {
        return;
    }
    const int count = _source->rowCount();
    _groups.reserve(count);
    for (int row = 0; row < count; ++row) {
        const QModelIndex index = _source->index(row, 0);
        const QString nodeType = _source->data(index, QmlObjectTreeModel::NodeTypeRole).toString();
        _groups.append({nodeType, _source->rowCount(index), _expandedNodeTypes.contains(nodeType)});
    }
}

void QmlObjectTreeListModel::_beginReset()
{
    // The flag lets only the first of several begin signals open a reset, and _endReset() close it
    // only if one is open, so that Qt's begin and end calls stay paired.
    if (!_resetPending) {
        _resetPending = true;
        beginResetModel();
    }
}

void QmlObjectTreeListModel::_endReset()
{
    if (_resetPending) {
        _resetPending = false;
        // The tree has its final shape by now, and the cache must be right before endResetModel()
        // makes views read again.
        _rebuild();
        endResetModel();
    }
}

void QmlObjectTreeListModel::_rowsAboutToBeInserted(const QModelIndex &parent, int first, int last)
{
    if (!parent.isValid()) {
        // A group of its own: rare enough to show the list anew.
        _beginReset();
        return;
    }
    const int group = _groupOf(parent);
    if (group >= 0 && _groups.at(group).expanded) {
        // Child `first` of the group in list rows: its own row, one to step past it, then the
        // offset. For a group at row 4 and first = last = 2, the new row is 7.
        const int at = _groupRow(group) + 1 + first;
        beginInsertRows(QModelIndex(), at, at + last - first);
        // Tells _rowsInserted() that a beginInsertRows() is waiting for its end. For a closed
        // group nothing is begun, so nothing may be ended.
        _changePending = true;
    }
}

void QmlObjectTreeListModel::_rowsInserted(const QModelIndex &parent, int first, int last)
{
    if (!parent.isValid()) {
        _endReset();
        return;
    }
    const int group = _groupOf(parent);
    if (group < 0) {
        return;
    }
    // Counted for closed groups as well, or opening the group later would announce the wrong
    // number of rows. For an open one this falls between begin and end, as Qt requires.
    _groups[group].children += last - first + 1;
    if (_changePending) {
        _changePending = false;
        endInsertRows();
    }
}

void QmlObjectTreeListModel::_rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    // Losing a top-level node shifts the number of each group after it, so the cache is rebuilt
    // through a reset, as for an insert.
    if (!parent.isValid()) {
        _beginReset();
        return;
    }
    const int group = _groupOf(parent);
    if (group >= 0 && _groups.at(group).expanded) {
        const int at = _groupRow(group) + 1 + first;
        beginRemoveRows(QModelIndex(), at, at + last - first);
        _changePending = true;
    }
}

void QmlObjectTreeListModel::_rowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (!parent.isValid()) {
        _endReset();
        return;
    }
    const int group = _groupOf(parent);
    if (group < 0) {
        return;
    }
    // The old count has to stand until the tree has dropped the rows: _rowsAboutToBeRemoved()
    // works out its range while they still exist.
    _groups[group].children -= last - first + 1;
    if (_changePending) {
        _changePending = false;
        endRemoveRows();
    }
}

void QmlObjectTreeListModel::_dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QList<int> &roles)
{
    // The cache may not match the tree during a reset, and views read everything again when it
    // ends.
    if (_resetPending) {
        return;
    }
    const QModelIndex parent = topLeft.parent();
    if (!parent.isValid()) {
        // Neighbouring groups in the tree may have open children between them in the list, so each
        // group row gets a signal of its own instead of one range.
        for (int group = topLeft.row(); group <= bottomRight.row() && group < _groups.count(); ++group) {
            const QModelIndex row = index(_groupRow(group));
            emit dataChanged(row, row, roles);
        }
        return;
    }
    const int group = _groupOf(parent);
    // Children of one group are contiguous in the list, so one range is enough. Those of a closed
    // group have no rows to refresh.
    if (group >= 0 && _groups.at(group).expanded) {
        const int at = _groupRow(group) + 1;
        emit dataChanged(index(at + topLeft.row()), index(at + bottomRight.row()), roles);
    }
}

int QmlObjectTreeListModel::rowForObject(QObject *object) const
{
    // Within a reset the tree and the cached counts may disagree, so no row number would be
    // reliable.
    if (!_source || !object || _resetPending) {
        return -1;
    }
    const QModelIndex found = _source->indexForObject(object);
    if (!found.isValid()) {
        return -1;
    }
    const QModelIndex parent = found.parent();
    if (!parent.isValid()) {
        return found.row() < _groups.count() ? _groupRow(found.row()) : -1;
    }
    const int group = _groupOf(parent);
    return group >= 0 && _groups.at(group).expanded ? _groupRow(group) + 1 + found.row() : -1;
}

int QmlObjectTreeListModel::rowForGroup(const QString &nodeType) const
{
    for (int group = 0; group < _groups.count(); ++group) {
        // Where several groups share a type, the first one wins.
        if (_groups.at(group).nodeType == nodeType) {
            return _resetPending ? -1 : _groupRow(group);
        }
    }
    return -1;
}

int QmlObjectTreeListModel::rowCount(const QModelIndex &parent) const
{
    // List rows have no children; only the invalid root index has rows.
    if (parent.isValid()) {
        return 0;
    }
    int rows = 0;
    for (const Group &group : _groups) {
        rows += 1 + (group.expanded ? group.children : 0);
    }
    return rows;
}

QVariant QmlObjectTreeListModel::data(const QModelIndex &index, int role) const
{
    const QModelIndex source = _sourceIndex(index.row());
    if (!source.isValid()) {
        return QVariant();
    }
    // Tells the two levels apart: a tree index without a parent is a group, and its row is also
    // its position in `_groups`.
    const bool isGroup = !source.parent().isValid();
    switch (role) {
    case IsGroupRole:
        return isGroup;
    case GroupNodeTypeRole:
        return _groups.at(isGroup ? source.row() : source.parent().row()).nodeType;
    case ChildRowRole:
        return isGroup ? -1 : source.row();
    default:
        // The remaining roles go to the tree unchanged, for group and child rows alike.
        return _source->data(source, role);
    }
}

QHash<int, QByteArray> QmlObjectTreeListModel::roleNames() const
{
    // Fixed, as a view reads them once: the tree's roles whatever tree comes later.
    QHash<int, QByteArray> roles{{QmlObjectTreeModel::ObjectRole, "object"},
                                 {QmlObjectTreeModel::TextRole, "text"},
                                 {QmlObjectTreeModel::NodeTypeRole, "nodeType"},
                                 {QmlObjectTreeModel::SeparatorRole, "separator"}};
    roles[IsGroupRole] = "isGroup";
    roles[GroupNodeTypeRole] = "groupNodeType";
    roles[ChildRowRole] = "childRow";
    return roles;
}

static void obkRegisterQmlObjectTreeListModelQmlType()
{
    qmlRegisterType<QmlObjectTreeListModel>("OBK", 1, 0, "QmlObjectTreeListModel");
}
// Runs the registration when the QCoreApplication is constructed, so the type is known to QML
// loaded after that.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterQmlObjectTreeListModelQmlType)
