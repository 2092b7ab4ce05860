/*
 * Gives the QML page one object to bind to for browsing, filtering, marking and comparing
 * parameters. Setters and invokables carry the page's requests in, and signals tell it what to
 * read again. Facts reach the lists in two ways, a build from ParameterManager's maps and the
 * batches passed to _factsAdded, with _listedFacts shared between them. The current category,
 * group and table are guarded pointers, so each can turn null when its object is destroyed.
 */
#pragma once

#include "FactSystem/FactPanelController.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>

class Fact;
class OBKTimer;
class ParameterEditorCategory;
class ParameterEditorGroup;
class ParameterManager;
class ParameterTableModel;
class QAbstractTableModel;
class QmlObjectListModel;
class Vehicle;

// moc's generated code needs the complete type behind a pointer property; named this way, the
// headers are included there and not by every user of this class.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE(<QtCore/QAbstractTableModel>)

// Behind the parameter editor page: the vehicle's parameters by category and
// group, the search, favourites, resets, and saving to and comparing with files.
class ParameterEditorController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QmlObjectListModel *categories READ categories CONSTANT)
    Q_PROPERTY(QObject *currentCategory READ currentCategory WRITE setCurrentCategory NOTIFY currentCategoryChanged)
    Q_PROPERTY(QObject *currentGroup READ currentGroup WRITE setCurrentGroup NOTIFY currentGroupChanged)
    Q_PROPERTY(QAbstractTableModel *parameters READ parameters WRITE setParameters NOTIFY parametersChanged)
    Q_PROPERTY(bool showModifiedOnly READ showModifiedOnly WRITE setShowModifiedOnly NOTIFY showModifiedOnlyChanged)
    Q_PROPERTY(bool showFavoritesOnly READ showFavoritesOnly WRITE setShowFavoritesOnly NOTIFY showFavoritesOnlyChanged)
    Q_PROPERTY(bool hideReadOnly READ hideReadOnly WRITE setHideReadOnly NOTIFY hideReadOnlyChanged)
    Q_PROPERTY(QStringList favoriteParameterNames READ favoriteParameterNames NOTIFY favoritesChanged)
    Q_PROPERTY(bool diffOtherVehicle READ diffOtherVehicle NOTIFY diffOtherVehicleChanged)
    Q_PROPERTY(bool diffMultipleComponents READ diffMultipleComponents NOTIFY diffMultipleComponentsChanged)
    Q_PROPERTY(QmlObjectListModel *diffList READ diffList CONSTANT)
    Q_PROPERTY(int diffParsedCount READ diffParsedCount NOTIFY diffParsedCountChanged)
    Q_PROPERTY(int diffUnchangedCount READ diffUnchangedCount NOTIFY diffUnchangedCountChanged)
    Q_PROPERTY(int diffReadOnlyCount READ diffReadOnlyCount NOTIFY diffReadOnlyCountChanged)
    Q_PROPERTY(int diffNoVehicleCount READ diffNoVehicleCount NOTIFY diffNoVehicleCountChanged)
    Q_PROPERTY(int diffSendableCount READ diffSendableCount NOTIFY diffSendableCountChanged)
    Q_PROPERTY(int diffSelectedCount READ diffSelectedCount NOTIFY diffSelectedCountChanged)
    Q_PROPERTY(QStringList diffMissingParams READ diffMissingParams NOTIFY diffMissingParamsChanged)

public:
    // The page's controller works on the vehicle its base finds (the active one).
    explicit ParameterEditorController(QObject *parent = nullptr);
    // For a vehicle of the caller's choosing (tests, benchmarks).
    explicit ParameterEditorController(Vehicle *vehicle, QObject *parent = nullptr);
    ~ParameterEditorController() override;

    QString searchText() const { return _searchText; }
    void setSearchText(const QString &searchText);
    // The property is CONSTANT, so QML is never told of a new pointer: the model has to stay the
    // same object, and changes to the lists show through the model's own signals.
    QmlObjectListModel *categories() const { return _categories; }
    // Defined out of line because turning the stored pointer into a QObject * needs the complete
    // type, which is only forward-declared here.
    QObject *currentCategory() const;
    // Takes a plain QObject *, so QML can pass null or an object of another type; it needs a cast
    // before it fits _currentCategory.
    void setCurrentCategory(QObject *category);
    QObject *currentGroup() const;
    void setCurrentGroup(QObject *group);
    QAbstractTableModel *parameters() const;
    void setParameters(QAbstractTableModel *parameters);
    bool showModifiedOnly() const { return _showModifiedOnly; }
    void setShowModifiedOnly(bool show);
    bool showFavoritesOnly() const { return _showFavoritesOnly; }
    void setShowFavoritesOnly(bool show);
    bool hideReadOnly() const { return _hideReadOnly; }
    void setHideReadOnly(bool hide);
    QStringList favoriteParameterNames() const;

    // The diff getters hand out stored results and compute nothing: a member changed without its
    // signal leaves the page showing the old value.
    bool diffOtherVehicle() const { return _diffOtherVehicle; }
    bool diffMultipleComponents() const { return _diffMultipleComponents; }
    QmlObjectListModel *diffList() const { return _diffList; }
    int diffParsedCount() const { return _diffParsedCount; }
    int diffUnchangedCount() const { return _diffUnchangedCount; }
    int diffReadOnlyCount() const { return _diffReadOnlyCount; }
    int diffNoVehicleCount() const { return _diffNoVehicleCount; }
    int diffSendableCount() const { return _diffSendableCount; }
    int diffSelectedCount() const { return _diffSelectedCount; }
    QStringList diffMissingParams() const { return _diffMissingParams; }

    Q_INVOKABLE void saveToFile(const QString &filename);
    Q_INVOKABLE bool buildDiffFromFile(const QString &filename);
    Q_INVOKABLE void clearDiff();
    Q_INVOKABLE void sendDiff();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void resetAllToDefaults();
    Q_INVOKABLE void resetAllToVehicleConfiguration();
    Q_INVOKABLE void toggleFavorite(const QString &paramName);
    // An exact, case-sensitive lookup. A QML binding that only calls this is not run again on
    // favoritesChanged; it must also read favoriteParameterNames.
    Q_INVOKABLE bool isFavorite(const QString &paramName) const { return _favorites.contains(paramName); }
    Q_INVOKABLE void clearAllFavorites();

