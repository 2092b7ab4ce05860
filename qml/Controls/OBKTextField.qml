import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

TextField {
    id: control

    property bool showUnits: false
    property string unitsLabel: ""
    property string extraUnitsLabel: ""
    property bool showHelp: false
    property bool numericValuesOnly: false
    property alias textColor: control.color
    property bool validationError: false

    property var _originalValidValue: undefined
    property string _errorString: ""

    signal helpClicked

    function showValidationError(errorString, originalValidValue, preventViewSiwtch = true) {
        _errorString = errorString
        _originalValidValue = originalValidValue
        if (!validationError) {
            validationError = true
            if (preventViewSiwtch) {
                _changeErrorCount(1)
            }
        }
        _errorTip.visible = true
    }

    function clearValidationError(preventViewSiwtch = true) {
        _errorTip.visible = false
        _originalValidValue = undefined
        if (validationError) {
            validationError = false
            if (preventViewSiwtch) {
                _changeErrorCount(-1)
            }
        }
    }

    // The count of open errors lives on the window (the main window declares it),
    // so that view switches and dialogs can refuse while any field is in error.
    function _changeErrorCount(delta) {
        const window = Window.window
        if (window && window.validationErrorCount !== undefined) {
            window.validationErrorCount += delta
        }
    }

    color: _palette.textFieldText
    selectionColor: _palette.textFieldText
    selectedTextColor: _palette.textField
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize
    padding: ScreenTools.defaultFontPixelHeight / 3
    // The style adds to the left padding; the fields and the columns they sit in count on the same
    // padding at both ends.
    leftPadding: padding
    rightPadding: padding + _unitsHelp.width
    EnterKey.type: Qt.EnterKeyDone
    inputMethodHints: numericValuesOnly && !ScreenTools.isiOS ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    onActiveFocusChanged: _focusCheck()
    onEditingFinished: {
        if (ScreenTools.isMobile) {
            control.focus = false
        }
    }
    Component.onCompleted: _focusCheck()

    function _focusCheck() {
        if (activeFocus) {
            selectAll()
            _errorTip.visible = validationError
        } else {
            _errorTip.visible = false
        }
    }

    ToolTip {
        id: _errorTip
        text: control._errorString

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (control._originalValidValue !== undefined) {
                    control.text = control._originalValidValue
                    control.clearValidationError()
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitTextFieldWidth
        implicitHeight: ScreenTools.implicitTextFieldHeight
        radius: ScreenTools.defaultBorderRadius
        color: _palette.textField
        border.width: control.validationError ? 2 : (_palette.globalTheme === OBKPalette.Light ? 1 : 0)
        border.color: control.validationError ? _palette.colorRed : _palette.buttonBorder
    }

    Row {
        id: _unitsHelp
        anchors.right: parent.right
        anchors.rightMargin: control.activeFocus ? 2 : control.padding
        anchors.verticalCenter: parent.verticalCenter
        layoutDirection: Qt.RightToLeft
        spacing: ScreenTools.defaultFontPixelWidth / 4
        visible: control.showUnits || _helpButton.visible

        Rectangle {
            id: _helpButton
            anchors.verticalCenter: parent.verticalCenter
            width: _questionLabel.contentWidth * 3
            height: _questionLabel.contentHeight
            color: control.color
            visible: control.showHelp && control.activeFocus

            OBKLabel {
                id: _questionLabel
                anchors.centerIn: parent
                text: "?"
                color: _palette.textField
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.extraUnitsLabel
            font.family: ScreenTools.normalFontFamily
            font.pointSize: ScreenTools.smallFontPointSize
            color: control.color
            visible: control.showUnits && text !== ""
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.unitsLabel
            font.family: ScreenTools.normalFontFamily
            font.pointSize: control.activeFocus ? ScreenTools.smallFontPointSize : ScreenTools.defaultFontPointSize
            color: control.color
            visible: control.showUnits && text !== ""
        }
    }

    MouseArea {
        anchors.fill: _unitsHelp
        enabled: _helpButton.visible
        onClicked: control.helpClicked()
    }
}
