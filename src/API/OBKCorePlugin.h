#pragma once

#include "QmlControls/OBKPalette.h"

#include <QtCore/QObject>

class FactMetaData;

// Stand-in until the core plug-in lands: only the settings hooks (base plug-in
// behaviour) and the palette hook (the edition's brand colour) that the settings
// groups and the palette call.
class OBKCorePlugin : public QObject
{
    Q_OBJECT

public:
    static OBKCorePlugin *instance();

    virtual bool settingsGroupVisible(const QString &name);
    virtual void adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible);
    // Called once per named colour while the palette builds its table.
    virtual void paletteOverride(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo);

protected:
    explicit OBKCorePlugin(QObject *parent = nullptr);
};
