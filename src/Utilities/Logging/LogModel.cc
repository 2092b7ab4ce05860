/*
 * Collects incoming records in a batch, moves them into a bounded store and tells attached views
 * which rows came or went. appendEntry fills the batch, and _flushPending, run by a full batch or
 * by the timer, trims the store, adds the batch and extends the filtered rows. The filter setters
 * instead go through _rebuildRows, which tests the whole store again and resets the model. Both
 * paths use _accepts, so a record passes or fails the same way whether it arrived before or after
 * the filter was set.
 */
#include "LogModel.h"

#include "OBKLoggingCategory.h"

#include <QtCore/QTimer>

#include <algorithm>

OBK_LOGGING_CATEGORY(LogModelLog, "Utilities.LogModel")

LogModel::LogModel(QObject *parent)
    : LogEntryTableModel(parent)
    , _batchTimer(new QTimer(this))
    , _filterTimer(new QTimer(this))
{
    _batchTimer->setSingleShot(true);
    _batchTimer->setTimerType(Qt::PreciseTimer);
    _batchTimer->setInterval(batchIntervalMs);
    connect(_batchTimer, &QTimer::timeout, this, &LogModel::_flushPending);

    _filterTimer->setSingleShot(true);
    _filterTimer->setInterval(filterDelayMs);
    connect(_filterTimer, &QTimer::timeout, this, &LogModel::_applyDeferredFilterText);
}

// Must run on the model's own thread, since it starts and stops a QTimer and can change rows. With
// 199 records waiting, the next one flushes at once instead of waiting for the timer.
void LogModel::appendEntry(const LogEntry &entry)
{
    _batch.push_back(entry);
    if (static_cast<int>(_batch.size()) >= batchSize) {
        _batchTimer->stop();
        _flushPending();
    } else if (!_batchTimer->isActive()) {
        // Not restarted by later records: a batch waits at most one interval.
        _batchTimer->start();
    }
}

QList<LogEntry> LogModel::entries() const
{
    return QList<LogEntry>(_entries.cbegin(), _entries.cend());
}

const LogEntry *LogModel::entryAt(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    // Without a filter the row is the position in the store; otherwise _filteredRows translates
    // it. With _filteredRows holding 1 and 3, row 1 is the record at position 3.
    return &_entries[static_cast<size_t>(_allRows ? row : _filteredRows[static_cast<size_t>(row)])];
}

int LogModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    return static_cast<int>(_allRows ? _entries.size() : _filteredRows.size());
}

void LogModel::_flushPending()
{
    _batchTimer->stop();
    if (_batch.empty()) {
        return;
    }

    const int kept = static_cast<int>(_entries.size());
    const int total = kept + static_cast<int>(_batch.size());
    if (total > _maxEntries) {
        // Makes room before the batch goes in, so the store does not grow past the limit. With a
        // limit of 1000, 950 kept and 200 waiting, the 150 oldest go.
        const int drop = std::min(total - _maxEntries, kept);
        if (_allRows) {
            if (drop > 0) {
                beginRemoveRows(QModelIndex(), 0, drop - 1);
                _entries.erase(_entries.begin(), _entries.begin() + drop);
                endRemoveRows();
            }
        } else {
            // _filteredRows is ascending, so the rows that lose their record are a prefix of it.
            // With a drop of 150, positions 10, 149, 150 and 400 lose the first two, and the loop
            // below turns the others into 0 and 250.
            const auto firstKept = std::lower_bound(_filteredRows.begin(), _filteredRows.end(), drop);
            const int removedRows = static_cast<int>(firstKept - _filteredRows.begin());
            if (removedRows >= 1) {
                beginRemoveRows(QModelIndex(), 0, removedRows - 1);
                _filteredRows.erase(_filteredRows.begin(), firstKept);
                endRemoveRows();
            }
            // Comes after endRemoveRows, because views may read rows during that call and the old
            // positions still need the old store. The erase and the shift then need no signal:
            // each row still shows the same record.
            _entries.erase(_entries.begin(), _entries.begin() + drop);
            for (int &position : _filteredRows) {
                position -= drop;
            }
        }
    }

    bool categoriesGrew = false;
    // Has to run before the records are moved out of the batch, which may leave their strings
    // empty.
    for (const LogEntry &entry : _batch) {
        if (!entry.category.isEmpty() && !_categories.contains(entry.category)) {
            _categories.insert(entry.category);
            categoriesGrew = true;
        }
    }

    // A batch never exceeds batchSize, which is below the smallest maximum,
    // so every record of the batch is kept.
    const int first = static_cast<int>(_entries.size());
    const int last = first + static_cast<int>(_batch.size()) - 1;
    if (_allRows) {
        // The row count is the store's size here, so the insert must be announced before the store
        // grows.
        beginInsertRows(QModelIndex(), first, last);
        std::move(_batch.begin(), _batch.end(), std::back_inserter(_entries));
        endInsertRows();
    } else {
        // Rows are the filtered positions here, so the records may go in first.
        std::move(_batch.begin(), _batch.end(), std::back_inserter(_entries));
        std::vector<int> passing;
        for (int position = first; position <= last; ++position) {
            if (_accepts(_entries[static_cast<size_t>(position)])) {
                passing.push_back(position);
            }
        }
        // Qt has no notation for an empty insert, so a batch in which nothing passes announces no
        // rows.
        if (!passing.empty()) {
            const int firstRow = static_cast<int>(_filteredRows.size());
            beginInsertRows(QModelIndex(), firstRow, firstRow + static_cast<int>(passing.size()) - 1);
            _filteredRows.insert(_filteredRows.end(), passing.cbegin(), passing.cend());
            endInsertRows();
        }
    }
    _batch.clear();

    emit totalCountChanged();
    if (categoriesGrew) {
        // Set before the signal, so that a listener reading categoriesList() at once gets the new
        // names and not the cached list.
        _categoriesOutOfDate = true;
        emit categoriesChanged();
    }
}

