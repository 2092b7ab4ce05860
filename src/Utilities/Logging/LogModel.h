/*
 * Declares a table model that holds records in two stages, a waiting batch and the kept store, and
 * shows the store either whole or through a list of passing positions. A flush links the two
 * stages, while a filter change touches only the position list. There is no lock, so calls belong
 * on the model's own thread.
 */
#pragma once

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <deque>
#include <vector>

#include "LogEntry.h"
#include "LogEntryTableModel.h"

class QTimer;

// The most recent log records for the application-log page. Records arrive in
// bursts; they are shown in batches (at most one insert per 16 ms, or one per
// 200 records) and filtered by level, category and text.
class LogModel : public LogEntryTableModel
{
    Q_OBJECT
    Q_PROPERTY(int totalCount READ totalCount NOTIFY totalCountChanged)
    Q_PROPERTY(int maxEntries READ maxEntries WRITE setMaxEntries NOTIFY maxEntriesChanged)
    Q_PROPERTY(QStringList categoriesList READ categoriesList NOTIFY categoriesChanged)
    Q_PROPERTY(int filterLevel READ filterLevel WRITE setFilterLevel NOTIFY filterLevelChanged)
    Q_PROPERTY(QString filterCategory READ filterCategory WRITE setFilterCategory NOTIFY filterCategoryChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(bool filterRegex READ filterRegex WRITE setFilterRegex NOTIFY filterRegexChanged)
    Q_PROPERTY(bool filterRegexValid READ filterRegexValid NOTIFY filterRegexValidChanged)

public:
    static constexpr int batchSize = 200;
    static constexpr int batchIntervalMs = 16;
    static constexpr int filterDelayMs = 200;
    // Has to stay above batchSize, since a flush relies on a whole batch fitting into the store.
    static constexpr int minimumMaxEntries = 1000;

    explicit LogModel(QObject *parent = nullptr);

    void appendEntry(const LogEntry &entry);
    // The kept records, oldest first (records still waiting in the batch are not included).
    QList<LogEntry> entries() const;

    // Takes a visible row, not a position in the store, and returns null when it is out of range.
    // The pointer holds until the record is trimmed or cleared.
    const LogEntry *entryAt(int row) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    int totalCount() const { return static_cast<int>(_entries.size()); }
    int maxEntries() const { return _maxEntries; }
    void setMaxEntries(int maxEntries);
    QStringList categoriesList();
    int filterLevel() const { return _filterLevel; }
    void setFilterLevel(int level);
    QString filterCategory() const { return _filterCategory; }
    void setFilterCategory(const QString &category);
    QString filterText() const { return _filterText; }
    void setFilterText(const QString &text);
    bool filterRegex() const { return _filterRegex; }
    void setFilterRegex(bool regex);
    bool filterRegexValid() const;

    // Suits text typed key by key: the rows are rebuilt once, filterDelayMs after the last change.
    Q_INVOKABLE void setFilterTextDeferred(const QString &text);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void clear();

public slots:
    void _flushPending();

signals:
    void totalCountChanged();
    void maxEntriesChanged();
    void categoriesChanged();
    void filterLevelChanged();
    void filterCategoryChanged();
    void filterTextChanged();
    void filterRegexChanged();
    void filterRegexValidChanged();

private:
    bool _accepts(const LogEntry &entry) const;
    bool _noFilterActive() const;
    void _rebuildRows();
    void _compileRegex();
    void _applyDeferredFilterText();

    // Oldest at the front, where a deque can drop records without moving the ones that stay.
    std::deque<LogEntry> _entries;
    std::vector<LogEntry> _batch;
    // Positions in _entries of the records that pass, ascending; empty while _allRows is true.
    std::vector<int> _filteredRows;
    QTimer *_batchTimer = nullptr;
    QTimer *_filterTimer = nullptr;
    QString _deferredFilterText;
    int _maxEntries = 100000;
    int _filterLevel = 0;
    QString _filterCategory;
    QString _filterText;
    bool _filterRegex = false;
    bool _allRows = true;
    QRegularExpression _regex;
    // Only clear() empties it, so a category stays listed after its last record has been trimmed.
    QSet<QString> _categories;
    QStringList _sortedCategories;
    // Makes categoriesList() sort again on its next read. False at first, as the set and the
    // sorted list are both empty.
    bool _categoriesOutOfDate = false;
};
