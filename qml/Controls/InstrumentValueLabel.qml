import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

import "InstrumentValueSizes.js" as InstrumentValueSizes

// The label beside an instrument value: its icon, or its text in the small size.
ColumnLayout {
    id: root

    property var instrumentValueData: null

    readonly property var _data: instrumentValueData
    readonly property bool _iconRange: !!_data && _data.rangeType === InstrumentValueData.IconSelectRange
    readonly property string _icon: !_data ? "" : (_iconRange ? _data.currentIcon : _data.icon)
    readonly property color _color: _data && _data.isValidColor(_data.currentColor) ? _data.currentColor : _palette.text
    readonly property real _tightHeight: InstrumentValueSizes.tightHeight(ScreenTools, _data)

    spacing: 0
    opacity: _data ? _data.currentOpacity : 1

    OBKPalette { id: _palette }

    OBKColoredImage {
        objectName: "instrumentValueIcon"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredHeight: root._tightHeight * 0.75
        Layout.preferredWidth: root._tightHeight * 0.85
        visible: root._icon !== ""
        source: root._icon !== "" ? "/InstrumentValueIcons/" + root._icon : ""
        sourceSize.height: height
        fillMode: Image.PreserveAspectFit
        color: root._color
    }

    OBKLabel {
        objectName: "instrumentValueText"
        Layout.alignment: Qt.AlignHCenter
        visible: root._icon === ""
        text: root._data ? root._data.text : ""
        font.pointSize: ScreenTools.smallFontPointSize
        color: root._color
    }
}
