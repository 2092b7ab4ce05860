import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Steps a fact up or down; the bounds only decide whether a step is offered,
// the fact itself judges the value written.
RowLayout {
    id: control

    property var fact: null
    property string label: fact ? fact.label : ""
    property real step: 5

    spacing: ScreenTools.defaultFontPixelWidth * 2

    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: implicitWidth
        text: control.label
    }

    OBKButton {
        objectName: "decrementButton"
        Layout.preferredWidth: _valueLabel.height * 1.5
        Layout.preferredHeight: Layout.preferredWidth
        text: "-"
        onClicked: {
            if (Number(control.fact.value) > Number(control.fact.min)) {
                control.fact.value = Number(control.fact.value) - control.step
            }
        }
    }

    OBKLabel {
        id: _valueLabel
        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 6
        horizontalAlignment: Text.AlignHCenter
        text: control.fact ? control.fact.valueString : ""
    }

    OBKButton {
        objectName: "incrementButton"
        Layout.preferredWidth: _valueLabel.height * 1.5
        Layout.preferredHeight: Layout.preferredWidth
        text: "+"
        onClicked: {
            if (Number(control.fact.value) < Number(control.fact.max)) {
                control.fact.value = Number(control.fact.value) + control.step
            }
        }
    }
}
