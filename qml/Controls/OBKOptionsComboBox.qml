import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A drop-down of check items; the button always shows labelText, except for a
// moment after a click, when it shows the clicked entry.
ComboBox {
    id: control

    property string labelText: qsTr("Options")

    signal itemClicked(int index)

    property string _flashText: ""
    property bool _flashChecked: false

    displayText: _flashText !== "" ? (_flashChecked ? "\u2713 " : "") + _flashText : labelText
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    // An entry with a fact is checked while the fact is not false (booleans) or not 0.
    function _isChecked(entry) {
        if (entry.fact) {
            return entry.fact.typeIsBool ? Boolean(entry.fact.value) : Number(entry.fact.value) !== 0
        }
        return !!entry.checked
    }

    Timer {
        id: _flashTimer
        interval: 1500
        onTriggered: control._flashText = ""
    }

    delegate: CheckDelegate {
        required property int index
        required property var modelData
        width: control.width
        height: modelData.visible === false ? 0 : implicitHeight
        visible: modelData.visible !== false
        enabled: modelData.enabled !== false
        text: modelData.text
        checked: control._isChecked(modelData)
        onClicked: {
            const nowChecked = !control._isChecked(modelData)
            if (modelData.fact) {
                modelData.fact.value = nowChecked ? 1 : 0
            } else {
                modelData.checked = nowChecked
                control.itemClicked(index)
            }
            control.popup.close()
            control._flashChecked = nowChecked
            control._flashText = modelData.text
            _flashTimer.restart()
        }
    }

    indicator: OBKColoredImage {
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: ScreenTools.defaultFontPixelWidth
        height: width
        source: "/qmlimages/arrow-down.png"
        color: _palette.text
    }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitComboBoxWidth
        implicitHeight: ScreenTools.implicitComboBoxHeight
        color: _palette.window
        border.width: control.enabled ? 1 : 0
        border.color: "#999"
    }
}
