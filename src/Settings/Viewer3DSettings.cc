/*
 * Gives access to the 3D viewer's settings, where each getter passes its own pointer member and a
 * key to the shared _settingsFact helper of the base class. Pointer and key must stay paired, or
 * two getters would share one slot.
 */
#include "Viewer3DSettings.h"

#include "FactSystem/SettingsFact.h"

Viewer3DSettings::Viewer3DSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Viewer3D"), QStringLiteral("Viewer3D"), parent)
{
}

// The members are raw pointers, so this destructor deletes none of the facts.
Viewer3DSettings::~Viewer3DSettings() = default;

Fact *Viewer3DSettings::enabled()
{
    return _settingsFact(_enabledFact, QStringLiteral("enabled"));
}

Fact *Viewer3DSettings::mapProvider()
{
    return _settingsFact(_mapProviderFact, QStringLiteral("mapProvider"));
}

Fact *Viewer3DSettings::osmFilePath()
{
    return _settingsFact(_osmFilePathFact, QStringLiteral("osmFilePath"));
}

Fact *Viewer3DSettings::buildingLevelHeight()
{
    return _settingsFact(_buildingLevelHeightFact, QStringLiteral("buildingLevelHeight"));
}

Fact *Viewer3DSettings::altitudeBias()
{
    return _settingsFact(_altitudeBiasFact, QStringLiteral("altitudeBias"));
}

Fact *Viewer3DSettings::keepSceneAlive()
{
    return _settingsFact(_keepSceneAliveFact, QStringLiteral("keepSceneAlive"));
}