signals:
    void searchTextChanged(QString searchText);
    void currentCategoryChanged();
    void currentGroupChanged();
    void showModifiedOnlyChanged();
    void showFavoritesOnlyChanged();
    void hideReadOnlyChanged();
    void favoritesChanged();
    void diffOtherVehicleChanged(bool diffOtherVehicle);
    void diffMultipleComponentsChanged(bool diffMultipleComponents);
    void diffParsedCountChanged(int count);
    void diffUnchangedCountChanged(int count);
    void diffReadOnlyCountChanged(int count);
    void diffNoVehicleCountChanged(int count);
    void diffSendableCountChanged(int count);
    void diffSelectedCountChanged(int count);
    void diffMissingParamsChanged(QStringList missing);
    void parametersChanged();
    // Each run of the search, for the page and for tests that count them.
    void searchCompleted();

private slots:
    // The slots up to _hideReadOnlyChanged differ from the signals above only by the leading
    // underscore; connecting or emitting the wrong one still compiles in many places.
    void _currentCategoryChanged();
    void _currentGroupChanged();
    void _searchTextChanged();
    void _hideReadOnlyChanged();
    void _buildLists();
    void _buildListsForComponent(int compId);
    // Matches ParameterManager's factsAdded, which passes one component's facts per emission, with
    // metadata and first value already set. The manager maps a fact before announcing it, so a
    // list built in between already holds it. The offline set is never announced: its facts are
    // made by the first lookup.
    void _factsAdded(int compId, const QList<Fact *> &facts);

private:
    void _init();
    void _search();
    void _selectFirstCategory();
    void _saveFavorites();
    void _favoritesEdited();
    void _rowLoadChanged(bool load);
    ParameterEditorCategory *_categoryFor(const QString &name, bool sorted);
    // A group is asked for by component as well as name, a category by name alone, so components
    // can share a category.
    ParameterEditorGroup *_groupFor(ParameterEditorCategory *category, const QString &name, int compId, bool sorted);
    // T is deduced from the member, the value and the signal, and all three must agree: a
    // qsizetype passed for an int count does not compile, nor does a signal taking a const
    // reference.
    template <typename T>
    void _setDiffValue(T &member, const T &value, void (ParameterEditorController::*signal)(T));

    // Not owned: the manager is a child of its Vehicle, and this pointer does not clear itself
    // when that goes. Its getParameter returns a shared placeholder for an unknown name, not null,
    // so test with parameterExists.
    ParameterManager *_parameterManager = nullptr;
    QString _searchText;
    QmlObjectListModel *_categories = nullptr;
    QHash<QString, ParameterEditorCategory *> _categoryMap;
    // The facts in the lists: one announced after the lists were built from the manager is not
    // taken twice.
    QSet<const Fact *> _listedFacts;
    // A QPointer empties silently when its object dies; no currentCategoryChanged comes from that.
    QPointer<ParameterEditorCategory> _currentCategory;
    QPointer<ParameterEditorGroup> _currentGroup;
    QPointer<QAbstractTableModel> _parameters;
    ParameterTableModel *_searchTable = nullptr;
    // Three independent flags, all off at first, so any combination can be in force.
    bool _showModifiedOnly = false;
    bool _showFavoritesOnly = false;
    bool _hideReadOnly = false;
    // Holds bare names without a component id: a name found in two components is one favourite. A
    // QSet has no fixed order, so a list taken from it needs sorting to be stable.
    QSet<QString> _favorites;
    OBKTimer *_searchTimer = nullptr;

    QmlObjectListModel *_diffList = nullptr;
    bool _diffOtherVehicle = false;
    bool _diffMultipleComponents = false;
    int _diffParsedCount = 0;
    int _diffUnchangedCount = 0;
    int _diffReadOnlyCount = 0;
    int _diffNoVehicleCount = 0;
    int _diffSendableCount = 0;
    int _diffSelectedCount = 0;
    QStringList _diffMissingParams;
};
