#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

class Fact;
class FactGroup;
class QmlObjectListModel;
class Vehicle;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

// Stand-in for the instrument-value grid until the instrument panel lands: the
// columns of cells, the row count, the font size, the vehicle it shows and
// preset application. The vehicle and the presets live in higher layers, which
// install the hooks at start-up.
class FactValueGrid : public QObject
{
    Q_OBJECT
    Q_PROPERTY(FontSize fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(QmlObjectListModel *columns READ columns NOTIFY columnsChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)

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
    };
    static void setHooks(Hooks hooks);
    // The file names of the cell icons under ":/InstrumentValueIcons/".
    static QStringList iconNames();

    explicit FactValueGrid(QObject *parent = nullptr);
    ~FactValueGrid() override;

    FontSize fontSize() const { return _fontSize; }
    void setFontSize(FontSize fontSize);
    QmlObjectListModel *columns() const { return _columns; }
    int rowCount() const { return _rowCount; }

    // Set for a grid on a vehicle card; null for the telemetry bar.
    Vehicle *specificVehicleForCard() const { return _specificVehicleForCard; }
    void setSpecificVehicleForCard(Vehicle *vehicle) { _specificVehicleForCard = vehicle; }
    Vehicle *currentVehicle() const;
    // The card's vehicle, else the current one, as a fact group; null without one.
    FactGroup *cellVehicleGroup() const;
    // A fact of the card's vehicle, else of the current one; no fact without a vehicle.
    BoundFact findFact(const QString &factGroupName, const QString &factName) const;

    // A new column of max(rowCount, 1) cells; a grid without rows gets its first.
    QmlObjectListModel *appendColumn();
    // One more cell in every column.
    void appendRow();
    // Empties the grid and builds the named preset, or the default layout when
    // the plug-in has no preset of that name.
    void applyPreset(const QString &name);

signals:
    void fontSizeChanged();
    void columnsChanged(QmlObjectListModel *columns);
    void rowCountChanged(int rowCount);

private:
    void _setRowCount(int rowCount);

    FontSize _fontSize = DefaultFontSize;
    QmlObjectListModel *_columns = nullptr;
    int _rowCount = 0;
    Vehicle *_specificVehicleForCard = nullptr;
};
