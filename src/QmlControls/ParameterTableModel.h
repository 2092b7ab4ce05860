#pragma once

#include <QtCore/QAbstractTableModel>
#include <QtCore/QList>
#include <QtCore/QVariant>

class Fact;

// One table of parameters for the parameter editor: favourite marker, name,
// fact and description per row. Resets nest; only the outermost reaches Qt.
class ParameterTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(int rowCount READ rowCountProperty NOTIFY rowCountChanged)

public:
    static constexpr int FactRole = Qt::UserRole + 1;

    explicit ParameterTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void insert(int row, Fact *fact);
    void append(Fact *fact) { insert(int(_rows.count()), fact); }
    // Takes facts into rows kept in name order, telling views once: one insertion when the new
    // rows end up side by side, otherwise one reset.
    void insertByName(QList<Fact *> facts);
    void beginReset();
    void endReset();
    void clear();
    Fact *factAt(int row) const;

signals:
    void rowCountChanged(int count);

private:
    int rowCountProperty() const { return int(_rows.count()); }

    QList<QVariantList> _rows;
    int _resetNesting = 0;
};
