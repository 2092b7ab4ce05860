import QtQuick

import Orbisk
import Orbisk.Controls

// A combo box over a fact's enumeration: shows the entry of the fact's value
// and writes the chosen entry's value (or, without enumeration values, its index).
OBKComboBox {
    id: control

    property var fact: Fact { }
    property bool indexModel: fact !== null && fact.enumValues.length === 0

    model: fact ? fact.enumStrings : []

    function _factIndex() {
        return !fact ? 0 : (indexModel ? Number(fact.value) : fact.enumIndex)
    }

    // A new model resets the index to 0 and a new fact with the same strings changes
    // no model: either way the binding is set up again once the change has settled.
    function _rebindIndex() {
        Qt.callLater(() => { control.currentIndex = Qt.binding(control._factIndex) })
    }

    currentIndex: _factIndex()
    onModelChanged: _rebindIndex()
    onFactChanged: _rebindIndex()

    onActivated: (index) => {
        if (!fact) {
            return
        }
        fact.value = indexModel ? index : fact.enumValues[index]
    }
}
