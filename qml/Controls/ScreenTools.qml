pragma Singleton

import QtQuick
import QtQuick.Window

import Orbisk

// Every size of the interface derives from the measured size of the default font
// and the user's scale setting, so layouts follow the screen and the setting.
// Until the measurement completes the measured values hold their start values.
Item {
    id: _screenTools

    property real defaultFontPointSize: 10
    property real platformFontPointSize: 10

    readonly property real smallFontPointRatio: 0.75
    readonly property real mediumFontPointRatio: 1.25
    readonly property real largeFontPointRatio: 1.5

    property real defaultFontPixelHeight: 10
    property real defaultFontPixelWidth: 10
    property real smallFontPixelHeight: defaultFontPixelHeight * smallFontPointRatio
    property real mediumFontPixelHeight: defaultFontPixelHeight * mediumFontPointRatio
    property real largeFontPixelHeight: defaultFontPixelHeight * largeFontPointRatio
    property real smallFontPixelWidth: defaultFontPixelWidth * smallFontPointRatio
    property real mediumFontPixelWidth: defaultFontPixelWidth * mediumFontPointRatio
    property real largeFontPixelWidth: defaultFontPixelWidth * largeFontPointRatio

    property real smallFontPointSize: 10
    property real mediumFontPointSize: 10
    property real largeFontPointSize: 10

    property real defaultFontDescent: 0
    property real defaultDialogControlSpacing: defaultFontPixelHeight / 2
    property real toolbarHeight: 0

    readonly property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : undefined
    readonly property real _devicePixelDensityOption: _options && _options.devicePixelDensity ? _options.devicePixelDensity : 0
    readonly property real _toolbarHeightMultiplier: _options && _options.toolbarHeightMultiplier !== undefined ? _options.toolbarHeightMultiplier : 1.0

    // Pixels per millimetre.
    property real realPixelDensity: {
        if (_devicePixelDensityOption !== 0) {
            return _devicePixelDensityOption
        }
        if (isAndroid && (Screen.width / Screen.pixelDensity) > 300) {
            return Screen.pixelDensity * 2
        }
        return Screen.pixelDensity
    }

    property real screenWidth: isFakeMobile ? 731 : Screen.width
    property real screenHeight: isFakeMobile ? 411 : Screen.height

    property bool isAndroid: ScreenToolsController.isAndroid
    property bool isiOS: ScreenToolsController.isiOS
    property bool isMobile: ScreenToolsController.isMobile
    property bool isFakeMobile: ScreenToolsController.fakeMobile
    property bool isWindows: ScreenToolsController.isWindows
    property bool isDebug: ScreenToolsController.isDebug
    property bool isMac: ScreenToolsController.isMacOS
    property bool isLinux: ScreenToolsController.isLinux
    property bool isSerialAvailable: ScreenToolsController.isSerialAvailable

    // The size classes look at the real screen, also when a mobile screen is faked.
    property bool isTinyScreen: (Screen.width / realPixelDensity) < 120
    property bool isShortScreen: ((Screen.height / realPixelDensity) < 120)
                                 || (isMobile && ((Screen.height / Screen.width) < 0.6))
    property bool isHugeScreen: (Screen.width / realPixelDensity) >= (23.5 * 25.4)

    readonly property real minTouchMillimeters: 5
    property real minTouchPixels: 0

    property real implicitButtonWidth: Math.round(defaultFontPixelWidth * 5.0)
    property real implicitButtonHeight: Math.round(defaultFontPixelHeight * 1.6)
    property real implicitCheckBoxHeight: Math.round(defaultFontPixelHeight * 1.0)
    property real implicitRadioButtonHeight: implicitCheckBoxHeight
    property real implicitTextFieldWidth: defaultFontPixelWidth * 10
    property real implicitTextFieldHeight: implicitButtonHeight
    property real implicitComboBoxHeight: implicitButtonHeight
    property real implicitComboBoxWidth: implicitButtonWidth
    property real comboBoxPadding: defaultFontPixelWidth
    property real implicitSliderHeight: defaultFontPixelHeight
    property real defaultBorderRadius: defaultFontPixelWidth / 2
    // Odd, so that a mark can sit in the middle.
    property real checkBoxIndicatorSize: 2 * Math.floor(defaultFontPixelHeight / 2) + 1
    property real radioButtonIndicatorSize: checkBoxIndicatorSize

    readonly property string normalFontFamily: ScreenToolsController.normalFontFamily
    readonly property string fixedFontFamily: ScreenToolsController.fixedFontFamily

    readonly property var _uiScalePercent: Orbisk.settingsManager && Orbisk.settingsManager.appSettings
                                           ? Orbisk.settingsManager.appSettings.uiScalePercent : null

    function mouseX() {
        return ScreenToolsController.mouseX()
    }

    function mouseY() {
        return ScreenToolsController.mouseY()
    }

    function printScreenStats() {
        console.log("ScreenTools: Screen.width: " + Screen.width + " Screen.height: " + Screen.height
                    + " Screen.pixelDensity: " + Screen.pixelDensity)
    }

    function _setBasePointSize(pointSize) {
        _textMeasure.font.pointSize = pointSize
        defaultFontPointSize = pointSize
        defaultFontPixelHeight = Math.round(_textMeasure.fontHeight / 2.0) * 2
        defaultFontPixelWidth = Math.round(_textMeasure.fontWidth / 2.0) * 2
        defaultFontDescent = ScreenToolsController.defaultFontDescent(pointSize)
        smallFontPointSize = defaultFontPointSize * smallFontPointRatio
        mediumFontPointSize = defaultFontPointSize * mediumFontPointRatio
        largeFontPointSize = defaultFontPointSize * largeFontPointRatio
        minTouchPixels = Math.round(minTouchMillimeters * realPixelDensity)
        if (minTouchPixels / Screen.height > 0.15) {
            minTouchPixels = defaultFontPixelHeight * 3
        }
        toolbarHeight = defaultFontPixelHeight * 3 * _toolbarHeightMultiplier
    }

    function _platformFontPointSize() {
        if (isMobile) {
            if (isiOS) {
                return Screen.width < 570 ? 12 : 14
            }
            return (Screen.width / realPixelDensity) < 120 ? 11 : 14
        }
        return _defaultFont.font.pointSize
    }

    // The scale in percent; a stored value outside the setting's range is replaced by 100.
    function _scalePercent() {
        if (!_uiScalePercent) {
            return 100
        }
        var value = _uiScalePercent.rawValue
        if (value < _uiScalePercent.min || value > _uiScalePercent.max) {
            _uiScalePercent.rawValue = 100
            return 100
        }
        return value
    }

    onRealPixelDensityChanged: {
        if (_textMeasure.measured) {
            _setBasePointSize(defaultFontPointSize)
        }
    }

    Connections {
        target: _screenTools._uiScalePercent
        function onRawValueChanged() {
            if (_textMeasure.measured) {
                _screenTools._setBasePointSize(_screenTools.platformFontPointSize * _screenTools._uiScalePercent.rawValue / 100)
            }
        }
    }

    // The default font of a plain text item, as the platform gives it.
    Text {
        id: _defaultFont
        text: "X"
        visible: false
    }

    Text {
        id: _textMeasure
        text: "X"
        visible: false
        font.family: _screenTools.normalFontFamily

        property bool measured: false
        property real fontWidth: contentWidth
        property real fontHeight: contentHeight

        Component.onCompleted: {
            _screenTools.platformFontPointSize = _screenTools._platformFontPointSize()
            _screenTools._setBasePointSize(_screenTools.platformFontPointSize * _screenTools._scalePercent() / 100)
            measured = true
        }
    }
}
