/*
 * Keeps the names that are switched on and answers from them both Qt's category filter and the
 * states shown in the two models. The constructor loads the saved names, then attaches to the
 * registry, which hands over earlier registrations through _registerFromRegistry. A switch changes
 * the names under _lock, then the settings, the filter and the items. _installFilter and
 * _refreshItemStates lead to taking _lock for reading, so they must be called with it released.
 */
#include "OBKLoggingCategoryManager.h"

#include "LoggingCategoryFlatModel.h"
#include "LoggingCategoryTreeModel.h"
#include "OBKLoggingCategoryItem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QSortFilterProxyModel>
#include <QtQml/QJSEngine>
#include <QtQml/qqml.h>

#include <atomic>

OBK_LOGGING_CATEGORY(OBKLoggingCategoryManagerLog, "Utilities.OBKLoggingCategoryManager")

namespace OBKLoggingCategoryManagerState {
std::atomic<OBKLoggingCategoryManager *> instance{nullptr};
// The filter that was installed before ours (Qt's default one, which applies
// the filter rules); ours runs it first.
std::atomic<QLoggingCategory::CategoryFilter> previousFilter{nullptr};
} // namespace OBKLoggingCategoryManagerState

OBKLoggingCategoryManager *OBKLoggingCategoryManager::instance()
{
    if (OBKLoggingCategoryManager *existing = OBKLoggingCategoryManagerState::instance.load()) {
        return existing;
    }
    // The constructor publishes the new object itself, so nothing is stored here.
    return new OBKLoggingCategoryManager();
}

OBKLoggingCategoryManager::OBKLoggingCategoryManager()
    : QObject(nullptr)
{
    // Must come before attach(): _registerFromRegistry finds the manager through this pointer and
    // would drop the names while it is null.
    OBKLoggingCategoryManagerState::instance.store(this);

    _treeModel = new LoggingCategoryTreeModel(this);
    _flatModel = new LoggingCategoryFlatModel(this);
    _filteredFlatModel = new QSortFilterProxyModel(this);
    _filteredFlatModel->setSourceModel(_flatModel);
    _filteredFlatModel->setFilterRole(LoggingCategoryFlatModel::FullNameRole);
    _filteredFlatModel->setFilterCaseSensitivity(Qt::CaseInsensitive);

    // Loaded before attach() too, because registerCategory computes each item's first state from
    // these names.
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys) {
        // A key that is missing and one stored as false both mean off.
        if (settings.value(key).toBool()) {
            _storedFilters.insert(key);
        }
    }
    settings.endGroup();

    // Every name registered before main() arrives here, in registration order.
    OBKLoggingCategoryRegistry::attach(&OBKLoggingCategoryManager::_registerFromRegistry);
}

OBKLoggingCategoryManager::~OBKLoggingCategoryManager()
{
    // Detached first, so that later registrations are no longer sent to an object being destroyed.
    OBKLoggingCategoryRegistry::detach(&OBKLoggingCategoryManager::_registerFromRegistry);
    if (_filterInstalled) {
        // Qt re-evaluates every category with the filter it had before ours.
        QLoggingCategory::installFilter(OBKLoggingCategoryManagerState::previousFilter.exchange(nullptr));
    }
    // Clears the pointer only if it still refers to this object.
    OBKLoggingCategoryManager *self = this;
    OBKLoggingCategoryManagerState::instance.compare_exchange_strong(self, nullptr);
}

void OBKLoggingCategoryManager::_registerFromRegistry(const QString &name)
{
    if (OBKLoggingCategoryManager *manager = OBKLoggingCategoryManagerState::instance.load()) {
        manager->registerCategory(name);
    }
}

void OBKLoggingCategoryManager::registerCategory(const QString &fullName)
{
    // Empty parts are skipped: "Comms..Link" gives "Comms" and "Link", while a name made only of
    // dots gives nothing and is ignored.
    const QStringList parts = fullName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return;
    }
    bool enabled = false;
    {
        QReadLocker lock(&_lock);
        enabled = _isCategoryEnabled(fullName);
    }
    // Both models share this one item, so a switch in either view shows in the other. The manager
    // is its parent and owns it.
    auto *item = new OBKLoggingCategoryItem(parts.last(), fullName, enabled, this);
    _flatModel->insertItem(item);
    _treeModel->insertCategory(parts, item);
}

