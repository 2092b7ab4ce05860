#pragma once

#include "SettingsGroup.h"

#include <QtCore/QLocale>
#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The display units of the whole application. Unlike the other groups, the
// metadata of its six settings is built in code: the defaults depend on the
// measurement system of the computer's locale.
class UnitsSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *horizontalDistanceUnits READ horizontalDistanceUnits CONSTANT)
    Q_PROPERTY(Fact *verticalDistanceUnits READ verticalDistanceUnits CONSTANT)
    Q_PROPERTY(Fact *areaUnits READ areaUnits CONSTANT)
    Q_PROPERTY(Fact *speedUnits READ speedUnits CONSTANT)
    Q_PROPERTY(Fact *temperatureUnits READ temperatureUnits CONSTANT)
    Q_PROPERTY(Fact *weightUnits READ weightUnits CONSTANT)

public:
    explicit UnitsSettings(QObject *parent = nullptr);
    ~UnitsSettings() override;

    enum HorizontalDistanceUnits {
        HorizontalDistanceUnitsFeet = 0,
        HorizontalDistanceUnitsMeters,
    };
    Q_ENUM(HorizontalDistanceUnits)

    enum VerticalDistanceUnits {
        VerticalDistanceUnitsFeet = 0,
        VerticalDistanceUnitsMeters,
    };
    Q_ENUM(VerticalDistanceUnits)

    enum AreaUnits {
        AreaUnitsSquareFeet = 0,
        AreaUnitsSquareMeters,
        AreaUnitsSquareKilometers,
        AreaUnitsHectares,
        AreaUnitsAcres,
        AreaUnitsSquareMiles,
    };
    Q_ENUM(AreaUnits)

    enum SpeedUnits {
        SpeedUnitsFeetPerSecond = 0,
        SpeedUnitsMetersPerSecond,
        SpeedUnitsMilesPerHour,
        SpeedUnitsKilometersPerHour,
        SpeedUnitsKnots,
    };
    Q_ENUM(SpeedUnits)

    enum TemperatureUnits {
        TemperatureUnitsCelsius = 0,
        TemperatureUnitsFarenheit,
    };
    Q_ENUM(TemperatureUnits)

    enum WeightUnits {
        WeightUnitsGrams = 0,
        WeightUnitsKg,
        WeightUnitsOz,
        WeightUnitsLbs,
    };
    Q_ENUM(WeightUnits)

    Fact *horizontalDistanceUnits();
    Fact *verticalDistanceUnits();
    Fact *areaUnits();
    Fact *speedUnits();
    Fact *temperatureUnits();
    Fact *weightUnits();
    // The chosen unit of a kind (a FactMetaData::UnitKind); unknown kinds read as horizontal distance.
    int unitChoice(int kind);

    // Where the locale's measurement system comes from. Qt reads the system
    // locale once per process, so tests put their own answer here.
    using MeasurementSystemSource = QLocale::MeasurementSystem (*)();
    static void setMeasurementSystemSource(MeasurementSystemSource source);

private:
    // In the order of the unit kinds: horizontal, vertical, area, speed, temperature, weight.
    SettingsFact *_unitsFact(int kind);

    SettingsFact *_unitsFacts[6] = {};
};
