/*
 * Stores a tree of heap-allocated nodes under the member `_rootNode`, which stands for the invalid
 * index and is never exposed as a row. Each valid index carries its node's address, so lookups
 * from an index need no search, but an index must not be used after its node is freed. Structural
 * changes go through insertItem(), removeItem(), removeChildren() and clear(), which keep
 * `_totalCount` in step and connect or disconnect the dirty tracking of the objects. While
 * `_resetModelNestingCount` is above zero, an enclosing reset covers the change, and inserts and
 * removals send no row signals.
 */
#include "QmlObjectTreeModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(QmlObjectTreeModelLog, "API.QmlObjectTreeModel")

int QmlObjectTreeModel::TreeNode::row() const
{
    // Found by a linear search among the siblings, not stored, so inserts and removals need not
    // renumber anything. The cast is there because the list holds non-const pointers. The root,
    // having no parent, gives 0.
    return parentNode ? static_cast<int>(parentNode->children.indexOf(const_cast<TreeNode *>(this))) : 0;
}

QmlObjectTreeModel::QmlObjectTreeModel(QObject *parent)
    : ObjectItemModelBase(parent)
{
}

// Frees the nodes only. The root is a member and goes with the model, and the objects are left
// alone.
QmlObjectTreeModel::~QmlObjectTreeModel()
{
    for (TreeNode *child : std::as_const(_rootNode.children)) {
        _deleteSubtree(child);
    }
    _rootNode.children.clear();
}

QmlObjectTreeModel::TreeNode *QmlObjectTreeModel::_nodeForIndex(const QModelIndex &index) const
{
    // Mapping the invalid index to the root lets callers treat the top level like any other
    // parent.
    if (!index.isValid()) {
        return &_rootNode;
    }
    // Another model's internal pointer need not be a TreeNode, so the cast below would be wrong
    // for it.
    if (index.model() != this) {
        return nullptr;
    }
    return static_cast<TreeNode *>(index.internalPointer());
}

QModelIndex QmlObjectTreeModel::_indexForNode(TreeNode *node) const
{
    // The reverse of _nodeForIndex(): the root turns back into the invalid index.
    if (!node || node == &_rootNode) {
        return QModelIndex();
    }
    return createIndex(node->row(), 0, node);
}

QModelIndex QmlObjectTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    TreeNode *parentNode = _nodeForIndex(parent);
    if (!parentNode || column != 0 || row < 0 || row >= parentNode->children.count()) {
        return QModelIndex();
    }
    return createIndex(row, 0, parentNode->children[row]);
}

QModelIndex QmlObjectTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return QModelIndex();
    }
    TreeNode *node = _nodeForIndex(index);
    // The parent of a top-level node is the root, which Qt expects to see as an invalid index.
    if (!node || !node->parentNode || node->parentNode == &_rootNode) {
        return QModelIndex();
    }
    return _indexForNode(node->parentNode);
}

int QmlObjectTreeModel::rowCount(const QModelIndex &parent) const
{
    TreeNode *node = _nodeForIndex(parent);
    return node ? static_cast<int>(node->children.count()) : 0;
}

int QmlObjectTreeModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

bool QmlObjectTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

bool QmlObjectTreeModel::_isSeparator(const TreeNode *node) const
{
    // A leaf that is not the last of its siblings: the view draws a line under it.
    return node->children.isEmpty() && node->parentNode && node->parentNode->children.last() != node;
}

QVariant QmlObjectTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    TreeNode *node = _nodeForIndex(index);
    if (!node) {
        return QVariant();
    }
    switch (role) {
    case ObjectRole:
        // A node without an object yields an empty value for this role and for the text, but still
        // reports its type and separator.
        return node->object ? QVariant::fromValue(node->object) : QVariant();
    case TextRole:
        return node->object ? QVariant(node->object->objectName()) : QVariant();
    case NodeTypeRole:
        return node->nodeType;
    case SeparatorRole:
        return _isSeparator(node);
    default:
        return QVariant();
    }
}

