/*
 * Stores each row as a list of four cells: an empty text, the fact's name, the fact pointer and
 * its short description. data() serves the cells by column, or the fact from any column through
 * FactRole. Rows enter singly through insert() or as a batch merged by name in insertByName().
 * While a reset is open both leave the views alone, and the last endReset() has them read
 * everything again.
 */
#include "ParameterTableModel.h"

#include "FactSystem/Fact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(ParameterTableModelLog, "QMLControls.ParameterTableModel")

ParameterTableModel::ParameterTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ParameterTableModel::rowCount(const QModelIndex &parent) const
{
    // A table: rows hang off the root only.
    return parent.isValid() ? 0 : int(_rows.count());
}

int ParameterTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ParameterTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.count() || index.column() < 0
        || index.column() >= 4) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return _rows[index.row()][index.column()];
    case FactRole:
        return _rows[index.row()][2];
    default:
        return QVariant();
    }
}

QVariant ParameterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QVariant();
    }
    switch (section) {
    case 0:
        return tr("Fav");
    case 1:
        return tr("Name");
    case 2:
        return tr("Value");
    case 3:
        return tr("Description");
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ParameterTableModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {FactRole, "fact"}};
}

void ParameterTableModel::insert(int row, Fact *fact)
{
    if (row < 0 || row > _rows.count()) {
        qCWarning(ParameterTableModelLog) << "Invalid row row:rowCount" << row << _rows.count() << "insert";
        // With 5 rows, row 9 becomes 5 and row -1 becomes 0.
        row = qBound(0, row, int(_rows.count()));
    }
    // Name and description are copied now and do not follow the fact; the value is reached through
    // the pointer, so the fact must outlive the row.
    const QVariantList cells = {QString(), fact->name(), QVariant::fromValue(fact), fact->shortDescription()};
    // Row signals inside an open reset would break Qt's model protocol; endReset() reports the
    // count.
    if (_resetNesting > 0) {
        _rows.insert(row, cells);
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    _rows.insert(row, cells);
    endInsertRows();
    emit rowCountChanged(int(_rows.count()));
}

void ParameterTableModel::insertByName(QList<Fact *> facts)
{
    if (facts.isEmpty()) {
        return;
    }
    std::stable_sort(facts.begin(), facts.end(), [](const Fact *a, const Fact *b) { return a->name() < b->name(); });
    // The first row after `name`: a new row goes before it.
    const auto rowAfter = [this](const QString &name) {
        // The binary search needs the rows already in name order, which insert() does not enforce.
        const auto it = std::upper_bound(_rows.cbegin(), _rows.cend(), name,
                                         [](const QString &n, const QVariantList &row) { return n < row[1].toString(); });
        return int(it - _rows.cbegin());
    };
    const auto cells = [](Fact *fact) {
        return QVariantList{QString(), fact->name(), QVariant::fromValue(fact), fact->shortDescription()};
    };
    const int first = rowAfter(facts.first()->name());
    const int count = int(facts.count());
    // Sorted facts whose first and last land at one row all land there. Into A, C, E, the facts C1
    // and C2 both give row 2 and are announced as rows 2 to 3; B and D give 1 and 2 and take the
    // reset below.
    if (first == rowAfter(facts.last()->name())) {
        if (_resetNesting == 0) {
            beginInsertRows(QModelIndex(), first, first + count - 1);
        }
        QList<QVariantList> inserted;
        inserted.reserve(count);
        for (Fact *fact : std::as_const(facts)) {
            inserted.append(cells(fact));
        }
        // One gap opened and then filled moves the rows behind it once, not once per fact.
        _rows.insert(first, count, QVariantList());
        std::move(inserted.begin(), inserted.end(), _rows.begin() + first);
        if (_resetNesting == 0) {
            endInsertRows();
            emit rowCountChanged(int(_rows.count()));
        }
        return;
    }
    // Opened before the merge because moving rows out leaves _rows hollow until the new list takes
    // its place.
    beginReset();
    QList<QVariantList> merged;
    merged.reserve(_rows.count() + count);
    auto row = _rows.begin();
    for (Fact *fact : std::as_const(facts)) {
        // Rows of equal name go out before the fact, the same tie rule as rowAfter.
        for (; row != _rows.end() && !(fact->name() < (*row)[1].toString()); ++row) {
            merged.append(std::move(*row));
        }
        merged.append(cells(fact));
    }
    for (; row != _rows.end(); ++row) {
        merged.append(std::move(*row));
    }
    _rows = std::move(merged);
    endReset();
}

void ParameterTableModel::beginReset()
{
    if (_resetNesting++ == 0) {
        beginResetModel();
    }
}

void ParameterTableModel::endReset()
{
    // Keeps a surplus end from driving the counter negative, which would stop the next
    // beginReset() from reaching Qt.
    if (_resetNesting == 0) {
        qCWarning(ParameterTableModelLog) << "ParameterTableModel::endReset called without prior beginReset";
        return;
    }
    if (--_resetNesting == 0) {
        endResetModel();
        emit rowCountChanged(int(_rows.count()));
    }
}

void ParameterTableModel::clear()
{
    beginReset();
    _rows.clear();
    endReset();
}

Fact *ParameterTableModel::factAt(int row) const
{
    if (row < 0 || row >= _rows.count()) {
        qCWarning(ParameterTableModelLog) << "Invalid row row:rowCount" << row << _rows.count() << "factAt";
        return nullptr;
    }
    return _rows[row][2].value<Fact *>();
}
