import QtQuick

import Orbisk
import Orbisk.Controls

OBKCheckBoxSlider {
    id: control

    property var fact: Fact { }
    property int bitMask: 0

    function _refresh() {
        checked = fact ? (Number(fact.rawValue) & bitMask) !== 0 : false
    }

    onFactChanged: _refresh()
    onBitMaskChanged: _refresh()
    Component.onCompleted: _refresh()

    Connections {
        target: control.fact
        function onRawValueChanged() { control._refresh() }
    }

    onClicked: {
        const raw = Number(fact.rawValue)
        fact.rawValue = checked ? (raw | bitMask) : (raw & ~bitMask)
    }
}
