/*
 * Builds a tree of nodes from split category names and maps it to Qt's model indexes.
 * insertCategory walks down from the hidden root, adds the branches it lacks and hangs the item in
 * through _insertChild. Each valid index carries its node's pointer, so _nodeFor and _indexFor
 * translate between the two sides and the other model methods build on them. Item changes come
 * back as dataChanged through the connection made on insertion.
 */
#include "LoggingCategoryTreeModel.h"

#include "LoggingCategoryFlatModel.h"
#include "OBKLoggingCategoryItem.h"

#include <algorithm>
#include <vector>

// Each node is held by a unique pointer, so its address stays the same when the sibling vector
// grows or shifts. Indexes and the signal connections rely on this.
struct LoggingCategoryTreeNode
{
    OBKLoggingCategoryItem *item = nullptr; // null only for the root
    LoggingCategoryTreeNode *parent = nullptr;
    std::vector<std::unique_ptr<LoggingCategoryTreeNode>> children;

    // Searched on every call rather than stored, since inserting a sibling moves the later ones.
    int row() const
    {
        if (!parent) {
            return 0;
        }
        const auto &siblings = parent->children;
        const auto it = std::find_if(siblings.cbegin(), siblings.cend(),
                                     [this](const auto &child) { return child.get() == this; });
        return static_cast<int>(it - siblings.cbegin());
    }
};

LoggingCategoryTreeModel::LoggingCategoryTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , _root(std::make_unique<LoggingCategoryTreeNode>())
{
}

// Nodes go with the unique pointers, children first; the items are QObjects
// deleted by their parents.
LoggingCategoryTreeModel::~LoggingCategoryTreeModel() = default;

void LoggingCategoryTreeModel::insertCategory(const QStringList &parts, OBKLoggingCategoryItem *item)
{
    if (parts.isEmpty()) {
        return;
    }
    LoggingCategoryTreeNode *node = _root.get();
    QString path;
    // Stops before the last part. For "Comms", "Bluetooth", "Link" it passes or creates the
    // branches "Comms." and "Comms.Bluetooth."; "Link" is left for the item itself.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts.at(i);
        path = path.isEmpty() ? part : path + QLatin1Char('.') + part;
        const auto it = std::find_if(node->children.cbegin(), node->children.cend(),
                                     [&part](const auto &child) { return child->item->shortName() == part; });
        if (it != node->children.cend()) {
            node = it->get();
            continue;
        }
        // The model owns the branch items it creates. They start as off and get their computed
        // state when the manager refreshes all items.
        auto *branch = new OBKLoggingCategoryItem(part, path + QLatin1Char('.'), false, this);
        node = _insertChild(node, branch);
    }
    _insertChild(node, item);
}

LoggingCategoryTreeNode *LoggingCategoryTreeModel::_insertChild(LoggingCategoryTreeNode *parent,
                                                                OBKLoggingCategoryItem *item)
{
    auto &children = parent->children;
    // Takes the first sibling whose short name is not smaller, or the end, so the order holds and
    // an equal name goes after the new one.
    const auto pos = std::find_if(children.cbegin(), children.cend(), [item](const auto &child) {
        return QString::compare(child->item->shortName(), item->shortName(), Qt::CaseSensitive) >= 0;
    });
    const int row = static_cast<int>(pos - children.cbegin());

    auto node = std::make_unique<LoggingCategoryTreeNode>();
    node->item = item;
    node->parent = parent;
    LoggingCategoryTreeNode *raw = node.get();

    // The parent's index is invalid for the root, which is how Qt denotes the top level.
    beginInsertRows(_indexFor(parent), row, row);
    children.insert(children.begin() + row, std::move(node));
    endInsertRows();

    // Captures the node, not an index, because the row may have changed by the time the signal
    // comes.
    connect(item, &OBKLoggingCategoryItem::enabledChanged, this, [this, raw] {
        const QModelIndex changed = _indexFor(raw);
        emit dataChanged(changed, changed, {EnabledRole});
    });
    return raw;
}

void LoggingCategoryTreeModel::forEachItem(const std::function<void(OBKLoggingCategoryItem *)> &visit) const
{
    std::vector<const LoggingCategoryTreeNode *> pending{_root.get()};
    while (!pending.empty()) {
        const LoggingCategoryTreeNode *node = pending.back();
        pending.pop_back();
        if (node->item) {
            visit(node->item);
        }
        // Pushed in reverse because the stack hands out the last entry first: children A and B are
        // pushed as B, A, so A and everything below it are visited before B.
        for (auto it = node->children.crbegin(); it != node->children.crend(); ++it) {
            pending.push_back(it->get());
        }
    }
}

LoggingCategoryTreeNode *LoggingCategoryTreeModel::_nodeFor(const QModelIndex &index) const
{
    // An invalid index stands for the root, so this never returns null.
    return index.isValid() ? static_cast<LoggingCategoryTreeNode *>(index.internalPointer()) : _root.get();
}

QModelIndex LoggingCategoryTreeModel::_indexFor(const LoggingCategoryTreeNode *node) const
{
    // The root has no index of its own; top-level nodes therefore report an invalid parent.
    if (!node || node == _root.get()) {
        return QModelIndex();
    }
    return createIndex(node->row(), 0, const_cast<LoggingCategoryTreeNode *>(node));
}

QModelIndex LoggingCategoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const LoggingCategoryTreeNode *node = _nodeFor(parent);
    // Checked first, as Qt may ask for positions that do not exist; a leaf has no children and
    // rejects every row.
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) {
        return QModelIndex();
    }
    return createIndex(row, 0, node->children.at(row).get());
}

QModelIndex LoggingCategoryTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid()) {
        return QModelIndex();
    }
    return _indexFor(_nodeFor(child)->parent);
}

int LoggingCategoryTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(_nodeFor(parent)->children.size());
}

int LoggingCategoryTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool LoggingCategoryTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant LoggingCategoryTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) {
        return QVariant();
    }
    const OBKLoggingCategoryItem *item = _nodeFor(index)->item;
    switch (role) {
    // The tree shows the short name, as the branches above supply the rest; the flat model shows
    // the full name for this role.
    case Qt::DisplayRole:
    case ShortNameRole:
        return item->shortName();
    case FullNameRole:
        return item->fullName();
    case EnabledRole:
        return item->enabled();
    default:
        return QVariant();
    }
}

bool LoggingCategoryTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != EnabledRole) {
        return false;
    }
    // Works for branches too: their full name ends in a dot, so the manager stores the switch for
    // everything below.
    _nodeFor(index)->item->setEnabled(value.toBool());
    emit dataChanged(index, index, {EnabledRole});
    return true;
}

Qt::ItemFlags LoggingCategoryTreeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.isValid()) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

QHash<int, QByteArray> LoggingCategoryTreeModel::roleNames() const
{
    return LoggingCategoryFlatModel::categoryRoleNames();
}
