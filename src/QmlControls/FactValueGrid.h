#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQuick/QQuickItem>

#include <functional>

class Fact;
class FactGroup;
class InstrumentValueData;
class QmlObjectListModel;
class QSettings;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE("Vehicle/Vehicle.h")

// A user-editable grid of instrument values: columns of cells, every column
// with the same number of rows. The layout is stored per settings group and per
// class of the vehicle shown, so a multirotor and a fixed wing keep their own;
// layouts can be saved as named presets. The vehicle and the core plug-in live
// in higher layers, which install the hooks at start-up.
class FactValueGrid : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QmlObjectListModel *columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount NOTIFY rowCountChanged)
    Q_PROPERTY(QStringList iconNames READ iconNames CONSTANT)
    Q_PROPERTY(FontSize fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QStringList fontSizeNames READ fontSizeNames CONSTANT)
    Q_PROPERTY(QStringList presetNames READ presetNames NOTIFY presetsChanged)
    Q_PROPERTY(QString settingsGroup READ settingsGroup WRITE setSettingsGroup NOTIFY settingsGroupChanged REQUIRED)
    Q_PROPERTY(Vehicle *specificVehicleForCard READ specificVehicleForCard WRITE setSpecificVehicleForCard NOTIFY
                   specificVehicleForCardChanged REQUIRED)

public:
    enum FontSize {
        DefaultFontSize = 0,
        SmallFontSize = 1,
        MediumFontSize = 2,
        LargeFontSize = 3,
    };
    Q_ENUM(FontSize)

    // A fact of the vehicle, found by group and fact name, with its short description.
    struct BoundFact
    {
        Fact *fact = nullptr;
        QString shortDescription;
    };

    struct Hooks
    {
        // The active vehicle, or the offline one when none is active; may be null.
        std::function<Vehicle *()> currentVehicle;
        // The vehicle as the fact group holding its own facts and its telemetry groups.
        std::function<FactGroup *(Vehicle *)> vehicleFactGroup;
        // Group "Vehicle" is the vehicle's own facts, any other one of its telemetry groups.
        std::function<BoundFact(Vehicle *, const QString &factGroupName, const QString &factName)> findFact;
        // The core plug-in's preset and default-layout operations.
        std::function<bool(FactValueGrid *, const QString &)> applyInstrumentPreset;
        std::function<void(FactValueGrid *)> createDefaultInstrumentLayout;
        std::function<QStringList(FactValueGrid *)> instrumentPresetNames;
        // The vehicle's class number (0 generic, 1 fixed wing, 2 multirotor, ...).
        std::function<int(Vehicle *)> vehicleClass;
        // Calls back, in the context's thread and lifetime, when the vehicle's type changes.
        std::function<QMetaObject::Connection(Vehicle *, QObject *context, std::function<void()>)> onVehicleTypeChanged;
        // Calls back with the new active vehicle (null when none) when it changes.
        std::function<QMetaObject::Connection(QObject *context, std::function<void(Vehicle *)>)> onActiveVehicleChanged;
    };
    static void setHooks(Hooks hooks);

    static constexpr const char *presetsGroup = "FactValueGridPresets";

    FactValueGrid(QQuickItem *parent = nullptr);
    ~FactValueGrid() override;

    // Loads the layout of the current vehicle's class; also callable outside QML.
    Q_INVOKABLE void componentComplete() override;

    // The file names of the cell icons under ":/InstrumentValueIcons/", sorted ignoring case.
    static QStringList iconNames();
    QStringList fontSizeNames() const { return _fontSizeNames; }

    FontSize fontSize() const { return _fontSize; }
    void setFontSize(FontSize fontSize);
    QmlObjectListModel *columns() const { return _columns; }
    void setColumns(QmlObjectListModel *columns);
    int rowCount() const { return _rowCount; }
    void setRowCount(int rowCount);
    QString settingsGroup() const { return _settingsGroup; }
    void setSettingsGroup(const QString &settingsGroup);
    // The built-in presets in the plug-in's order, then the user's, sorted ignoring case.
    QStringList presetNames();

    // Set for a grid on a vehicle card; null for the telemetry bar.
    Vehicle *specificVehicleForCard() const { return _specificVehicleForCard; }
    void setSpecificVehicleForCard(Vehicle *vehicle);
    // The card's vehicle, else the one the grid follows, else the hook's current one.
    Vehicle *currentVehicle() const;
    // The current vehicle as a fact group; null without one.
    FactGroup *cellVehicleGroup() const;
    // A fact of the current vehicle; no fact without a vehicle.
    BoundFact findFact(const QString &factGroupName, const QString &factName) const;

    Q_INVOKABLE void resetToDefaults();
    // A new column of max(rowCount, 1) cells; a grid without rows gets its first.
    Q_INVOKABLE QmlObjectListModel *appendColumn();
    // Never below one column.
    Q_INVOKABLE void deleteLastColumn();
    // One more cell in every column.
    Q_INVOKABLE void appendRow();
    // Never below one row.
    Q_INVOKABLE void deleteLastRow();
    // A user preset is copied into the vehicle class's layout; any other name is
    // built by the plug-in, or the default layout when it does not know the name.
    Q_INVOKABLE void applyPreset(const QString &name);
    // False for an empty name, one with a slash or backslash, or a built-in name.
    Q_INVOKABLE bool saveCurrentAsPreset(const QString &name);
    Q_INVOKABLE void deletePreset(const QString &name);
    Q_INVOKABLE bool isUserPreset(const QString &name);

    // The settings group of the current vehicle class's layout ("<settingsGroup>-<class>").
    QString _storedGroupName() const;

signals:
    void fontSizeChanged(FontSize fontSize);
    void columnsChanged(QmlObjectListModel *columns);
    void rowCountChanged(int rowCount);
    void settingsGroupChanged(const QString &settingsGroup);
    void specificVehicleForCardChanged(Vehicle *vehicle);
    void presetsChanged();

public slots:
    void _activeVehicleChanged(Vehicle *activeVehicle);
    void _resetFromSettings();

private:
    void _initForNewVehicle(Vehicle *vehicle);
    InstrumentValueData *_createCell(QmlObjectListModel *column);
    void _connectCellSignals(InstrumentValueData *cell);
    void _saveToSettings();
    void _replaceColumns();
    void _buildDefaultLayout();
    void _loadCell(QSettings &settings, InstrumentValueData *cell);
    QString _presetsRootGroup() const;
    QString _presetGroup(const QString &name) const;
    QStringList _userPresetNames() const;
    static void _copySettingsGroup(QSettings &settings, const QString &from, const QString &to);

    static QList<FactValueGrid *> _vehicleCardInstances;

    QString _settingsGroup;
    FontSize _fontSize = DefaultFontSize;
    QStringList _fontSizeNames;
    bool _suspendSaving = false;
    QmlObjectListModel *_columns = nullptr;
    int _rowCount = 0;
    Vehicle *_specificVehicleForCard = nullptr;
    Vehicle *_activeVehicle = nullptr;
    QMetaObject::Connection _vehicleTypeConnection;
};