void OBKLoggingCategoryManager::setCommandLineFilters(const QString &loggingOptions)
{
    if (!loggingOptions.isEmpty()) {
        const QStringList parts = loggingOptions.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QWriteLocker lock(&_lock);
        // Only the first entry is compared with "full": "full,Comms" enables everything, but
        // "Comms,full" just adds two names. Names from repeated calls add up.
        if (!parts.isEmpty() && parts.first() == QLatin1String("full")) {
            _allCategoriesEnabled = true;
        } else {
            for (const QString &part : parts) {
                const QString name = part.trimmed();
                if (!name.isEmpty()) {
                    _commandLineFilters.insert(name);
                }
            }
        }
    }
    // Runs for an empty option as well, since the saved choices need the filter too. The write
    // lock has ended with its block above.
    _refreshItemStates();
    _installFilter();
    qCDebug(OBKLoggingCategoryManagerLog) << "Category filter installed";
}

bool OBKLoggingCategoryManager::isCategoryEnabled(const QString &fullCategoryName) const
{
    QReadLocker lock(&_lock);
    return _isCategoryEnabled(fullCategoryName);
}

void OBKLoggingCategoryManager::setCategoryEnabled(const QString &fullCategoryName, bool enable)
{
    // Logged before locking: the first use of a category creates it, Qt then runs the filter on
    // it, and the filter takes _lock for reading, which would block under our own write lock.
    qCDebug(OBKLoggingCategoryManagerLog) << "Set category enabled" << fullCategoryName << enable;
    {
        QWriteLocker lock(&_lock);
        if (enable) {
            _storedFilters.insert(fullCategoryName);
        } else {
            _storedFilters.remove(fullCategoryName);
        }
    }

    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    if (enable) {
        settings.setValue(fullCategoryName, true);
    } else {
        // Off is stored as a missing key, so the settings hold only names that are switched on.
        settings.remove(fullCategoryName);
    }
    settings.endGroup();

    _installFilter();
    // An item may flip back here. With "Comms." stored, switching off "Comms.LinkManager" removes
    // only that name; the branch still covers it, so its item is set to on again.
    _refreshItemStates();
    emit enabledCategoriesChanged();
}

void OBKLoggingCategoryManager::disableAllCategories()
{
    qCDebug(OBKLoggingCategoryManagerLog) << "Disabling all categories";
    {
        // Clears the saved choices only; categories enabled on the command line stay on.
        QWriteLocker lock(&_lock);
        _storedFilters.clear();
    }
    QSettings settings;
    settings.remove(QLatin1String(settingsGroup));

    _refreshItemStates();
    _installFilter();
    emit enabledCategoriesChanged();
}

void OBKLoggingCategoryManager::setFilterText(const QString &text)
{
    // Matched as plain text, so a dot means a dot; an empty text lets every row through.
    _filteredFlatModel->setFilterFixedString(text);
}

QStringList OBKLoggingCategoryManager::enabledCategories() const
{
    QStringList result;
    {
        QReadLocker lock(&_lock);
        result.reserve(_storedFilters.size());
        for (const QString &entry : _storedFilters) {
            // Branches are listed with a star: "Comms." becomes "Comms.*". Command-line names are
            // not part of the list.
            result.append(entry.endsWith(QLatin1Char('.')) ? entry + QLatin1Char('*') : entry);
        }
    }
    // A QSet has no fixed order, so sorting gives a stable list.
    result.sort(Qt::CaseSensitive);
    return result;
}

bool OBKLoggingCategoryManager::_isCategoryEnabled(const QString &name) const
{
    if (_allCategoriesEnabled) {
        return true;
    }
    // Drops a branch's final dot, so that "Comms." and "Comms" are compared alike.
    const QString base = name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name;
    // The branch must end at a dot in the name: "Comms" covers "Comms.LinkManager", whose
    // character at position 5 is a dot, but not "CommsExtra", which has an "E" there.
    const auto coversBase = [&base](const QString &branch) {
        return base == branch
               || (base.size() > branch.size() && base.startsWith(branch) && base.at(branch.size()) == QLatin1Char('.'));
    };
    // A command-line name covers itself and everything below it, without needing a final dot.
    for (const QString &entry : _commandLineFilters) {
        if (coversBase(entry)) {
            return true;
        }
    }
    if (_storedFilters.contains(name)) {
        return true;
    }
    // A stored name reaches further down only if it ends in a dot: "Comms." covers
    // "Comms.LinkManager", "Comms" alone does not.
    for (const QString &entry : _storedFilters) {
        if (entry.endsWith(QLatin1Char('.')) && coversBase(entry.chopped(1))) {
            return true;
        }
    }
    return false;
}

