#pragma once

#include <QtCore/QAbstractItemModel>

#include <functional>
#include <memory>

class OBKLoggingCategoryItem;
struct LoggingCategoryTreeNode;

// The logging categories as a tree split at the dots: branch entries
// ("Comms.", "Comms.Bluetooth.") hold the categories below them. Children are
// sorted by short name (case-sensitive).
class LoggingCategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        ShortNameRole = Qt::UserRole + 1,
        FullNameRole,
        EnabledRole,
    };
    Q_ENUM(Roles)

    explicit LoggingCategoryTreeModel(QObject *parent = nullptr);
    ~LoggingCategoryTreeModel() override;

    // `parts` is the category's name split at the dots; missing branches are
    // created on the way, the last part always becomes a new leaf for `item`.
    void insertCategory(const QStringList &parts, OBKLoggingCategoryItem *item);

    // Every item of the tree, branches included, parents before children.
    void forEachItem(const std::function<void(OBKLoggingCategoryItem *)> &visit) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    LoggingCategoryTreeNode *_nodeFor(const QModelIndex &index) const;
    QModelIndex _indexFor(const LoggingCategoryTreeNode *node) const;
    LoggingCategoryTreeNode *_insertChild(LoggingCategoryTreeNode *parent, OBKLoggingCategoryItem *item);

    std::unique_ptr<LoggingCategoryTreeNode> _root;
};