bool QmlObjectTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != ObjectRole || !index.isValid()) {
        return false;
    }
    TreeNode *node = _nodeForIndex(index);
    if (!node) {
        return false;
    }
    // The old object must lose its connection before the pointer is overwritten, since the node is
    // what leads to it. It is not deleted.
    if (node->object) {
        _disconnectChildDirty(node->object);
    }
    node->object = value.value<QObject *>();
    if (node->object) {
        _setCppOwnership(node->object);
        _connectChildDirty(node->object);
    }
    // An empty role list means to Qt that any role may have changed; both the object and its text
    // do here.
    emit dataChanged(index, index, {});
    return true;
}

bool QmlObjectTreeModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(row)
    Q_UNUSED(count)
    Q_UNUSED(parent)
    qCWarning(QmlObjectTreeModelLog) << "insertRows() not supported \u2014 use insertItem()";
    return false;
}

bool QmlObjectTreeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(row)
    Q_UNUSED(count)
    Q_UNUSED(parent)
    qCWarning(QmlObjectTreeModelLog) << "removeRows() not supported \u2014 use removeItem()";
    return false;
}

QHash<int, QByteArray> QmlObjectTreeModel::roleNames() const
{
    QHash<int, QByteArray> roles = ObjectItemModelBase::roleNames();
    roles[NodeTypeRole] = "nodeType";
    roles[SeparatorRole] = "separator";
    return roles;
}

QModelIndex QmlObjectTreeModel::insertItem(int row, QObject *object, const QModelIndex &parentIndex,
                                           const QString &nodeType)
{
    TreeNode *parentNode = _nodeForIndex(parentIndex);
    if (!parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "insertItem: invalid parent index";
        return QModelIndex();
    }
    const int childCount = static_cast<int>(parentNode->children.count());
    // A row equal to the child count is valid and appends, which is how appendItem() uses this
    // method.
    if (row < 0 || row > childCount) {
        qCWarning(QmlObjectTreeModelLog) << "insertItem: invalid row" << row << "count:" << childCount;
        return QModelIndex();
    }

    TreeNode *node = new TreeNode;
    node->object = object;
    node->parentNode = parentNode;
    node->nodeType = nodeType;
    // The connection made here is undone by _disconnectSubtree() when the node leaves the tree.
    if (object) {
        _setCppOwnership(object);
        _connectChildDirty(object);
    }

    // Row signals must not be sent inside a model reset, so a nested insert changes only the list
    // and the total; views read the result when the reset ends.
    if (_resetModelNestingCount == 0) {
        beginInsertRows(parentIndex, row, row);
        parentNode->children.insert(row, node);
        endInsertRows();
        // The separator of a leaf depends on its siblings: refresh from the row above.
        const int lastRow = static_cast<int>(parentNode->children.count()) - 1;
        // Appending a leaf as the fourth child refreshes rows 2 to 3: row 2 was the last sibling
        // and now gets a separator if it is a leaf. An insert at row 0 has no row above it, hence
        // the qMax().
        emit dataChanged(index(qMax(row - 1, 0), 0, parentIndex), index(lastRow, 0, parentIndex), {SeparatorRole});
        _totalCount++;
        emit countChanged(count());
    } else {
        parentNode->children.insert(row, node);
        _totalCount++;
    }

    setDirty(true);
    // Built from the row already known, which spares the sibling search in _indexForNode().
    return createIndex(row, 0, node);
}

QModelIndex QmlObjectTreeModel::insertItem(int row, QObject *object, const QModelIndex &parentIndex)
{
    return insertItem(row, object, parentIndex, QString());
}

QModelIndex QmlObjectTreeModel::insertItem(int row, QObject *object)
{
    // A default-constructed index names the root, so this adds at the top level, with an empty
    // node type.
    return insertItem(row, object, QModelIndex(), QString());
}

