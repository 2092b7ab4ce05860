import QtQuick

import Orbisk
import Orbisk.Controls

// One joystick axis over its raw range -32768..32767, with the dead band while the calibration
// page shows it.
Item {
    id: root

    property int axisValue: 0
    property int deadbandValue: 0
    property bool narrowIndicator: false
    property color deadbandColor: "#8c161a"
    property bool mapped: false
    property bool reversed: false

    readonly property real _fraction: (axisValue + 32768) / 65536
    // The calibration page around the monitor offers the dead-band switch as `deadbandToggle`.
    readonly property var _deadbandToggle: parent ? _findDeadbandToggle(parent) : null
    readonly property bool _showDeadband: _deadbandToggle !== null && _deadbandToggle.checked

    function _findDeadbandToggle(item) {
        for (let candidate = item; candidate; candidate = candidate.parent) {
            if (candidate.deadbandToggle !== undefined && candidate.deadbandToggle !== null) {
                return candidate.deadbandToggle
            }
        }
        return null
    }

    implicitHeight: ScreenTools.defaultFontPixelHeight

    OBKPalette { id: _palette; colorGroupEnabled: root.enabled }

    Rectangle {
        id: _bar
        anchors.fill: parent
        radius: height / 2
        color: _palette.window
        border.color: _palette.text

        Rectangle {
            objectName: "axisMonitor_deadband"
            visible: root.mapped && root._showDeadband
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 2 * root.deadbandValue / 65536
            height: parent.height / 2
            color: root.deadbandColor
        }

        Rectangle {
            objectName: "axisMonitor_indicator"
            visible: root.mapped
            anchors.verticalCenter: parent.verticalCenter
            width: root.narrowIndicator ? height / 6 : height
            height: parent.height * 0.75
            radius: root.narrowIndicator ? 0 : height / 2
            color: _palette.text
            x: (root.reversed ? 1 - root._fraction : root._fraction) * parent.width - width / 2
        }

        OBKLabel {
            anchors.centerIn: parent
            visible: !root.mapped
            text: qsTr("Not Mapped")
        }
    }
}
