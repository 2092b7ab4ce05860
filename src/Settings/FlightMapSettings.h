#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The provider and map type of the flight maps, and the terrain height provider.
class FlightMapSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(Fact *mapType READ mapType CONSTANT)
    Q_PROPERTY(Fact *elevationMapProvider READ elevationMapProvider CONSTANT)

public:
    explicit FlightMapSettings(QObject *parent = nullptr);
    ~FlightMapSettings() override;

    Fact *mapProvider();
    Fact *mapType();
    Fact *elevationMapProvider();

private:
    SettingsFact *_mapProviderFact = nullptr;
    SettingsFact *_mapTypeFact = nullptr;
    SettingsFact *_elevationMapProviderFact = nullptr;
};
