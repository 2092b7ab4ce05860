import QtQuick

import Orbisk
import Orbisk.Controls

OBKCheckBoxSlider {
    id: control

    property var fact: Fact { }
    property var checkedValue: fact && fact.typeIsBool ? true : 1
    property var uncheckedValue: fact && fact.typeIsBool ? false : 0

    // Strict for numbers; a bool fact reports its value as 0 or 1, so it is compared as a bool.
    function _factChecked() {
        if (!fact) {
            return false
        }
        return fact.typeIsBool ? Boolean(fact.value) !== Boolean(uncheckedValue) : fact.value !== uncheckedValue
    }

    checked: _factChecked()

    onClicked: {
        fact.value = checked ? checkedValue : uncheckedValue
        // A click sets `checked` itself; the switch goes on following the fact.
        checked = Qt.binding(_factChecked)
    }
}
