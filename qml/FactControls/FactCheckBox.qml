import QtQuick

import Orbisk
import Orbisk.Controls

OBKCheckBox {
    property var fact: Fact { }
    property var checkedValue: 1
    property var uncheckedValue: 0

    checked: fact ? (fact.typeIsBool ? fact.value === true : Number(fact.value) !== 0) : false

    onClicked: fact.value = checked ? checkedValue : uncheckedValue
}
