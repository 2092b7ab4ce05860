/*
 * Declares the settings group for offline map downloads, which QML can read but not create.
 */
#pragma once

#include "SettingsGroup.h"

#include <QtQml/qqmlregistration.h>

class Fact;
class SettingsFact;

// The limits of offline map downloads.
class OfflineMapsSettings : public SettingsGroup
{
    Q_OBJECT
    Q_MOC_INCLUDE("FactSystem/Fact.h")
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(Fact *minZoomLevelDownload READ minZoomLevelDownload CONSTANT)
    Q_PROPERTY(Fact *maxZoomLevelDownload READ maxZoomLevelDownload CONSTANT)
    Q_PROPERTY(Fact *maxTilesForDownload READ maxTilesForDownload CONSTANT)

public:
    explicit OfflineMapsSettings(QObject *parent = nullptr);
    ~OfflineMapsSettings() override;

    Fact *minZoomLevelDownload();
    Fact *maxZoomLevelDownload();
    Fact *maxTilesForDownload();

private:
    // Null until the matching getter has run, so even code inside the class should call the getter
    // instead of reading the field.
    SettingsFact *_minZoomLevelDownloadFact = nullptr;
    SettingsFact *_maxZoomLevelDownloadFact = nullptr;
    SettingsFact *_maxTilesForDownloadFact = nullptr;
};
