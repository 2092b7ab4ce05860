import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One check box per bit of a fact's bitmask. With firstEntryIsAll the first entry
// stands for "everything": checking it clears and locks the others.
Flow {
    id: control

    property var fact: Fact { }
    property bool firstEntryIsAll: false

    spacing: ScreenTools.defaultFontPixelWidth
    // The boxes wrap to the width the page gives; laid out at their one-line width, a long mask
    // (the logged data groups) widened its page past the window and pushed the fields beside it
    // off screen.
    Layout.fillWidth: true
    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40

    function _bitsOf(index) {
        return Number(fact.bitmaskValues[index])
    }

    function _setOthersEnabled(enabled) {
        for (let i = 1; i < _repeater.count; i++) {
            const box = _repeater.itemAt(i)
            if (box) {
                box.enabled = enabled
            }
        }
    }

    function _toggle(index, checked) {
        let value = Number(fact.value)
        if (firstEntryIsAll && index === 0) {
            if (checked) {
                // The boxes follow the value: clearing the bits unchecks them.
                for (let i = 1; i < fact.bitmaskValues.length; i++) {
                    value &= ~_bitsOf(i)
                }
                _setOthersEnabled(false)
                value |= _bitsOf(0)
            } else {
                _setOthersEnabled(true)
                value &= ~_bitsOf(0)
            }
        } else if (checked) {
            value |= _bitsOf(index)
        } else {
            value &= ~_bitsOf(index)
        }
        fact.value = value
    }

    Repeater {
        id: _repeater
        model: control.fact ? control.fact.bitmaskStrings : []

        OBKCheckBox {
            objectName: "bitmaskCheckBox_" + index
            text: modelData
            checked: _bitSet()
            onClicked: {
                control._toggle(index, checked)
                // A click sets `checked` itself; the box goes on following the fact.
                checked = Qt.binding(_bitSet)
            }

            function _bitSet() {
                return (Number(control.fact.value) & control._bitsOf(index)) !== 0
            }
        }
    }

    Component.onCompleted: {
        if (firstEntryIsAll && fact && fact.bitmaskValues.length > 0 && (Number(fact.value) & _bitsOf(0)) !== 0) {
            _setOthersEnabled(false)
        }
    }
}
