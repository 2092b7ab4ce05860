/*
 * Declares the flat list model over items that are owned elsewhere, together with the role names
 * that the tree model also uses.
 */
#pragma once

#include <QtCore/QAbstractListModel>

class OBKLoggingCategoryItem;

// Every registered logging category, sorted by full name (case-sensitive).
class LoggingCategoryFlatModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Same order and start as the tree model's Roles; categoryRoleNames() relies on that.
    enum Roles {
        ShortNameRole = Qt::UserRole + 1,
        FullNameRole,
        EnabledRole,
    };
    Q_ENUM(Roles)

    explicit LoggingCategoryFlatModel(QObject *parent = nullptr);

    void insertItem(OBKLoggingCategoryItem *item);
    const QList<OBKLoggingCategoryItem *> &items() const { return _items; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shared with the tree model.
    static QHash<int, QByteArray> categoryRoleNames();

private:
    // Not owned, and written only by insertItem, which keeps the sort order that its binary search
    // needs.
    QList<OBKLoggingCategoryItem *> _items;
};
