#pragma once

#include <QtCore/QObject>
#include <QtCore/QReadWriteLock>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include "OBKLoggingCategory.h"

class LoggingCategoryFlatModel;
class LoggingCategoryTreeModel;
class QSortFilterProxyModel;

Q_MOC_INCLUDE("Utilities/Logging/LoggingCategoryFlatModel.h")
Q_MOC_INCLUDE("Utilities/Logging/LoggingCategoryTreeModel.h")
Q_MOC_INCLUDE(<QtCore/QSortFilterProxyModel>)

OBK_DECLARE_LOGGING_CATEGORY(OBKLoggingCategoryManagerLog)

// Knows every registered logging category and decides the debug and info
// output of the program's categories: the operator's choices (saved in the
// settings group "LoggingFilters"), and the command line's logging option.
// Installs itself as Qt's category filter; OBK_LOG_LEVEL rules reach the
// program's categories only for warning and critical output.
class OBKLoggingCategoryManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoggingCategoryTreeModel *treeModel READ treeModel CONSTANT)
    Q_PROPERTY(LoggingCategoryFlatModel *flatModel READ flatModel CONSTANT)
    Q_PROPERTY(QSortFilterProxyModel *filteredFlatModel READ filteredFlatModel CONSTANT)
    Q_PROPERTY(QStringList enabledCategories READ enabledCategories NOTIFY enabledCategoriesChanged)

public:
    // Created on first use; lives until the process ends (or until deleted).
    static OBKLoggingCategoryManager *instance();

    OBKLoggingCategoryManager();
    ~OBKLoggingCategoryManager() override;

    LoggingCategoryTreeModel *treeModel() const { return _treeModel; }
    LoggingCategoryFlatModel *flatModel() const { return _flatModel; }
    QSortFilterProxyModel *filteredFlatModel() const { return _filteredFlatModel; }
    QStringList enabledCategories() const;

    void registerCategory(const QString &fullName);

    // The value of the command-line option "logging" (comma-separated names,
    // or "full" for everything); installs the category filter.
    void setCommandLineFilters(const QString &loggingOptions);

    Q_INVOKABLE bool isCategoryEnabled(const QString &fullCategoryName) const;
    // A name ending in "." stands for a whole branch.
    Q_INVOKABLE void setCategoryEnabled(const QString &fullCategoryName, bool enable);
    Q_INVOKABLE void disableAllCategories();
    Q_INVOKABLE void setFilterText(const QString &text);

    static constexpr const char *settingsGroup = "LoggingFilters";

signals:
    void enabledCategoriesChanged();

private:
    static void _categoryFilter(QLoggingCategory *category);
    static void _registerFromRegistry(const QString &name);
    void _installFilter();
    bool _isCategoryEnabled(const QString &name) const; // caller holds _lock
    void _refreshItemStates();

    LoggingCategoryTreeModel *_treeModel = nullptr;
    LoggingCategoryFlatModel *_flatModel = nullptr;
    QSortFilterProxyModel *_filteredFlatModel = nullptr;

    mutable QReadWriteLock _lock;
    QSet<QString> _storedFilters;
    QSet<QString> _commandLineFilters;
    bool _allCategoriesEnabled = false;
    bool _filterInstalled = false;
};