QModelIndex QmlObjectTreeModel::appendItem(QObject *object, const QModelIndex &parentIndex, const QString &nodeType)
{
    TreeNode *parentNode = _nodeForIndex(parentIndex);
    if (!parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "appendItem: invalid parent index";
        return QModelIndex();
    }
    return insertItem(static_cast<int>(parentNode->children.count()), object, parentIndex, nodeType);
}

QModelIndex QmlObjectTreeModel::appendItem(QObject *object, const QModelIndex &parentIndex)
{
    return appendItem(object, parentIndex, QString());
}

QModelIndex QmlObjectTreeModel::appendItem(QObject *object)
{
    return appendItem(object, QModelIndex(), QString());
}

QObject *QmlObjectTreeModel::removeItem(const QModelIndex &index)
{
    if (!index.isValid()) {
        qCWarning(QmlObjectTreeModelLog) << "removeItem: invalid index";
        return nullptr;
    }
    TreeNode *node = _nodeForIndex(index);
    if (!node || !node->parentNode) {
        qCWarning(QmlObjectTreeModelLog) << "removeItem: node not found or is the root";
        return nullptr;
    }

    TreeNode *parentNode = node->parentNode;
    // The row and the parent index are read while the node is still linked, as neither can be
    // worked out once it has left its parent's list.
    const int row = node->row();
    const QModelIndex parentIdx = parent(index);
    _disconnectSubtree(node);
    // Counted before anything is freed. For a node with two children, one of which has a child of
    // its own, that is 3 + 1 = 4 nodes off the total.
    const int removedCount = _countDescendants(node) + 1;
    const bool nested = _resetModelNestingCount > 0;

    if (!nested) {
        beginRemoveRows(parentIdx, row, row);
    }
    parentNode->children.removeAt(row);
    if (!nested) {
        endRemoveRows();
    }

    // The pointer is taken out before its node is freed. Freeing waits until endRemoveRows() has
    // returned, so an index that a rowsRemoved handler still holds points to a live node during
    // the signal.
    QObject *object = node->object;
    _deleteSubtree(node);
    _totalCount -= removedCount;

    // When the last of several siblings goes, the one before it becomes last and loses its
    // separator. No other sibling's separator depends on the removal, so one row is refreshed.
    if (!nested && !parentNode->children.isEmpty()) {
        const QModelIndex lastIndex = this->index(static_cast<int>(parentNode->children.count()) - 1, 0, parentIdx);
        emit dataChanged(lastIndex, lastIndex, {SeparatorRole});
    }
    _emitCountChangedIfNotNested();
    setDirty(true);
    return object;
}

// Empties a node but keeps the node itself. For an invalid index it removes the whole top level,
// as a row removal and not as a reset like clear().
void QmlObjectTreeModel::removeChildren(const QModelIndex &parentIndex)
{
    TreeNode *parentNode = _nodeForIndex(parentIndex);
    if (!parentNode || parentNode->children.isEmpty()) {
        return;
    }
    int removedCount = 0;
    // Worked out up front, while the subtrees can still be walked.
    for (const TreeNode *child : std::as_const(parentNode->children)) {
        removedCount += _countDescendants(child) + 1;
    }
    const bool nested = _resetModelNestingCount > 0;
    if (!nested) {
        beginRemoveRows(parentIndex, 0, static_cast<int>(parentNode->children.count()) - 1);
    }
    // A copy of the pointers, since the parent's list is cleared before the nodes are freed below.
    const QList<TreeNode *> children = parentNode->children;
    for (TreeNode *child : children) {
        _disconnectSubtree(child);
    }
    parentNode->children.clear();
    _totalCount -= removedCount;
    if (!nested) {
        endRemoveRows();
        emit countChanged(count());
    }
    // Done last, so the nodes outlive the removal signals, as in removeItem().
    for (TreeNode *child : children) {
        _deleteSubtree(child);
    }
}

