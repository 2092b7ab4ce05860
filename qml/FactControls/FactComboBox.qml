import QtQuick

import Orbisk
import Orbisk.Controls

// A combo box over a fact's enumeration: shows the entry of the fact's value
// and writes the chosen entry's value (or, without enumeration values, its index).
OBKComboBox {
    id: control

    property var fact: null
    property bool indexModel: fact !== null && fact.enumValues.length === 0

    model: fact ? fact.enumStrings : []
    currentIndex: !fact ? 0 : (indexModel ? fact.value : fact.enumIndex)

    onActivated: (index) => {
        if (!fact) {
            return
        }
        fact.value = indexModel ? index : fact.enumValues[index]
    }
}
