/*
 * Keeps one process-wide colour table, indexed by theme and colour group, that all palette objects
 * read from. The first palette constructed fills it from defaultColors, passing each colour
 * through the override if one is installed. After that a palette only contributes its own group:
 * _color combines it with the shared theme to pick a value. Changing the theme or a colour alters
 * the shared state first and then makes each registered palette emit paletteChanged, so that
 * bindings read again. An override has to be installed before the first palette exists.
 */
#include "OBKPalette.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QCoreApplication>
#include <QtQml/QQmlEngine>

namespace OBKPaletteState {

// Colours as text that QColor parses: #rrggbb, #aarrggbb or a colour name. In #ccffffff the alpha
// is 0xcc, 204 of 255 or 80 percent. Disabled comes before enabled in both themes; swapped columns
// would still compile and show the wrong group.
struct DefaultColor {
    const char *name;
    const char *lightDisabled;
    const char *lightEnabled;
    const char *darkDisabled;
    const char *darkEnabled;
};

// The defaults, in the order the colours are listed to QML.
const DefaultColor defaultColors[] = {
    {"window", "#ffffff", "#ffffff", "#222222", "#222222"},
    {"windowTransparent", "#ccffffff", "#ccffffff", "#cc222222", "#cc222222"},
    {"windowShadeLight", "#909090", "#828282", "#707070", "#626262"},
    {"windowShade", "#d9d9d9", "#d9d9d9", "#333333", "#333333"},
    {"windowShadeDark", "#bdbdbd", "#bdbdbd", "#282828", "#282828"},
    // Disabled text stays readable (3:1 or better) on the window, its shades and the current
    // mission item's panel, where #707070 on #585d83 all but vanished; it still reads dimmer
    // than enabled text.
    {"text", "#767676", "#333333", "#b4b4b4", "#ffffff"},
    {"warningText", "#cc0808", "#cc0808", "#f85761", "#f85761"},
    {"button", "#ffffff", "#ffffff", "#707070", "#626270"},
    {"buttonBorder", "#9d9d9d", "#3A9BDC", "#707070", "#adadb8"},
    {"buttonText", "#9d9d9d", "#333333", "#A6A6A6", "#ffffff"},
    {"buttonHighlight", "#e4e4e4", "#3A9BDC", "#3a3a3a", "#3A9BDC"},
    {"buttonHighlightText", "#2c2c2c", "#ffffff", "#2c2c2c", "#ffffff"},
    {"primaryButton", "#585858", "#8cb3be", "#585858", "#8cb3be"},
    {"primaryButtonText", "#2c2c2c", "#333333", "#2c2c2c", "#000000"},
    {"textField", "#ffffff", "#ffffff", "#707070", "#ffffff"},
    {"textFieldText", "#808080", "#333333", "#000000", "#000000"},
    {"mapButton", "#585858", "#333333", "#585858", "#000000"},
    {"mapButtonHighlight", "#585858", "#be781c", "#585858", "#be781c"},
    {"mapIndicator", "#585858", "#be781c", "#585858", "#be781c"},
    {"mapIndicatorChild", "#585858", "#766043", "#585858", "#766043"},
    {"colorGreen", "#008f2d", "#008f2d", "#00e04b", "#00e04b"},
    {"colorYellow", "#a2a200", "#a2a200", "#ffff00", "#ffff00"},
    {"colorYellowGreen", "#799f26", "#799f26", "#9dbe2f", "#9dbe2f"},
    {"colorOrange", "#bf7539", "#bf7539", "#de8500", "#de8500"},
    {"colorRed", "#b52b2b", "#b52b2b", "#f32836", "#f32836"},
    {"colorGrey", "#808080", "#808080", "#bfbfbf", "#bfbfbf"},
    {"colorBlue", "#1a72ff", "#1a72ff", "#536dff", "#536dff"},
    {"alertBackground", "#eecc44", "#eecc44", "#eecc44", "#eecc44"},
    {"alertBorder", "#808080", "#808080", "#808080", "#808080"},
    {"alertText", "#000000", "#000000", "#000000", "#000000"},
    {"missionItemEditor", "#585858", "#dbfef8", "#585858", "#585d83"},
    {"toolStripHoverColor", "#585858", "#9D9D9D", "#585858", "#585d83"},
    {"statusFailedText", "#9d9d9d", "#000000", "#707070", "#ffffff"},
    {"statusPassedText", "#9d9d9d", "#000000", "#707070", "#ffffff"},
    {"statusPendingText", "#9d9d9d", "#000000", "#707070", "#ffffff"},
    {"toolbarBackground", "#00ffffff", "#00ffffff", "#00222222", "#00222222"},
    {"groupBorder", "#bbbbbb", "#3A9BDC", "#707070", "#707070"},
    {"modifiedParamValue", "#bf7539", "#bf7539", "#de8500", "#de8500"},
    {"brandingPurple", "#4A2C6D", "#4A2C6D", "#4A2C6D", "#4A2C6D"},
    {"brandingBlue", "#48D6FF", "#6045c5", "#48D6FF", "#6045c5"},
    {"toolStripFGColor", "#707070", "#ffffff", "#707070", "#ffffff"},
    {"photoCaptureButtonColor", "#707070", "#ffffff", "#707070", "#ffffff"},
    {"videoCaptureButtonColor", "#f89a9e", "#f32836", "#f89a9e", "#f32836"},
    {"mapWidgetBorderLight", "#ffffff", "#ffffff", "#ffffff", "#ffffff"},
    {"mapWidgetBorderDark", "#000000", "#000000", "#000000", "#000000"},
    {"mapMissionTrajectory", "#be781c", "#be781c", "#be781c", "#be781c"},
    {"surveyPolygonInterior", "green", "green", "green", "green"},
    {"surveyPolygonTerrainCollision", "red", "red", "red", "red"},
};

// Shared by every instance, on the GUI thread only.
struct State {
    // The theme until setGlobalTheme is called.
    OBKPalette::Theme theme = OBKPalette::Dark;
    // [theme][group] -> colour name -> colour
    QHash<QString, QColor> table[OBKPalette::cMaxTheme][OBKPalette::cMaxColorGroup];
    // Keeps the order of defaultColors, which the hashes above do not. An empty list also means
    // that the table is not built yet.
    QStringList names;
    // Not owned: a palette enters itself in its constructor and leaves in its destructor.
    QList<OBKPalette *> instances;
    // Empty when nothing is installed, so it is tested before it is called.
    OBKPalette::ColorOverride colorOverride;
};

// Built on the first call, so the state is ready even for a caller that runs during static
// initialisation.
State &state()
{
    static State shared;
    return shared;
}

} // namespace OBKPaletteState

