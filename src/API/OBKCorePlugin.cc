#include "OBKCorePlugin.h"

#include "FactSystem/FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(OBKCorePluginLog, "API.OBKCorePlugin")

OBKCorePlugin::OBKCorePlugin(QObject *parent)
    : QObject(parent)
{
}

OBKCorePlugin *OBKCorePlugin::instance()
{
    static OBKCorePlugin plugin;
    return &plugin;
}

bool OBKCorePlugin::settingsGroupVisible(const QString &name)
{
    Q_UNUSED(name)
    return true;
}

void OBKCorePlugin::adjustSettingMetaData(const QString &settingsGroup, FactMetaData &metaData, bool &visible)
{
    // Only the application group, whose settings live at the root of the file.
    if (!settingsGroup.isEmpty()) {
        return;
    }
    if (metaData.name() == QLatin1String("indoorPalette")) {
        metaData.setRawDefaultValue(1);
    } else if (metaData.name() == QLatin1String("qLocaleLanguage")) {
        metaData.setRawDefaultValue(303u);
    } else if (metaData.name() == QLatin1String("androidDontSaveToSDCard")) {
        visible = false;
    }
}

void OBKCorePlugin::paletteOverride(const QString &colorName, OBKPalette::PaletteColorInfo_t &colorInfo)
{
    // The edition's brand colour, in both themes and both groups.
    if (colorName == QLatin1String("brandingPurple")) {
        for (auto &theme : colorInfo) {
            for (QColor &color : theme) {
                color = QColor(QStringLiteral("#005bbb"));
            }
        }
    }
}
