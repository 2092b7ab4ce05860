import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A labelled fact text field with a slider below it over the fact's user range
// (or an explicit one); the text may hold a value outside the slider's range.
Rectangle {
    id: control

    property string label
    property var fact: null
    property bool showEnableCheckbox: false
    property bool allowUsingMinMax: false
    property var sliderMin: undefined
    property var sliderMax: undefined
    property bool warnOnUserMinMaxInvalid: true
    property color backgroundColor: Qt.rgba(_palette.windowShadeLight.r, _palette.windowShadeLight.g,
                                            _palette.windowShadeLight.b, 0.2)

    property alias textFieldPreferredWidth: _factTextField.textFieldPreferredWidth
    property alias textFieldUnitsLabel: _factTextField.textFieldUnitsLabel
    property alias textFieldShowUnits: _factTextField.textFieldShowUnits
    property alias textFieldShowHelp: _factTextField.textFieldShowHelp
    property alias textField: _factTextField.textField
    property alias enableCheckBoxChecked: _enableCheckBox.checked

    signal enableCheckboxClicked

    readonly property var _sliderFrom: sliderMin !== undefined ? sliderMin
                                       : (_defined(fact ? fact.userMin : undefined) ? fact.userMin
                                          : (allowUsingMinMax && fact ? fact.min : undefined))
    readonly property var _sliderTo: sliderMax !== undefined ? sliderMax
                                     : (_defined(fact ? fact.userMax : undefined) ? fact.userMax
                                        : (allowUsingMinMax && fact ? fact.max : undefined))
    readonly property bool _controlsEnabled: !showEnableCheckbox || _enableCheckBox.checked
    property bool _completed: false

    function _defined(value) {
        return value !== undefined && value !== null && !(typeof value === "number" && isNaN(value))
    }

    implicitWidth: _column.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
    implicitHeight: _column.implicitHeight + ScreenTools.defaultFontPixelHeight / 2
    radius: ScreenTools.defaultBorderRadius
    color: backgroundColor

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    ColumnLayout {
        id: _column
        anchors.fill: parent
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        anchors.topMargin: ScreenTools.defaultFontPixelHeight / 4
        anchors.bottomMargin: ScreenTools.defaultFontPixelHeight / 4

        RowLayout {
            Layout.fillWidth: true
            spacing: ScreenTools.defaultFontPixelWidth * 2

            OBKCheckBox {
                id: _enableCheckBox
                objectName: "enableCheckBox"
                Layout.fillWidth: true
                text: control.label
                visible: control.showEnableCheckbox
                onClicked: control.enableCheckboxClicked()
            }

            LabelledFactTextField {
                id: _factTextField
                Layout.fillWidth: !control.showEnableCheckbox
                label: control.showEnableCheckbox ? "" : control.label
                fact: control.fact
                enabled: control._controlsEnabled
            }
        }

        Loader {
            id: _sliderLoader
            Layout.fillWidth: true
            active: control._defined(control._sliderFrom) && control._defined(control._sliderTo)
            enabled: control._controlsEnabled
            sourceComponent: OBKSlider {
                objectName: "factSlider"
                from: Number(control._sliderFrom)
                to: Number(control._sliderTo)
                showBoundaryValues: true
                onMoved: {
                    if (control._completed) {
                        control.fact.value = value
                    }
                }
            }
            onLoaded: control._syncSlider()
        }
    }

    function _syncSlider() {
        const slider = _sliderLoader.item
        if (!slider || !fact) {
            return
        }
        slider.value = Math.min(Math.max(Number(fact.value), slider.from), slider.to)
    }

    Connections {
        target: control.fact
        function onValueChanged() { control._syncSlider() }
    }

    Component.onCompleted: {
        if (warnOnUserMinMaxInvalid && !allowUsingMinMax && sliderMin === undefined && sliderMax === undefined
                && fact && (!_defined(fact.userMin) || !_defined(fact.userMax))) {
            console.warn("FactTextFieldSlider: userMin/userMax not set for", fact.name)
        }
        _completed = true
    }
}