OBKPalette::OBKPalette(QObject *parent)
    : QObject(parent)
{
    // True for the first palette only. The table outlives the palettes: when the last one is gone
    // and a new one is made, colours changed in between are kept.
    if (OBKPaletteState::state().names.isEmpty()) {
        _buildColorTable();
    }
    OBKPaletteState::state().instances.append(this);
}

OBKPalette::~OBKPalette()
{
    // The constructor entered this palette exactly once, so a failed removal means the list was
    // damaged elsewhere.
    if (!OBKPaletteState::state().instances.removeOne(this)) {
        qWarning() << "Internal error";
    }
}

// Must run once only: a second run would put the default colours back and list every name twice.
void OBKPalette::_buildColorTable()
{
    OBKPaletteState::State &shared = OBKPaletteState::state();
    for (const OBKPaletteState::DefaultColor &entry : OBKPaletteState::defaultColors) {
        const QString name = QString::fromLatin1(entry.name);
        PaletteColorInfo_t colorInfo;
        colorInfo[Light][ColorGroupDisabled] = QColor(QLatin1String(entry.lightDisabled));
        colorInfo[Light][ColorGroupEnabled] = QColor(QLatin1String(entry.lightEnabled));
        colorInfo[Dark][ColorGroupDisabled] = QColor(QLatin1String(entry.darkDisabled));
        colorInfo[Dark][ColorGroupEnabled] = QColor(QLatin1String(entry.darkEnabled));

        // All four values are set by now, so the override can read the defaults and replace just
        // the ones it wants. It gets the array itself, and its changes go into the table below.
        if (shared.colorOverride) {
            shared.colorOverride(name, colorInfo);
        }

        shared.table[Light][ColorGroupEnabled].insert(name, colorInfo[Light][ColorGroupEnabled]);
        shared.table[Light][ColorGroupDisabled].insert(name, colorInfo[Light][ColorGroupDisabled]);
        shared.table[Dark][ColorGroupEnabled].insert(name, colorInfo[Dark][ColorGroupEnabled]);
        shared.table[Dark][ColorGroupDisabled].insert(name, colorInfo[Dark][ColorGroupDisabled]);
        shared.names.append(name);
    }
}

