#pragma once

#include "API/OBKCorePlugin.h"

// The edition's plug-in: its own branding colour and Ukrainian instrument-panel
// presets beside the base's "Default".
class BrakkaModCorePlugin : public OBKCorePlugin
{
    Q_OBJECT

public:
    BrakkaModCorePlugin();
    ~BrakkaModCorePlugin() override;

    void adjustPaletteColor(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo) override;
    QStringList instrumentPresetNames(FactValueGrid *grid) override;
    bool applyInstrumentPreset(FactValueGrid *grid, const QString &name) override;
};
