import QtQuick

import OBK
import Orbisk
import Orbisk.Controls

// The length of 100 pixels on the ground at the orbit centre's distance, rounded to a nice length
// in the operator's distance unit, with the bar drawn that long.
Item {
    id: root

    property Viewer3DCameraController controller
    property bool autoHide: false

    readonly property alias text: _label.text

    implicitWidth: 100
    implicitHeight: _label.height + _bar.height

    OBKPalette { id: _palette }

    readonly property var _metresTable: [5, 10, 25, 50, 100, 150, 250, 500, 1000, 2000, 5000, 10000, 20000,
                                         50000, 100000, 200000, 500000, 1000000, 2000000]
    readonly property var _feetTable: [10, 25, 50, 100, 250, 500, 1000, 2000, 3000, 4000, 5280, 5280 * 2,
                                       5280 * 5, 5280 * 10, 5280 * 25, 5280 * 50, 5280 * 100, 5280 * 250,
                                       5280 * 500, 5280 * 1000]

    function _nice(table, length) {
        for (let i = 0; i < table.length - 1; i++) {
            if (length < (table[i] + table[i + 1]) / 2) {
                return table[i]
            }
        }
        return table[table.length - 1]
    }

    function _metresText(metres) {
        metres = Math.round(metres)
        if (metres > 1000) {
            const km = metres > 100000 ? Math.round(metres / 1000) : Math.round(metres / 100) / 10
            return km + " km"
        }
        return metres + " m"
    }

    function _feetText(feet) {
        feet = Math.round(feet)
        if (feet >= 5280) {
            const miles = Math.round(feet / 5280)
            return miles + (miles === 1 ? " mile" : " miles")
        }
        return feet + " ft"
    }

    function recompute() {
        if (!controller) {
            return
        }
        const metres = controller.sceneUnitsPerPixel() * 100 * 0.1
        if (!(metres > 0)) {
            return
        }
        const units = Orbisk.settingsManager.unitsSettings.horizontalDistanceUnits.rawValue
        let length, nice
        if (units === 0) { // feet
            length = metres * 3.2808399
            nice = _nice(_feetTable, length)
            _label.text = _feetText(nice)
        } else {
            length = metres
            nice = _nice(_metresTable, length)
            _label.text = _metresText(nice)
        }
        _line.width = Math.max(0, 100 * nice / length - 4)
        if (autoHide) {
            _fade.stop()
            root.opacity = 1
            _hideTimer.restart()
        }
    }

    onControllerChanged: recompute()
    Component.onCompleted: recompute()

    Connections {
        target: root.controller
        function onDistanceChanged() { root.recompute() }
        function onViewportSizeChanged() { root.recompute() }
        function onFieldOfViewChanged() { root.recompute() }
    }

    Timer {
        id: _hideTimer
        interval: 3000
        onTriggered: _fade.start()
    }
    NumberAnimation {
        id: _fade
        target: root
        property: "opacity"
        to: 0
        duration: 500
    }

    OBKLabel {
        id: _label
        objectName: "viewer3DScaleText"
        text: "0 m"
        color: _palette.text
    }

    Row {
        id: _bar
        anchors.top: _label.bottom
        height: 8
        Rectangle { width: 2; height: parent.height; color: _palette.text }
        Rectangle {
            id: _line
            objectName: "viewer3DScaleLine"
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            height: 2
            color: _palette.text
        }
        Rectangle { width: 2; height: parent.height; color: _palette.text }
    }
}
