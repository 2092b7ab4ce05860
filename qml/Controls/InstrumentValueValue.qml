import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

import "InstrumentValueSizes.js" as InstrumentValueSizes

// The value of an instrument value, in the grid's font size and range colour.
ColumnLayout {
    id: root

    property var instrumentValueData: null
    property bool settingsUnlocked: false
    property alias contentWidth: _label.contentWidth

    readonly property var _data: instrumentValueData
    readonly property var _fact: _data ? _data.fact : null
    readonly property color _color: _data && _data.isValidColor(_data.currentColor) ? _data.currentColor : _palette.text

    spacing: 0
    opacity: _data ? _data.currentOpacity : 1

    OBKPalette { id: _palette }

    OBKLabel {
        id: _label
        objectName: "instrumentValueValue"
        Layout.alignment: Qt.AlignHCenter
        font.pointSize: InstrumentValueSizes.pointSize(ScreenTools, root._data)
        color: root._color
        text: {
            if (!root._fact) {
                return "–"
            }
            const value = root._fact.enumOrValueString
            return root._data.showUnits && root._fact.units !== "" ? value + " " + root._fact.units : value
        }
    }
}