void LogModel::setMaxEntries(int maxEntries)
{
    // The lower bound keeps the limit above batchSize, which _flushPending needs. A lower limit
    // removes no rows here; the next flush that has records does the trimming.
    maxEntries = std::max(maxEntries, minimumMaxEntries);
    if (maxEntries == _maxEntries) {
        return;
    }
    _maxEntries = maxEntries;
    emit maxEntriesChanged();
}

QStringList LogModel::categoriesList()
{
    if (_categoriesOutOfDate) {
        _sortedCategories = QStringList(_categories.cbegin(), _categories.cend());
        _sortedCategories.sort(Qt::CaseSensitive);
        _categoriesOutOfDate = false;
    }
    return _sortedCategories;
}

void LogModel::setFilterLevel(int level)
{
    if (level == _filterLevel) {
        return;
    }
    _filterLevel = level;
    emit filterLevelChanged();
    _rebuildRows();
}

void LogModel::setFilterCategory(const QString &category)
{
    if (category == _filterCategory) {
        return;
    }
    _filterCategory = category;
    emit filterCategoryChanged();
    _rebuildRows();
}

void LogModel::setFilterText(const QString &text)
{
    if (text == _filterText) {
        return;
    }
    // Drops a deferred text that is still waiting, which would otherwise replace this one when the
    // timer fires.
    _deferredFilterText = text;
    _filterTimer->stop();
    _filterText = text;
    emit filterTextChanged();
    if (_filterRegex) {
        _compileRegex();
    }
    _rebuildRows();
}

void LogModel::setFilterRegex(bool regex)
{
    if (regex == _filterRegex) {
        return;
    }
    _filterRegex = regex;
    emit filterRegexChanged();
    if (!regex || _filterText.isEmpty()) {
        emit filterRegexValidChanged();
    } else {
        // The pattern is not compiled while regex mode is off, so _regex may belong to an older
        // text until this call.
        _compileRegex();
    }
    _rebuildRows();
}

bool LogModel::filterRegexValid() const
{
    return !_filterRegex || _regex.isValid();
}

void LogModel::setFilterTextDeferred(const QString &text)
{
    if (text == _deferredFilterText) {
        return;
    }
    _deferredFilterText = text;
    // Starting a running timer restarts it, so the filter waits for a pause in the changes.
    _filterTimer->start();
}

void LogModel::_applyDeferredFilterText()
{
    // The text may have been changed and changed back within the delay; the rows are then already
    // right.
    if (_deferredFilterText == _filterText) {
        return;
    }
    _filterText = _deferredFilterText;
    emit filterTextChanged();
    if (_filterRegex) {
        _compileRegex();
    }
    _rebuildRows();
}

void LogModel::clearFilters()
{
    _filterTimer->stop();
    _deferredFilterText.clear();

    // The fields are reset directly and not through the setters, so the rows are rebuilt once at
    // most, however many filters were set.
    bool changed = false;
    if (_filterLevel != 0) {
        _filterLevel = 0;
        emit filterLevelChanged();
        changed = true;
    }
    if (!_filterCategory.isEmpty()) {
        _filterCategory.clear();
        emit filterCategoryChanged();
        changed = true;
    }
    if (!_filterText.isEmpty()) {
        _filterText.clear();
        emit filterTextChanged();
        changed = true;
    }
    if (_filterRegex) {
        _filterRegex = false;
        emit filterRegexChanged();
        changed = true;
    }
    if (changed) {
        _rebuildRows();
    }
}

void LogModel::clear()
{
    // Records still waiting are discarded too, or the next flush would bring them back. The
    // filters stay in force for later records.
    _batchTimer->stop();
    _batch.clear();
    beginResetModel();
    _entries.clear();
    _filteredRows.clear();
    _allRows = _noFilterActive();
    endResetModel();
    emit totalCountChanged();
    _categories.clear();
    _categoriesOutOfDate = true;
    emit categoriesChanged();
}

bool LogModel::_noFilterActive() const
{
    return _filterLevel <= 0 && _filterCategory.isEmpty() && _filterText.isEmpty();
}

// The tests are joined by "and", the cheap level comparison first. Category and plain text match
// anywhere in the string, ignoring case.
bool LogModel::_accepts(const LogEntry &entry) const
{
    if (entry.level < _filterLevel) {
        return false;
    }
    if (!_filterCategory.isEmpty() && !entry.category.contains(_filterCategory, Qt::CaseInsensitive)) {
        return false;
    }
    if (_filterText.isEmpty()) {
        return true;
    }
    if (!_filterRegex) {
        return entry.message.contains(_filterText, Qt::CaseInsensitive);
    }
    // An invalid pattern lets no record through. Checking it first also avoids the warning Qt
    // prints for a match on an invalid expression.
    return _regex.isValid() && _regex.match(entry.message).hasMatch();
}

void LogModel::_rebuildRows()
{
    beginResetModel();
    _filteredRows.clear();
    _allRows = _noFilterActive();
    if (!_allRows) {
        for (size_t position = 0; position < _entries.size(); ++position) {
            if (_accepts(_entries[position])) {
                _filteredRows.push_back(static_cast<int>(position));
            }
        }
    }
    endResetModel();
}

void LogModel::_compileRegex()
{
    // Ignores case, as the plain text search does.
    _regex = QRegularExpression(_filterText, QRegularExpression::CaseInsensitiveOption);
    emit filterRegexValidChanged();
}