void OBKLoggingCategoryManager::_refreshItemStates()
{
    QList<QPair<OBKLoggingCategoryItem *, bool>> states;
    {
        QReadLocker lock(&_lock);
        // The flat list lacks the branches, which exist only in the tree; this set keeps the tree
        // walk from adding the shared items a second time.
        QSet<const OBKLoggingCategoryItem *> computed;
        for (OBKLoggingCategoryItem *item : _flatModel->items()) {
            states.append({item, _isCategoryEnabled(item->fullName())});
            computed.insert(item);
        }
        _treeModel->forEachItem([&](OBKLoggingCategoryItem *item) {
            if (!computed.contains(item)) {
                states.append({item, _isCategoryEnabled(item->fullName())});
            }
        });
    }
    // Outside the lock: the items' signals reach the models and QML.
    for (const auto &[item, enabled] : std::as_const(states)) {
        item->applyState(enabled);
    }
}

void OBKLoggingCategoryManager::_installFilter()
{
    // Qt runs the new filter over every category while installing it, and
    // ours needs the previous one for that pass; so the first time, install
    // once to learn the previous filter and once more to apply it.
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(&_categoryFilter);
    // On later calls Qt returns our own filter, and one installation has already updated every
    // category. Storing it as the previous one would make _categoryFilter call itself without end.
    if (previous != &_categoryFilter) {
        OBKLoggingCategoryManagerState::previousFilter.store(previous);
        QLoggingCategory::installFilter(&_categoryFilter);
    }
    _filterInstalled = true;
}

void OBKLoggingCategoryManager::_categoryFilter(QLoggingCategory *category)
{
    if (const QLoggingCategory::CategoryFilter previous = OBKLoggingCategoryManagerState::previousFilter.load()) {
        previous(category);
    }

    const char *name = category->categoryName();
    // Qt's own categories keep what the previous filter decided, apart from the one below.
    if (qstrncmp(name, "qt.", 3) == 0) {
        // Floods the log with warnings about QML connection syntax.
        if (qstrncmp(name, "qt.qml.connections", 18) == 0) {
            category->setEnabled(QtDebugMsg, false);
            category->setEnabled(QtWarningMsg, false);
        }
        return;
    }
    if (qstrcmp(name, "default") == 0 || qstrcmp(name, "qml") == 0) {
        return;
    }

    // Qt also calls the filter for each category created later, possibly on another thread, hence
    // the atomic pointer and the lock. Without a manager the previous filter's result stands.
    OBKLoggingCategoryManager *manager = OBKLoggingCategoryManagerState::instance.load();
    if (!manager) {
        return;
    }
    bool enabled = false;
    {
        QReadLocker lock(&manager->_lock);
        enabled = manager->_isCategoryEnabled(QString::fromLatin1(name));
    }
    // Set in both cases, so false also turns off what the rules had switched on. Warning and
    // critical output are left as the previous filter set them.
    category->setEnabled(QtDebugMsg, enabled);
    category->setEnabled(QtInfoMsg, enabled);
}

// QML sees the manager as a singleton of "Orbisk.Logging", owned by the program.
static void obkRegisterLoggingCategoryQmlTypes()
{
    qmlRegisterSingletonType<OBKLoggingCategoryManager>(
        "Orbisk.Logging", 1, 0, "OBKLoggingCategoryManager", [](QQmlEngine *, QJSEngine *) -> QObject * {
            OBKLoggingCategoryManager *manager = OBKLoggingCategoryManager::instance();
            // Otherwise the QML engine would take ownership of the returned object and delete it
            // with itself.
            QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
            return manager;
        });
    // The message QML reports when a script tries to create one of these models.
    const QString reason = QStringLiteral("Owned by OBKLoggingCategoryManager");
    qmlRegisterUncreatableType<LoggingCategoryTreeModel>("Orbisk.Logging", 1, 0, "LoggingCategoryTreeModel", reason);
    qmlRegisterUncreatableType<LoggingCategoryFlatModel>("Orbisk.Logging", 1, 0, "LoggingCategoryFlatModel", reason);
}
// Runs when the application object is constructed, so the types are known to QML engines started
// after it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLoggingCategoryQmlTypes)
