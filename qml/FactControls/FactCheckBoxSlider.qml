import QtQuick

import Orbisk
import Orbisk.Controls

OBKCheckBoxSlider {
    property var fact: Fact { }
    property var checkedValue: fact && fact.typeIsBool ? true : 1
    property var uncheckedValue: fact && fact.typeIsBool ? false : 0

    checked: fact ? fact.value !== uncheckedValue : false

    onClicked: fact.value = checked ? checkedValue : uncheckedValue
}
