/*
 * Serves the limits for offline map downloads as facts: a getter passes its own pointer field and
 * the setting's name to the base class, which fills the field through the reference.
 */
#include "OfflineMapsSettings.h"

#include "FactSystem/SettingsFact.h"

OfflineMapsSettings::OfflineMapsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("OfflineMaps"), QStringLiteral("OfflineMaps"), parent)
{
}

OfflineMapsSettings::~OfflineMapsSettings() = default;

Fact *OfflineMapsSettings::minZoomLevelDownload()
{
    return _settingsFact(_minZoomLevelDownloadFact, QStringLiteral("minZoomLevelDownload"));
}

Fact *OfflineMapsSettings::maxZoomLevelDownload()
{
    return _settingsFact(_maxZoomLevelDownloadFact, QStringLiteral("maxZoomLevelDownload"));
}

Fact *OfflineMapsSettings::maxTilesForDownload()
{
    return _settingsFact(_maxTilesForDownloadFact, QStringLiteral("maxTilesForDownload"));
}
