import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A fact's value with step buttons and a slider over the fact's full range. The
// slider only writes once it is a whole step away, so field and slider never chase each other.
ColumnLayout {
    id: control

    property var fact: null
    property int precision: 2

    readonly property real _min: fact ? Number(fact.min) : 0
    readonly property real _max: fact ? Number(fact.max) : 0
    readonly property real _smallestStep: Math.abs(_max - _min) / 50

    function _stepBy(delta) {
        fact.value = Math.min(Math.max(Number(fact.value) + delta, _min), _max)
    }

    function _syncSlider() {
        if (fact) {
            _slider.value = Number(fact.value)
        }
    }

    width: parent ? parent.width : implicitWidth

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth

        OBKLabel {
            text: control.fact ? control.fact.name : ""
            font.bold: true
            font.pointSize: ScreenTools.defaultFontPointSize * 1.1
        }

        OBKLabel { text: qsTr("Value: ") }

        FactTextField {
            id: _textField
            objectName: "valueField"
            fact: control.fact
            showUnits: false
            showHelp: false
            text: control.fact ? Number(control.fact.value).toFixed(control.precision) : ""
            Layout.preferredWidth: _textMetrics.width + ScreenTools.defaultFontPixelWidth * 2

            TextMetrics {
                id: _textMetrics
                font: _textField.font
                text: _textField.text
            }
        }

        OBKLabel { text: control.fact ? control.fact.units : "" }

        OBKButton {
            objectName: "decrementButton"
            text: "-"
            onClicked: control._stepBy(-control._smallestStep)
        }

        OBKButton {
            objectName: "incrementButton"
            text: "+"
            onClicked: control._stepBy(control._smallestStep)
        }
    }

    OBKLabel {
        Layout.fillWidth: true
        text: control.fact ? control.fact.shortDescription : ""
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
            text: control._min.toFixed(control.precision)
        }

        OBKSlider {
            id: _slider
            objectName: "factSlider"
            Layout.fillWidth: true
            from: control._min
            to: control._max
            stepSize: control.fact && control.fact.increment > control._smallestStep ? control.fact.increment
                                                                                     : control._smallestStep
            onMoved: {
                if (Math.abs(value - Number(control.fact.value)) >= control._smallestStep) {
                    control.fact.value = value
                }
            }
        }

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10
            text: control._max.toFixed(control.precision)
        }
    }

    Connections {
        target: control.fact
        function onValueChanged() { control._syncSlider() }
    }

    // The slider's range follows the new fact first.
    onFactChanged: Qt.callLater(_syncSlider)
    Component.onCompleted: _syncSlider()
}
