/*
 * Sorts a vehicle's parameters into categories and groups, searches them, keeps the favorites, and
 * writes or compares parameter files. A chosen category selects its first group, and that group's
 * table becomes the one on show; a search puts its own table there instead and drops the
 * selection. These steps run through the class's own change signals, so the handlers must be
 * connected before the first selection. The lists are built from the parameter manager and grow as
 * it reports new facts. For a file, buildDiffFromFile makes the rows, the operator ticks them, and
 * sendDiff writes the ticked ones.
 */
#include "ParameterEditorController.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/ParameterEditorCategory.h"
#include "QmlControls/ParameterEditorDiff.h"
#include "QmlControls/ParameterTableModel.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>
#include <QtCore/QTextStream>
#include <QtQml/QQmlEngine>

#include <algorithm>

OBK_LOGGING_CATEGORY(ParameterEditorControllerLog, "QMLControls.ParameterEditorController")

namespace {

// Wait between a change of the text or of a filter and the search it causes, since a search goes
// over every parameter of every component.
constexpr int kSearchDelayMsecs = 300;
constexpr int kAutopilotComponentId = 1; // MAV_COMP_ID_AUTOPILOT1

// What a parameter file can hold: no vehicle has more parameters than a PARAM_VALUE can count,
// and their lines, comments and all, fit in far less room. A file past either is no parameter
// file, and it is refused before a row is made rather than held whole in memory.
constexpr int kMaxFileParameters = 65535;
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
// A PARAM_SET carries 16 characters of a name: a longer one would set another parameter.
constexpr qsizetype kMaxParameterName = 16;

// Compares character codes, not a locale's order, so "Z" sorts before "a" and the result is the
// same on every machine.
bool lessCaseSensitive(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

ParameterEditorController::ParameterEditorController(QObject *parent)
    : FactPanelController(parent)
{
    // Works with the _vehicle that the base class has left in place.
    _init();
}

ParameterEditorController::ParameterEditorController(Vehicle *vehicle, QObject *parent)
    : FactPanelController(parent)
{
    // Must come before _init(), which takes the parameter manager from _vehicle and fills the
    // lists at once.
    _vehicle = vehicle;
    _init();
}

ParameterEditorController::~ParameterEditorController() = default;

// The order matters: models first, then the lists, then the connections, and the first selection
// last. Without a vehicle the manager is null, the lists stay empty, and the methods that need a
// manager return early or skip their work.
void ParameterEditorController::_init()
{
    _parameterManager = _vehicle ? _vehicle->parameterManager() : nullptr;
    _categories = new QmlObjectListModel(this);
    _searchTable = new ParameterTableModel(this);
    _searchTimer = new OBKTimer(this);
    _diffList = new QmlObjectListModel(this);
    // C++ ownership keeps the QML engine from garbage collecting models that this object still
    // uses.
    QQmlEngine::setObjectOwnership(_categories, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(_searchTable, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(_diffList, QQmlEngine::CppOwnership);
    _searchTimer->setSingleShot(true);
    _searchTimer->setInterval(kSearchDelayMsecs);

    _buildLists();

    connect(this, &ParameterEditorController::currentCategoryChanged, this,
            &ParameterEditorController::_currentCategoryChanged);
    connect(this, &ParameterEditorController::currentGroupChanged, this,
            &ParameterEditorController::_currentGroupChanged);
    connect(this, &ParameterEditorController::searchTextChanged, this, &ParameterEditorController::_searchTextChanged);
    // The three filter switches share the handler of the search text, so each of them goes through
    // the same delay.
    connect(this, &ParameterEditorController::showModifiedOnlyChanged, this,
            &ParameterEditorController::_searchTextChanged);
    connect(this, &ParameterEditorController::showFavoritesOnlyChanged, this,
            &ParameterEditorController::_searchTextChanged);
    connect(this, &ParameterEditorController::hideReadOnlyChanged, this,
            &ParameterEditorController::_hideReadOnlyChanged);
    connect(_searchTimer, &OBKTimer::timeout, this, &ParameterEditorController::_search);
    if (_parameterManager) {
        connect(_parameterManager, &ParameterManager::factsAdded, this, &ParameterEditorController::_factsAdded);
    }

    // The setting is one comma-separated string. Empty parts are skipped, so an empty setting
    // gives an empty set and not a set that holds an empty name. Favorites are names without a
    // component: a name that two components share is a favorite on both.
    const QString stored = SettingsManager::instance()->appSettings()->favoriteParameters()->rawValue().toString();
    const QStringList names = stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
    _favorites = QSet<QString>(names.cbegin(), names.cend());

    // Has to follow the connections above: the group and the table are set by the handlers of
    // currentCategoryChanged and currentGroupChanged, not by this call itself.
    _selectFirstCategory();
}

void ParameterEditorController::setSearchText(const QString &searchText)
{
    if (searchText != _searchText) {
        _searchText = searchText;
        emit searchTextChanged(searchText);
    }
}

QObject *ParameterEditorController::currentCategory() const
{
    return _currentCategory.data();
}

// An object of another type casts to null and clears the selection, just as null does. Setting the
// category that is already current emits nothing, so its group stays as it is.
void ParameterEditorController::setCurrentCategory(QObject *category)
{
    auto *typed = qobject_cast<ParameterEditorCategory *>(category);
    if (typed != _currentCategory) {
        _currentCategory = typed;
        emit currentCategoryChanged();
    }
}

QObject *ParameterEditorController::currentGroup() const
{
    return _currentGroup.data();
}

void ParameterEditorController::setCurrentGroup(QObject *group)
{
    auto *typed = qobject_cast<ParameterEditorGroup *>(group);
    if (typed != _currentGroup) {
        _currentGroup = typed;
        emit currentGroupChanged();
    }
}

QAbstractTableModel *ParameterEditorController::parameters() const
{
    return _parameters.data();
}

// Puts a table on show without touching the category or group; the next change of group or the
// next search replaces it.
void ParameterEditorController::setParameters(QAbstractTableModel *parameters)
{
    if (parameters != _parameters) {
        _parameters = parameters;
        emit parametersChanged();
    }
}

void ParameterEditorController::setShowModifiedOnly(bool show)
{
    if (show != _showModifiedOnly) {
        _showModifiedOnly = show;
        emit showModifiedOnlyChanged();
    }
}

void ParameterEditorController::setShowFavoritesOnly(bool show)
{
    if (show != _showFavoritesOnly) {
        _showFavoritesOnly = show;
        emit showFavoritesOnlyChanged();
    }
}

void ParameterEditorController::setHideReadOnly(bool hide)
{
    if (hide != _hideReadOnly) {
        _hideReadOnly = hide;
        emit hideReadOnlyChanged();
    }
}

QStringList ParameterEditorController::favoriteParameterNames() const
{
    // A set has no fixed order, so the names are sorted; the same favorites then give the same
    // saved string each time.
    QStringList names(_favorites.cbegin(), _favorites.cend());
    std::sort(names.begin(), names.end(), lessCaseSensitive);
    return names;
}

// With no category this selects null. After _buildLists the current category is already null, so
// an empty list causes no signal here; _buildLists has by then told its listeners that there is no
// table.
void ParameterEditorController::_selectFirstCategory()
{
    setCurrentCategory(_categories->count() > 0 ? _categories->objectAt(0) : nullptr);
}

// A category without groups, or no category, gives a null group, which in turn leaves no table on
// show.
void ParameterEditorController::_currentCategoryChanged()
{
    QObject *first = nullptr;
    if (_currentCategory && _currentCategory->groups()->count() > 0) {
        first = _currentCategory->groups()->objectAt(0);
    }
    setCurrentGroup(first);
}

void ParameterEditorController::_currentGroupChanged()
{
    // Assigned directly and announced even if the table is the same, so listeners hear of every
    // change of group.
    _parameters = _currentGroup ? _currentGroup->facts() : nullptr;
    emit parametersChanged();
}

void ParameterEditorController::_searchTextChanged()
{
    // Nothing is searched yet: _search reads the text and filters as they stand when the timer
    // fires, not as they were when the change came.
    _searchTimer->start();
}

void ParameterEditorController::_hideReadOnlyChanged()
{
    // Rebuilding deletes the categories, so a first category is selected anew. That also puts a
    // group's table on show, which is why an active search must run again, last and without the
    // delay, to bring its results back.
    _buildLists();
    _selectFirstCategory();
    if (!_searchText.isEmpty() || _showModifiedOnly || _showFavoritesOnly) {
        _search();
    }
}

// Builds everything anew. The selection is cleared by plain assignment, not by the setters, so
// that no handler runs while the categories are being deleted. The map and the set of listed facts
// are emptied with them: a stale map entry would hand out a deleted category, and a stale fact
// would be taken for listed by _factsAdded.
void ParameterEditorController::_buildLists()
{
    _currentCategory = nullptr;
    _currentGroup = nullptr;
    _parameters = nullptr;
    _categoryMap.clear();
    _listedFacts.clear();
    _categories->clearAndDeleteContents();
    emit parametersChanged();
    if (!_parameterManager) {
        return;
    }

    // The autopilot goes first so that its categories lead the list. "Standard" and "Other" are
    // moved before the other components are added, so categories that those components bring come
    // after "Other".
    _buildListsForComponent(kAutopilotComponentId);
    const auto moveCategory = [this](const QString &name, bool toFront) {
        ParameterEditorCategory *category = _categoryMap.value(name);
        if (!category) {
            return;
        }
        const int index = _categories->indexOf(category);
        const int target = toFront ? 0 : _categories->count() - 1;
        if (index != target) {
            // The count is read again after the removal. With three categories and "Other" at 0,
            // the target is 2; the removal leaves two, and inserting at 2 puts it last.
            _categories->removeAt(index);
            _categories->insert(toFront ? 0 : _categories->count(), category);
        }
    };
    moveCategory(QStringLiteral("Standard"), true);
    moveCategory(QStringLiteral("Other"), false);

    QList<int> componentIds = _parameterManager->componentIdList();
    // Sorted by id, so the order of the categories doesn't depend on the order in which the
    // manager lists the components.
    std::sort(componentIds.begin(), componentIds.end());
    for (const int compId : std::as_const(componentIds)) {
        if (compId != kAutopilotComponentId) {
            _buildListsForComponent(compId);
        }
    }

    // Done after all components are in, since a later component may add groups behind "Misc" in a
    // category that it shares.
    for (int i = 0; i < _categories->count(); ++i) {
        auto *category = _categories->value<ParameterEditorCategory *>(i);
        ParameterEditorGroup *misc = category->group(QStringLiteral("Misc"));
        QmlObjectListModel *groups = category->groups();
        if (misc && groups->indexOf(misc) != groups->count() - 1) {
            groups->removeAt(groups->indexOf(misc));
            groups->append(misc);
        }
    }
}

// Finds a category by name or makes one, so components that use the same name share it. Unsorted,
// a new one goes to the end; sorted, it goes before the first name greater than its own: "Battery"
// lands at 1 between "Airframe" and "Camera".
ParameterEditorCategory *ParameterEditorController::_categoryFor(const QString &name, bool sorted)
{
    ParameterEditorCategory *category = _categoryMap.value(name);
    if (category) {
        return category;
    }
    category = new ParameterEditorCategory(name, this);
    QQmlEngine::setObjectOwnership(category, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(category->groups(), QQmlEngine::CppOwnership);
    // The map and the model must hold the same categories: the map answers the lookup by name, the
    // model gives the order.
    _categoryMap.insert(name, category);
    int index = _categories->count();
    if (sorted) {
        for (int i = 0; i < _categories->count(); ++i) {
            if (lessCaseSensitive(name, _categories->value<ParameterEditorCategory *>(i)->name())) {
                index = i;
                break;
            }
        }
    }
    _categories->insert(index, category);
    return category;
}

ParameterEditorGroup *ParameterEditorController::_groupFor(ParameterEditorCategory *category, const QString &name,
                                                           int compId, bool sorted)
{
    // Groups are found by name within their category, so a second component's facts join a group
    // of that name, which keeps the component id it was made with.
    ParameterEditorGroup *group = category->group(name);
    if (group) {
        return group;
    }
    group = new ParameterEditorGroup(compId, name, this);
    QQmlEngine::setObjectOwnership(group, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(group->facts(), QQmlEngine::CppOwnership);
    // Stays -1 when no order is asked for or no group has a greater name; the place is then left
    // to addGroup.
    int index = -1;
    if (sorted) {
        QmlObjectListModel *groups = category->groups();
        for (int i = 0; i < groups->count(); ++i) {
            if (lessCaseSensitive(name, groups->value<ParameterEditorGroup *>(i)->name())) {
                index = i;
                break;
            }
        }
    }
    category->addGroup(group, index);
    return group;
}

// Takes the facts in the order of parameterNames and appends them, unlike _factsAdded, which
// inserts by name. Hidden read-only facts are not marked as listed; turning hideReadOnly off
// rebuilds the lists, which brings them in.
void ParameterEditorController::_buildListsForComponent(int compId)
{
    const QStringList names = _parameterManager->parameterNames(compId);
    for (const QString &name : names) {
        Fact *fact = _parameterManager->getParameter(compId, name);
        if (!fact || (_hideReadOnly && fact->readOnly())) {
            continue;
        }
        ParameterEditorCategory *category = _categoryFor(fact->category(), false);
        _groupFor(category, fact->group(), compId, false)->facts()->append(fact);
        _listedFacts.insert(fact);
    }
}

void ParameterEditorController::_factsAdded(int compId, const QList<Fact *> &facts)
{
    // Each table is told once about the facts it takes.
    QList<std::pair<ParameterTableModel *, QList<Fact *>>> tables;
    // Holds positions in the list, not pointers, because the list may move its entries as it
    // grows. If facts 1 and 3 belong to one table and fact 2 to another, the list ends with two
    // entries, the first with two facts.
    QHash<ParameterTableModel *, qsizetype> tableIndex;
    for (Fact *fact : facts) {
        // A fact that is already listed is skipped, so one that is reported again, or twice in one
        // call, gets a single row.
        if (!fact || (_hideReadOnly && fact->readOnly()) || _listedFacts.contains(fact)) {
            continue;
        }
        _listedFacts.insert(fact);
        ParameterEditorCategory *category = _categoryFor(fact->category(), true);
        ParameterTableModel *table = _groupFor(category, fact->group(), compId, true)->facts();
        auto it = tableIndex.constFind(table);
        if (it == tableIndex.constEnd()) {
            it = tableIndex.insert(table, tables.size());
            tables.emplaceBack(table, QList<Fact *>());
        }
        tables[*it].second.append(fact);
    }
    for (auto &[table, tableFacts] : tables) {
        table->insertByName(std::move(tableFacts));
    }
}

// Fills the search table with the facts that pass every active filter and match every word. Each
// word is a case-insensitive expression and may match the name or either description: "bat low"
// keeps a fact with "BAT" in its name and "low" only in its description, and "^BAT" asks for it at
// the start of one of the three. With no word and no filter the view returns to the first
// category.
void ParameterEditorController::_search()
{
    const QStringList words = _searchText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() || _showModifiedOnly || _showFavoritesOnly) {
        // A word that is no valid expression ("[") is looked for as it stands.
        QList<QRegularExpression> expressions;
        QStringList plainWords;
        for (const QString &word : words) {
            QRegularExpression expression(word, QRegularExpression::CaseInsensitiveOption);
            if (expression.isValid()) {
                expressions.append(expression);
            } else {
                plainWords.append(word);
            }
        }
        // One reset spans the clearing and all the appends, so that views are told once about the
        // new contents and not row by row.
        _searchTable->beginReset();
        _searchTable->clear();
        if (_parameterManager) {
            QList<int> componentIds = _parameterManager->componentIdList();
            std::sort(componentIds.begin(), componentIds.end());
            for (const int compId : std::as_const(componentIds)) {
                const QStringList names = _parameterManager->parameterNames(compId);
                for (const QString &name : names) {
                    Fact *fact = _parameterManager->getParameter(compId, name);
                    if (!fact || (_hideReadOnly && fact->readOnly())) {
                        continue;
                    }
                    // A fact without a known default cannot be called modified, so it is left out
                    // as well.
                    if (_showModifiedOnly && (!fact->defaultValueAvailable() || fact->valueEqualsDefault())) {
                        continue;
                    }
                    if (_showFavoritesOnly && !_favorites.contains(name)) {
                        continue;
                    }
                    const QString shortDescription = fact->shortDescription();
                    const QString longDescription = fact->longDescription();
                    bool all = true;
                    for (const QRegularExpression &expression : std::as_const(expressions)) {
                        if (!expression.match(name).hasMatch() && !expression.match(shortDescription).hasMatch()
                            && !expression.match(longDescription).hasMatch()) {
                            all = false;
                            break;
                        }
                    }
                    // Starts only if all expressions matched, and ends at the first plain word
                    // that is found in none of the three texts.
                    for (int i = 0; all && i < plainWords.count(); ++i) {
                        const QString &word = plainWords[i];
                        all = name.contains(word, Qt::CaseInsensitive)
                              || shortDescription.contains(word, Qt::CaseInsensitive)
                              || longDescription.contains(word, Qt::CaseInsensitive);
                    }
                    if (all) {
                        _searchTable->append(fact);
                    }
                }
            }
        }
        _searchTable->endReset();

        // If the search table is on show already, its reset has told the views. Otherwise the
        // selection is dropped by plain assignment: the setters would run the handlers, and these
        // would set the table to null. With the selection null, picking the first category later
        // counts as a change and brings its table back.
        if (_parameters != _searchTable) {
            _parameters = _searchTable;
            emit parametersChanged();
            _currentCategory = nullptr;
            _currentGroup = nullptr;
        }
    } else {
        // The first category goes on show before the search table is emptied, so a view coming
        // from a search has moved to the group's table by then.
        _selectFirstCategory();
        _searchTable->clear();
    }
    emit searchCompleted();
}

void ParameterEditorController::refresh()
{
    if (_parameterManager) {
        _parameterManager->refreshAllParameters();
    }
}

void ParameterEditorController::resetAllToDefaults()
{
    if (!_vehicle) {
        return;
    }
    // 2: every parameter to its default; -1: the mission storage is left alone.
    _vehicle->mavCommandQueue()->sendCommand(kAutopilotComponentId, MAV_CMD_PREFLIGHT_STORAGE, true, 2, -1);
    refresh();
}

void ParameterEditorController::resetAllToVehicleConfiguration()
{
    if (!_parameterManager) {
        return;
    }
    // Checked first because a vehicle may lack this parameter, and the result of getParameter is
    // used directly. The refresh is asked for either way.
    const QString autoConfig = QStringLiteral("SYS_AUTOCONFIG");
    if (_parameterManager->parameterExists(-1, autoConfig)) {
        _parameterManager->getParameter(-1, autoConfig)->setRawValue(2);
    }
    refresh();
}

void ParameterEditorController::toggleFavorite(const QString &paramName)
{
    // remove() returns false if the name was not in the set, and only then is it added.
    if (!_favorites.remove(paramName)) {
        _favorites.insert(paramName);
    }
    _favoritesEdited();
}

void ParameterEditorController::clearAllFavorites()
{
    _favorites.clear();
    _favoritesEdited();
}

// Saves before it signals, so a listener that reads the setting finds the new list. The search
// runs again only while the favorites filter is on, since otherwise its result doesn't depend on
// them.
void ParameterEditorController::_favoritesEdited()
{
    _saveFavorites();
    emit favoritesChanged();
    if (_showFavoritesOnly) {
        _search();
    }
}

void ParameterEditorController::_saveFavorites()
{
    SettingsManager::instance()->appSettings()->favoriteParameters()->setRawValue(
        favoriteParameterNames().join(QLatin1Char(',')));
}

// --- Parameter files ---------------------------------------------------------

void ParameterEditorController::saveToFile(const QString &filename)
{
    // An empty name, as from a cancelled dialog, or a missing vehicle ends this without a message.
    if (filename.isEmpty() || !_parameterManager) {
        return;
    }
    QString path = filename;
    // Only the last part of the path is looked at, so a dot in a folder's name doesn't count:
    // "/data.d/copter" becomes "/data.d/copter.params", while "copter.txt" stays as it is.
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.'))) {
        path += QStringLiteral(".params");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qCWarning(ParameterEditorControllerLog) << "saveToFile: unable to create file" << path;
        showAppMessage(tr("Unable to create file: %1").arg(path));
        return;
    }
    qCDebug(ParameterEditorControllerLog) << "saveToFile:" << path;
    QTextStream stream(&file);
    _parameterManager->writeParametersToStream(stream);
    // Moves the text that the stream still buffers into the file before it is closed.
    stream.flush();
    file.close();
}

// Stores first and then signals, so a listener that reads the property sees the new value; an
// equal value signals nothing. The member, the value and the signal's argument must have the same
// type T, which is why a full QStringList() is passed for an empty list.
template <typename T>
void ParameterEditorController::_setDiffValue(T &member, const T &value, void (ParameterEditorController::*signal)(T))
{
    if (member != value) {
        member = value;
        emit(this->*signal)(value);
    }
}

// Deletes the rows and sets the results back to zero, false or empty. buildDiffFromFile calls this
// only after a file has passed its size and line checks, so a refused file leaves the previous
// diff on show.
void ParameterEditorController::clearDiff()
{
    _diffList->clearAndDeleteContents();
    _setDiffValue(_diffOtherVehicle, false, &ParameterEditorController::diffOtherVehicleChanged);
    _setDiffValue(_diffMultipleComponents, false, &ParameterEditorController::diffMultipleComponentsChanged);
    _setDiffValue(_diffParsedCount, 0, &ParameterEditorController::diffParsedCountChanged);
    _setDiffValue(_diffUnchangedCount, 0, &ParameterEditorController::diffUnchangedCountChanged);
    _setDiffValue(_diffReadOnlyCount, 0, &ParameterEditorController::diffReadOnlyCountChanged);
    _setDiffValue(_diffNoVehicleCount, 0, &ParameterEditorController::diffNoVehicleCountChanged);
    _setDiffValue(_diffSendableCount, 0, &ParameterEditorController::diffSendableCountChanged);
    _setDiffValue(_diffSelectedCount, 0, &ParameterEditorController::diffSelectedCountChanged);
    _setDiffValue(_diffMissingParams, QStringList(), &ParameterEditorController::diffMissingParamsChanged);
}

// Only sendable rows are heard, and each tells its own change: counted as it comes, since going
// over every row for each made selecting all of a large file take minutes.
void ParameterEditorController::_rowLoadChanged(bool load)
{
    _setDiffValue(_diffSelectedCount, _diffSelectedCount + (load ? 1 : -1),
                  &ParameterEditorController::diffSelectedCountChanged);
}

// Compares a file with the vehicle and makes a row for each value that differs or that the vehicle
// doesn't have. Returns false if the file can't be opened, is too large, or has no usable line.
// Nothing is written to the vehicle here; sendDiff does that.
bool ParameterEditorController::buildDiffFromFile(const QString &filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(ParameterEditorControllerLog) << "buildDiffFromFile: unable to open file" << filename;
        showAppMessage(tr("Unable to open file: %1").arg(filename));
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        qCWarning(ParameterEditorControllerLog) << "buildDiffFromFile: file too large" << filename << file.size();
        showAppMessage(tr("%1 is not a parameter file: it holds %2 MiB, and a parameter file at most %3 MiB.")
                           .arg(filename)
                           .arg(QString::number(double(file.size()) / (1024 * 1024), 'f', 1))
                           .arg(kMaxFileBytes / (1024 * 1024)));
        return false;
    }
    // Read whole (it is small now) and counted before anything of the diff changes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QStringList lines = QString(utf8(file.readAll())).split(QLatin1Char('\n'));
    file.close();
    qsizetype dataLines = 0;
    for (const QString &line : lines) {
        // The tests run from left to right, so comments and blank lines aren't counted. A file
        // with 65535 data lines passes; the next one refuses it.
        if (!line.startsWith(QLatin1Char('#')) && !line.trimmed().isEmpty() && ++dataLines > kMaxFileParameters) {
            qCWarning(ParameterEditorControllerLog) << "buildDiffFromFile: too many lines" << filename;
            showAppMessage(tr("%1 is not a parameter file: it holds more than %L2 parameter lines, more parameters "
                              "than a vehicle can have.")
                               .arg(filename)
                               .arg(kMaxFileParameters));
            return false;
        }
    }
    clearDiff();
    qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile:" << filename;

    // A run of separators counts as one, so "BAT1_V_DIV, 10.1" gives two parts, and five columns
    // split by tabs or spaces give five.
    static const QRegularExpression separators(QStringLiteral("[\\t ,]+"));
    // Without a vehicle this is 0, so a line with any other vehicle id marks the file as one from
    // another vehicle.
    const int vehicleId = _vehicle ? _vehicle->id() : 0;
    int parsed = 0;
    int unchanged = 0;
    int readOnly = 0;
    int noVehicle = 0;
    int changed = 0;
    int selected = 0;
    bool otherVehicle = false;
    bool multipleComponents = false;
    int firstComponentId = -1;
    QStringList missing;

    const auto makeRow = [&](int compId, const QString &name, FactMetaData::ValueType_t type) {
        auto *row = new ParameterEditorDiff(this);
        QQmlEngine::setObjectOwnership(row, QQmlEngine::CppOwnership);
        row->componentId = compId;
        row->name = name;
        row->valueType = type;
        return row;
    };
    // Connects only once the row is complete: an out-of-range row has its tick removed before it
    // gets here, and hearing that would take one from a count that the row never joined.
    const auto addSendableRow = [&](ParameterEditorDiff *row) {
        connect(row, &ParameterEditorDiff::loadChanged, this, &ParameterEditorController::_rowLoadChanged);
        _diffList->append(row);
        ++changed;
        if (row->noVehicleValue) {
            ++noVehicle;
        }
        if (row->load()) {
            ++selected;
        }
    };

    for (QString rawLine : lines) {
        if (rawLine.endsWith(QLatin1Char('\r'))) {
            rawLine.chop(1);
        }
        const QString line = rawLine.trimmed();
        // A "#" marks a comment only in the first column, the same test as in the count above.
        if (rawLine.startsWith(QLatin1Char('#')) || line.isEmpty()) {
            continue;
        }
        const QStringList parts = line.split(separators);
        int compId = -1;
        QString name;
        QString valueText;
        int mavType = 0;
        // Five columns are vehicle id, component id, name, value and MAVLink type, as in "1 1
        // BAT1_V_DIV 10.1 9", where 9 is a 32-bit float. A number that can't be read becomes 0.
        // Two columns are name and value; the component id then stays -1.
        if (parts.count() == 5) {
            const int fileVehicleId = parts[0].toInt();
            compId = parts[1].toInt();
            name = parts[2];
            valueText = parts[3];
            mavType = parts[4].toInt();
            if (fileVehicleId != vehicleId && !otherVehicle) {
                qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: file is from other vehicle - file vehicleId:"
                                                      << fileVehicleId << "connected vehicleId:" << vehicleId;
                otherVehicle = true;
            }
            // The first five-column line sets the component that later ones are compared with;
            // two-column lines have no component and play no part.
            if (firstComponentId == -1) {
                firstComponentId = compId;
            } else if (compId != firstComponentId && !multipleComponents) {
                qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: file contains multiple componentIds:"
                                                      << firstComponentId << compId;
                multipleComponents = true;
            }
        } else if (parts.count() == 2) {
            name = parts[0];
            valueText = parts[1];
        } else {
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: skipping unparseable line:" << line.left(80);
            continue;
        }
        if (name.size() > kMaxParameterName) {
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: skipping unparseable line:" << line.left(80);
            continue;
        }

        // Without a parameter manager nothing counts as being on the vehicle: five-column lines
        // become new parameters and two-column lines are listed as missing.
        if (_parameterManager && _parameterManager->parameterExists(compId, name)) {
            Fact *vehicleFact = _parameterManager->getParameter(compId, name);
            FactMetaData *metaData = vehicleFact->metaData();
            // A text that is no value of the parameter's type (the dash written for a value
            // that is not a number, "1.5" for an integer) is not offered as 0: it is skipped.
            QVariant fileValue;
            QString errorString;
            if (!metaData || !metaData->convertAndValidateRaw(valueText, true, fileValue, errorString)) {
                qCWarning(ParameterEditorControllerLog)
                    << "buildDiffFromFile: value conversion failed, skipping -" << name << "value:" << valueText
                    << "error:" << errorString;
                continue;
            }
            ++parsed;
            // A two-column line brings no type, so the vehicle's is used; a five-column line keeps
            // the file's type for its row.
            if (parts.count() == 2) {
                mavType = ParameterManager::factTypeToMavType(vehicleFact->type());
            }
            // A temporary fact with the vehicle fact's type and metadata holds the file's value,
            // so both are compared and shown in the same form and the vehicle's own fact isn't
            // touched: "10.10" in the file equals 10.1 on the vehicle.
            Fact scratch(vehicleFact->componentId(), name, vehicleFact->type());
            scratch.setMetaData(metaData);
            const bool rebootRequired = metaData->vehicleRebootRequired();
            // The metadata is shared with the vehicle's fact, so the reboot flag is lowered only
            // while the temporary fact takes its value, and put back at once. Setting that fact
            // changes nothing on the vehicle.
            metaData->setVehicleRebootRequired(false);
            scratch.setRawValue(fileValue);
            metaData->setVehicleRebootRequired(rebootRequired);

            if (scratch.rawValue() == vehicleFact->rawValue()) {
                ++unchanged;
                continue;
            }
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: changed -" << name << "vehicle:"
                                                  << vehicleFact->rawValue() << "file:" << scratch.rawValue();
            // Tested after the comparison, so a read-only parameter is counted here only if its
            // value differs; an equal one counts as unchanged.
            if (vehicleFact->readOnly()) {
                qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: skipping read-only param -" << name;
                ++readOnly;
                continue;
            }
            ParameterEditorDiff *row = makeRow(compId, name,
                                               ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE(mavType)));
            row->fileValue = scratch.enumOrValueString();
            row->fileValueVar = scratch.rawValue();
            row->vehicleValue = vehicleFact->enumOrValueString();
            row->units = vehicleFact->cookedUnits();
            // A value outside the parameter's range is shown but not selected.
            QVariant checked;
            QString rangeError;
            // The first conversion checked only the type; with false the range is checked too. The
            // row still counts as sendable, so the operator can tick it.
            if (!metaData->convertAndValidateRaw(fileValue, false, checked, rangeError)) {
                row->outOfRange = true;
                row->setLoad(false);
            }
            addSendableRow(row);
        } else if (parts.count() == 5) {
            qCDebug(ParameterEditorControllerLog)
                << "buildDiffFromFile: not on vehicle, will send as new (OBK format) -" << name << "value:" << valueText;
            const FactMetaData::ValueType_t type = ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE(mavType));
            // Metadata made from the type alone, as the vehicle has none for this name: the text
            // must convert to the type, and there is no range to check it against.
            FactMetaData metaData(type);
            QVariant fileValue;
            QString errorString;
            if (!metaData.convertAndValidateRaw(valueText, true, fileValue, errorString)) {
                qCWarning(ParameterEditorControllerLog)
                    << "buildDiffFromFile: value conversion failed, skipping -" << name << "value:" << valueText
                    << "error:" << errorString;
                continue;
            }
            ++parsed;
            ParameterEditorDiff *row = makeRow(compId, name, type);
            row->noVehicleValue = true;
            row->fileValue = valueText;
            row->fileValueVar = fileValue;
            addSendableRow(row);
        } else {
            ++parsed;
            qCDebug(ParameterEditorControllerLog) << "buildDiffFromFile: not on vehicle, cannot send (MP format) -"
                                                  << name;
            // With neither a type nor a component there is nothing to send it as. The row is shown
            // unticked and is not connected, so it enters neither the sendable nor the selected
            // count.
            missing.append(name);
            ParameterEditorDiff *row = makeRow(-1, name, FactMetaData::valueTypeFloat);
            row->fileValue = valueText;
            row->fileValueVar = valueText;
            row->cannotSend = true;
            row->setLoad(false);
            _diffList->append(row);
        }
    }

    // Unchanged and read-only values count as parsed, so a file that equals the vehicle returns
    // true with no rows. If nothing was parsed, the earlier diff is gone already and the results
    // stay as clearDiff left them.
    if (parsed == 0) {
        showAppMessage(tr("No valid parameters found in file. Check that the file is in OBK or two-column (name value) format."));
        return false;
    }
    // Parsed is the sum of changed, unchanged, read-only and missing: 10 parsed may be 2, 6, 1 and
    // 1. The new parameters are part of changed and are not added again.
    qCDebug(ParameterEditorControllerLog).noquote()
        << "buildDiffFromFile summary - parsed:" << parsed << "changed:" << changed << "unchanged:" << unchanged
        << "readOnly:" << readOnly << "noVehicleValue:" << noVehicle << "missing:" << missing.count()
        << missing.join(QStringLiteral(", "));
    // The counts were kept in local variables, so each property changes once, after all the rows
    // are in, and not with every line.
    _setDiffValue(_diffOtherVehicle, otherVehicle, &ParameterEditorController::diffOtherVehicleChanged);
    _setDiffValue(_diffMultipleComponents, multipleComponents, &ParameterEditorController::diffMultipleComponentsChanged);
    _setDiffValue(_diffParsedCount, parsed, &ParameterEditorController::diffParsedCountChanged);
    _setDiffValue(_diffUnchangedCount, unchanged, &ParameterEditorController::diffUnchangedCountChanged);
    _setDiffValue(_diffReadOnlyCount, readOnly, &ParameterEditorController::diffReadOnlyCountChanged);
    _setDiffValue(_diffNoVehicleCount, noVehicle, &ParameterEditorController::diffNoVehicleCountChanged);
    _setDiffValue(_diffSendableCount, changed, &ParameterEditorController::diffSendableCountChanged);
    _setDiffValue(_diffSelectedCount, selected, &ParameterEditorController::diffSelectedCountChanged);
    _setDiffValue(_diffMissingParams, missing, &ParameterEditorController::diffMissingParamsChanged);
    return true;
}

// Goes through the rows in file order and writes those that are ticked and can be sent. The rows
// stay in the list afterwards, and the two counts here serve only the log.
void ParameterEditorController::sendDiff()
{
    int sent = 0;
    int unchecked = 0;
    for (int i = 0; i < _diffList->count(); ++i) {
        const auto *row = _diffList->value<ParameterEditorDiff *>(i);
        // Tested before the tick, so rows that can't be sent aren't counted as unchecked although
        // they have no tick.
        if (row->cannotSend) {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: skipped (cannot send, not on vehicle) -" << row->name;
            continue;
        }
        if (!row->load()) {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: skipped (unchecked) -" << row->name;
            ++unchecked;
            continue;
        }
        if (!_parameterManager) {
            continue;
        }
        // A new parameter has no fact on this side to write through, so its value goes out
        // directly with the component and type from the file; a known one is written through its
        // fact.
        if (row->noVehicleValue) {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: PARAM_SET new param -" << row->name
                                                  << "componentId:" << row->componentId << "value:" << row->fileValueVar;
            _parameterManager->_mavlinkParamSet(row->componentId, row->name, row->valueType, row->fileValueVar);
        } else {
            qCDebug(ParameterEditorControllerLog) << "sendDiff: fact write -" << row->name
                                                  << "componentId:" << row->componentId << "value:" << row->fileValueVar;
            _parameterManager->getParameter(row->componentId, row->name)->setRawValue(row->fileValueVar);
        }
        ++sent;
    }
    qCDebug(ParameterEditorControllerLog) << "sendDiff summary - sent:" << sent << "unchecked:" << unchecked;
}

// Lets QML create the controller itself, but only use the diff rows: trying to create one there
// fails with the given text.
static void obkRegisterParameterEditorQmlTypes()
{
    qmlRegisterType<ParameterEditorController>("OBK", 1, 0, "ParameterEditorController");
    qmlRegisterUncreatableType<ParameterEditorDiff>("OBK", 1, 0, "ParameterEditorDiff",
                                                    QStringLiteral("Rows are made by the parameter editor"));
}
// Runs the registration when the application object is constructed, so the types exist before QML
// that imports them is loaded.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterParameterEditorQmlTypes)
