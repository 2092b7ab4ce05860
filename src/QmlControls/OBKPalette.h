#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

// The named colours the whole interface draws with, for two themes (Light for
// bright surroundings, Dark for indoors) and two colour groups (enabled and
// disabled controls). The theme is process-wide: switching it notifies every live
// palette once. A control declares its own palette and binds colorGroupEnabled to
// its own enabled state.
class OBKPalette : public QObject
{
    Q_OBJECT

    Q_PROPERTY(Theme globalTheme READ globalTheme WRITE setGlobalTheme NOTIFY paletteChanged)
    Q_PROPERTY(bool colorGroupEnabled READ colorGroupEnabled WRITE setColorGroupEnabled NOTIFY paletteChanged)
    Q_PROPERTY(QStringList colors READ colors CONSTANT)

// One colour: its value for this instance's theme and group, and its four values as text.
#define OBK_PALETTE_COLOR(name)                                                                   \
    Q_PROPERTY(QColor name READ name WRITE set_##name NOTIFY paletteChanged)                     \
    Q_PROPERTY(QStringList name##Colors READ name##Colors NOTIFY paletteChanged)                 \
public:                                                                                           \
    QColor name() const { return _color(QStringLiteral(#name)); }                                \
    QStringList name##Colors() const { return _colorNames(QStringLiteral(#name)); }             \
    void set_##name(const QColor &color) { _setColor(QStringLiteral(#name), color); }           \
                                                                                                  \
private:

    OBK_PALETTE_COLOR(window)
    OBK_PALETTE_COLOR(windowTransparent)
    OBK_PALETTE_COLOR(windowShadeLight)
    OBK_PALETTE_COLOR(windowShade)
    OBK_PALETTE_COLOR(windowShadeDark)
    OBK_PALETTE_COLOR(text)
    OBK_PALETTE_COLOR(warningText)
    OBK_PALETTE_COLOR(button)
    OBK_PALETTE_COLOR(buttonBorder)
    OBK_PALETTE_COLOR(buttonText)
    OBK_PALETTE_COLOR(buttonHighlight)
    OBK_PALETTE_COLOR(buttonHighlightText)
    OBK_PALETTE_COLOR(primaryButton)
    OBK_PALETTE_COLOR(primaryButtonText)
    OBK_PALETTE_COLOR(textField)
    OBK_PALETTE_COLOR(textFieldText)
    OBK_PALETTE_COLOR(mapButton)
    OBK_PALETTE_COLOR(mapButtonHighlight)
    OBK_PALETTE_COLOR(mapIndicator)
    OBK_PALETTE_COLOR(mapIndicatorChild)
    OBK_PALETTE_COLOR(colorGreen)
    OBK_PALETTE_COLOR(colorYellow)
    OBK_PALETTE_COLOR(colorYellowGreen)
    OBK_PALETTE_COLOR(colorOrange)
    OBK_PALETTE_COLOR(colorRed)
    OBK_PALETTE_COLOR(colorGrey)
    OBK_PALETTE_COLOR(colorBlue)
    OBK_PALETTE_COLOR(alertBackground)
    OBK_PALETTE_COLOR(alertBorder)
    OBK_PALETTE_COLOR(alertText)
    OBK_PALETTE_COLOR(missionItemEditor)
    OBK_PALETTE_COLOR(toolStripHoverColor)
    OBK_PALETTE_COLOR(statusFailedText)
    OBK_PALETTE_COLOR(statusPassedText)
    OBK_PALETTE_COLOR(statusPendingText)
    OBK_PALETTE_COLOR(toolbarBackground)
    OBK_PALETTE_COLOR(groupBorder)
    OBK_PALETTE_COLOR(modifiedParamValue)
    OBK_PALETTE_COLOR(brandingPurple)
    OBK_PALETTE_COLOR(brandingBlue)
    OBK_PALETTE_COLOR(toolStripFGColor)
    OBK_PALETTE_COLOR(photoCaptureButtonColor)
    OBK_PALETTE_COLOR(videoCaptureButtonColor)
    OBK_PALETTE_COLOR(mapWidgetBorderLight)
    OBK_PALETTE_COLOR(mapWidgetBorderDark)
    OBK_PALETTE_COLOR(mapMissionTrajectory)
    OBK_PALETTE_COLOR(surveyPolygonInterior)
    OBK_PALETTE_COLOR(surveyPolygonTerrainCollision)

#undef OBK_PALETTE_COLOR

public:
    enum Theme {
        Light = 0,
        Dark = 1,
        cMaxTheme = 2,
    };
    Q_ENUM(Theme)

    enum ColorGroup {
        ColorGroupDisabled = 0,
        ColorGroupEnabled = 1,
        cMaxColorGroup = 2,
    };

    // The four values of one colour, indexed [theme][colour group], while the table is built.
    typedef QColor PaletteColorInfo_t[cMaxTheme][cMaxColorGroup];

    explicit OBKPalette(QObject *parent = nullptr);
    ~OBKPalette() override;

    static Theme globalTheme();
    // A theme equal to the current one changes nothing; otherwise every palette is notified once.
    static void setGlobalTheme(Theme theme);
    static void signalPaletteChangeToAll();

    // Called once per named colour while the table is built, before the first
    // palette exists; may change any of the four values. Installed by the core plug-in.
    using ColorOverride = std::function<void(const QString &colorName, PaletteColorInfo_t &colorInfo)>;
    static void setColorOverride(ColorOverride colorOverride);

    bool colorGroupEnabled() const { return _colorGroupEnabled; }
    void setColorGroupEnabled(bool enabled);

    QStringList colors() const;

    // Makes OBKPalette creatable from QML in the module "OBK".
    static void registerQmlType();

signals:
    void paletteChanged();

private:
    QColor _color(const QString &name) const;
    QStringList _colorNames(const QString &name) const;
    void _setColor(const QString &name, const QColor &color);
    static void _buildColorTable();

    bool _colorGroupEnabled = true;
};
