#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The size limits of the map tile cache. Construction moves the two limits an
// older layout kept at the root of the settings file into this group.
class MapsSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *maxCacheDiskSize READ maxCacheDiskSize CONSTANT)
    Q_PROPERTY(Fact *maxCacheMemorySize READ maxCacheMemorySize CONSTANT)

public:
    explicit MapsSettings(QObject *parent = nullptr);
    ~MapsSettings() override;

    Fact *maxCacheDiskSize();
    Fact *maxCacheMemorySize();

private:
    void _moveRootKeys();

    SettingsFact *_maxCacheDiskSizeFact = nullptr;
    SettingsFact *_maxCacheMemorySizeFact = nullptr;
};
