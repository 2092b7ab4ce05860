import QtQuick

import Orbisk
import Orbisk.Controls

OBKCheckBox {
    id: control

    property var fact: Fact { }
    property var checkedValue: 1
    property var uncheckedValue: 0

    // Bool facts hold their value as a number too: 0 is off either way.
    function _factChecked() {
        return fact ? Number(fact.value) !== 0 : false
    }

    checked: _factChecked()

    onClicked: {
        fact.value = checked ? checkedValue : uncheckedValue
        // A click sets `checked` itself; the box goes on following the fact.
        checked = Qt.binding(_factChecked)
    }
}
