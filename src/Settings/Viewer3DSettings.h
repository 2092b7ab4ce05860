/*
 * Declares the 3D viewer settings as constant Fact properties for QML, which can read the type's
 * properties and enum but cannot create an instance. CONSTANT concerns the Fact pointer, which
 * must stay the same once handed out, not the value inside the Fact.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

// Forward declarations are enough for pointers; Q_MOC_INCLUDE gives the generated meta-object code
// the full Fact type.
class Fact;
class SettingsFact;

// The 3D viewer.
class Viewer3DSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *enabled READ enabled CONSTANT)
    Q_PROPERTY(Fact *mapProvider READ mapProvider CONSTANT)
    Q_PROPERTY(Fact *osmFilePath READ osmFilePath CONSTANT)
    Q_PROPERTY(Fact *buildingLevelHeight READ buildingLevelHeight CONSTANT)
    Q_PROPERTY(Fact *altitudeBias READ altitudeBias CONSTANT)
    Q_PROPERTY(Fact *keepSceneAlive READ keepSceneAlive CONSTANT)

public:
    explicit Viewer3DSettings(QObject *parent = nullptr);
    ~Viewer3DSettings() override;

    enum MapProvider {
        MapProviderOSM = 0,
    };
    // Registers the enum with the meta-object, which makes its names usable from QML.
    Q_ENUM(MapProvider)

    Fact *enabled();
    Fact *mapProvider();
    Fact *osmFilePath();
    Fact *buildingLevelHeight();
    Fact *altitudeBias();
    Fact *keepSceneAlive();

private:
    SettingsFact *_enabledFact = nullptr;
    SettingsFact *_mapProviderFact = nullptr;
    SettingsFact *_osmFilePathFact = nullptr;
    SettingsFact *_buildingLevelHeightFact = nullptr;
    SettingsFact *_altitudeBiasFact = nullptr;
    SettingsFact *_keepSceneAliveFact = nullptr;
};