void QmlObjectTreeModel::clear()
{
    // An empty tree causes no reset, so views keep their state.
    if (_rootNode.children.isEmpty()) {
        return;
    }
    beginResetModel();
    const QList<TreeNode *> children = _rootNode.children;
    // The root's list is emptied first, so the tree never leads to a node that has been freed.
    _rootNode.children.clear();
    for (TreeNode *child : children) {
        _disconnectSubtree(child);
        _deleteSubtree(child);
    }
    // Set before the reset ends, so that whoever reads count() in response sees 0.
    _totalCount = 0;
    endResetModel();
}

// Counts nodes at every depth, whereas childCount() gives the direct children of one node.
int QmlObjectTreeModel::count() const
{
    return _totalCount;
}

void QmlObjectTreeModel::setDirty(bool dirty)
{
    // Emits on a real change only, so a run of inserts into an already dirty model sends nothing
    // more.
    if (dirty != _dirty) {
        _dirty = dirty;
        emit dirtyChanged(_dirty);
    }
}

QObject *QmlObjectTreeModel::getObject(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return nullptr;
    }
    TreeNode *node = _nodeForIndex(index);
    return node ? node->object : nullptr;
}

int QmlObjectTreeModel::childCount(const QModelIndex &parentIndex) const
{
    return rowCount(parentIndex);
}

int QmlObjectTreeModel::childCount() const
{
    return rowCount(QModelIndex());
}

QModelIndex QmlObjectTreeModel::childIndex(int row, const QModelIndex &parentIndex) const
{
    return index(row, 0, parentIndex);
}

QModelIndex QmlObjectTreeModel::childIndex(int row) const
{
    return index(row, 0, QModelIndex());
}

QModelIndex QmlObjectTreeModel::parentIndex(const QModelIndex &index) const
{
    return parent(index);
}

QModelIndex QmlObjectTreeModel::_findObject(TreeNode *node, QObject *object) const
{
    // Searches depth first, a child before its own children and before its next sibling. An object
    // held by several nodes is found at the first of them. The cost grows with the size of the
    // tree.
    for (TreeNode *child : std::as_const(node->children)) {
        if (child->object == object) {
            return _indexForNode(child);
        }
        const QModelIndex found = _findObject(child, object);
        if (found.isValid()) {
            return found;
        }
    }
    return QModelIndex();
}

QModelIndex QmlObjectTreeModel::indexForObject(QObject *object) const
{
    // Nodes may hold no object, and a search for null would match the first such node.
    if (!object) {
        return QModelIndex();
    }
    return _findObject(&_rootNode, object);
}

int QmlObjectTreeModel::depth(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return -1;
    }
    const TreeNode *node = _nodeForIndex(index);
    if (!node) {
        return 0;
    }
    int depth = 0;
    // Counts the ancestors below the root: 0 for a top-level node, 1 for its child. An invalid
    // index gives -1, and one from another model gives 0.
    for (const TreeNode *p = node->parentNode; p && p != &_rootNode; p = p->parentNode) {
        depth++;
    }
    return depth;
}

// Covers the node itself and everything below it, and has to run before _deleteSubtree(), which
// frees the nodes that lead to the objects.
void QmlObjectTreeModel::_disconnectSubtree(TreeNode *node)
{
    if (node->object) {
        _disconnectChildDirty(node->object);
    }
    for (TreeNode *child : std::as_const(node->children)) {
        _disconnectSubtree(child);
    }
}

// Leaves out the node itself, which is why callers add 1.
int QmlObjectTreeModel::_countDescendants(const TreeNode *node)
{
    int total = 0;
    for (const TreeNode *child : node->children) {
        total += 1 + _countDescendants(child);
    }
    return total;
}

// Children are freed before their parent, whose list is needed to reach them. The node is not
// taken out of its own parent's list; that is left to the caller.
void QmlObjectTreeModel::_deleteSubtree(TreeNode *node)
{
    for (TreeNode *child : std::as_const(node->children)) {
        _deleteSubtree(child);
    }
    delete node;
}
