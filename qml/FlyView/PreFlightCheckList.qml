import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A generic pre-flight checklist: groups of checks the operator ticks in order; "Reset" starts over.
Rectangle {
    id: root

    objectName: "preFlightCheckList"
    width: _column.width + _margin * 2
    height: _column.height + _margin * 2
    radius: ScreenTools.defaultFontPixelWidth
    color: _palette.window

    readonly property real _margin: ScreenTools.defaultFontPixelWidth

    function reset() {
        _model.reset()
    }

    OBKPalette { id: _palette }

    Column {
        id: _column
        x: root._margin
        y: root._margin
        spacing: ScreenTools.defaultFontPixelHeight / 2

        Item {
            width: _groups.width
            height: _reset.height

            OBKLabel {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Pre-Flight Checklist")
                font.bold: true
            }
            OBKButton {
                id: _reset
                objectName: "preFlightCheckListReset"
                anchors.right: parent.right
                text: qsTr("Reset")
                onClicked: root.reset()
            }
        }

        ListView {
            id: _groups
            objectName: "preFlightCheckGroups"
            width: ScreenTools.defaultFontPixelWidth * 40
            height: contentHeight
            interactive: false
            spacing: ScreenTools.defaultFontPixelHeight / 2
            model: _model
        }
    }

    PreFlightCheckModel {
        id: _model

        PreFlightCheckGroup {
            name: qsTr("Initial checks")
            PreFlightCheckButton {
                objectName: "preFlightCheck_hardware"
                name: qsTr("Hardware")
                manualText: qsTr("Props secured?")
            }
            PreFlightCheckButton {
                objectName: "preFlightCheck_battery"
                name: qsTr("Battery")
                manualText: qsTr("Charged, secured?")
            }
            PreFlightCheckButton {
                objectName: "preFlightCheck_payload"
                name: qsTr("Payload")
                manualText: qsTr("Mounted, working?")
            }
        }

        PreFlightCheckGroup {
            name: qsTr("Before arming")
            PreFlightCheckButton {
                objectName: "preFlightCheck_controls"
                name: qsTr("Controls")
                manualText: qsTr("Move freely?")
            }
            PreFlightCheckButton {
                objectName: "preFlightCheck_mission"
                name: qsTr("Mission")
                manualText: qsTr("Plan uploaded?")
            }
        }

        PreFlightCheckGroup {
            name: qsTr("Before launch")
            PreFlightCheckButton {
                objectName: "preFlightCheck_area"
                name: qsTr("Area")
                manualText: qsTr("Launch path clear?")
            }
            PreFlightCheckButton {
                objectName: "preFlightCheck_weather"
                name: qsTr("Weather")
                manualText: qsTr("Within limits?")
            }
        }
    }
}
