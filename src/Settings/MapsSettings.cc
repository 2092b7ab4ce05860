/*
 * Supplies the two cache limits and, on construction, brings values from root keys into the "Maps"
 * group before an accessor can be called.
 */
#include "MapsSettings.h"

#include "FactSystem/SettingsFact.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSettings>

MapsSettings::MapsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Maps"), QStringLiteral("Maps"), parent)
{
    _moveRootKeys();
}

void MapsSettings::_moveRootKeys()
{
    const QList<QPair<QString, QString>> renamed = {
        {QStringLiteral("MaxDiskCache"), QStringLiteral("maxCacheDiskSize")},
        {QStringLiteral("MaxMemoryCache"), QStringLiteral("maxCacheMemorySize")},
    };
    QSettings settings;
    // A root value of 1024 for "MaxDiskCache" ends up as "Maps/maxCacheDiskSize" and replaces a
    // value already there. With the root key removed, the next start skips the pair.
    for (const auto &[oldKey, newKey] : renamed) {
        if (settings.contains(oldKey)) {
            const uint value = settings.value(oldKey).toUInt();
            settings.remove(oldKey);
            settings.setValue(_settingsGroup + QLatin1Char('/') + newKey, value);
        }
    }
}

MapsSettings::~MapsSettings() = default;

Fact *MapsSettings::maxCacheDiskSize()
{
    return _settingsFact(_maxCacheDiskSizeFact, QStringLiteral("maxCacheDiskSize"));
}

Fact *MapsSettings::maxCacheMemorySize()
{
    return _settingsFact(_maxCacheMemorySizeFact, QStringLiteral("maxCacheMemorySize"));
}