void OBKPalette::setColorOverride(ColorOverride colorOverride)
{
    // Replaces an earlier override; an empty function removes it. A table already built is not
    // touched.
    OBKPaletteState::state().colorOverride = std::move(colorOverride);
}

OBKPalette::Theme OBKPalette::globalTheme()
{
    return OBKPaletteState::state().theme;
}

void OBKPalette::setGlobalTheme(Theme theme)
{
    // QML may write any number here; the theme indexes the colour table.
    if (theme < Light || theme >= cMaxTheme) {
        qWarning() << "Ignoring unknown palette theme" << static_cast<int>(theme);
        return;
    }
    if (theme == OBKPaletteState::state().theme) {
        return;
    }
    // Stored before the signal goes out, because the slots read their colours again and must find
    // the new theme.
    OBKPaletteState::state().theme = theme;
    signalPaletteChangeToAll();
}

void OBKPalette::signalPaletteChangeToAll()
{
    // A slot may create or destroy palettes: walk a copy.
    const QList<OBKPalette *> instances = OBKPaletteState::state().instances;
    for (OBKPalette *palette : instances) {
        emit palette->paletteChanged();
    }
}

// Only this palette signals: the group is its own, and the colours of other palettes stay as they
// were.
void OBKPalette::setColorGroupEnabled(bool enabled)
{
    _colorGroupEnabled = enabled;
    emit paletteChanged();
}

QStringList OBKPalette::colors() const
{
    return OBKPaletteState::state().names;
}

// With the dark theme and an enabled group, "button" gives #626270; with a disabled group,
// #707070. A name that is not in the table gives an invalid QColor, not an error.
QColor OBKPalette::_color(const QString &name) const
{
    const int group = _colorGroupEnabled ? ColorGroupEnabled : ColorGroupDisabled;
    return OBKPaletteState::state().table[globalTheme()][group].value(name);
}

// Enabled comes before disabled here, the reverse of the ColorGroup values and of defaultColors,
// so callers must not index the list by group. The text is always #rrggbb: "green" comes back as
// #008000, and the alpha of a translucent colour is not included.
QStringList OBKPalette::_colorNames(const QString &name) const
{
    const OBKPaletteState::State &shared = OBKPaletteState::state();
    return {
        shared.table[Light][ColorGroupEnabled].value(name).name(),
        shared.table[Light][ColorGroupDisabled].value(name).name(),
        shared.table[Dark][ColorGroupEnabled].value(name).name(),
        shared.table[Dark][ColorGroupDisabled].value(name).name(),
    };
}

// Changes one of the four values, the one for the current theme and this palette's group; the
// other three stay. The table is shared, so other palettes may show the colour too and all of them
// are notified. The change lasts as long as the process.
void OBKPalette::_setColor(const QString &name, const QColor &color)
{
    const int group = _colorGroupEnabled ? ColorGroupEnabled : ColorGroupDisabled;
    OBKPaletteState::state().table[globalTheme()][group][name] = color;
    signalPaletteChangeToAll();
}

void OBKPalette::registerQmlType()
{
    // Registering creates no palette and so does not build the table: an override can still be
    // installed afterwards.
    qmlRegisterType<OBKPalette>("OBK", 1, 0, "OBKPalette");
}

// Registered when the application object is created, like the other QML types.
static void obkPaletteRegisterQmlType()
{
    OBKPalette::registerQmlType();
}
Q_COREAPP_STARTUP_FUNCTION(obkPaletteRegisterQmlType)
