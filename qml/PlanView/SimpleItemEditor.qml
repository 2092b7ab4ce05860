import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The fields of a simple item: altitude, the parameters of its command (basic and advanced),
// the waypoint's camera and speed, and for a takeoff item its placement wizard.
ColumnLayout {
    id: root

    property var missionItem: null
    property var planView: null

    readonly property var _vehicle: planView ? planView.planMasterController.controllerVehicle : null
    readonly property bool _takeoff: !!missionItem && missionItem.isTakeoffItem
    readonly property bool _wizard: _takeoff && missionItem.wizardMode
    readonly property bool _isWaypoint: !!missionItem && missionItem.command === 16
    property bool _advanced: false

    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root.missionItem ? root.missionItem.commandDescription : ""
        visible: text !== "" && !root._wizard
    }

    // Placing a takeoff: first the launch, then the hints and "Done".
    ColumnLayout {
        objectName: "takeoffWizard"
        Layout.fillWidth: true
        visible: root._wizard
        OBKLabel {
            objectName: "takeoffWizardText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: !root._takeoff ? ""
                  : !root.missionItem.launchCoordinate.isValid
                    ? (root.missionItem.launchTakeoffAtSameLocation ? qsTr("Click in map to set planned Takeoff location.")
                                                                    : qsTr("Click in map to set planned Launch location."))
                    // Where the takeoff happens at the launch point there is one marker, and
                    // dragging it moves both.
                    : (root.missionItem.launchTakeoffAtSameLocation ? qsTr("Adjust the launch point by dragging the takeoff on the map: the takeoff happens there.")
                                                                    : qsTr("Adjust the launch and takeoff points by dragging them on the map."))
        }
        OBKButton {
            objectName: "takeoffWizardDone"
            visible: root._takeoff && root.missionItem.launchCoordinate.isValid
            text: qsTr("Done")
            onClicked: root.missionItem.wizardMode = false
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        visible: !root._wizard && !!root.missionItem && root.missionItem.specifiesAltitude
        OBKLabel { text: qsTr("Altitude") }
        RowLayout {
            Layout.fillWidth: true
            FactTextField {
                objectName: "simpleItemAltitude"
                Layout.fillWidth: true
                fact: root.missionItem ? root.missionItem.altitude : null
            }
            AltFrameCombo {
                vehicle: root._vehicle
                altitudeFrame: root.missionItem ? root.missionItem.altitudeFrame : Orbisk.AltitudeFrameRelative
                onActivated: if (root.missionItem) root.missionItem.altitudeFrame = altitudeFrame
            }
        }
    }

    OBKTabBar {
        id: _tabs
        Layout.fillWidth: true
        visible: !root._wizard && !!root.missionItem && !root.missionItem.rawEdit
                 && (root.missionItem.textFieldFactsAdvanced.count + root.missionItem.comboboxFactsAdvanced.count
                     + root.missionItem.nanFactsAdvanced.count) > 0
        OBKTabButton { text: qsTr("Basic"); onClicked: root._advanced = false }
        OBKTabButton { objectName: "simpleItemAdvancedTab"; text: qsTr("Advanced"); onClicked: root._advanced = true }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        visible: !root._wizard

        Repeater {
            model: root.missionItem ? (root._advanced ? root.missionItem.comboboxFactsAdvanced : root.missionItem.comboboxFacts) : null
            delegate: RowLayout {
                required property var object
                Layout.columnSpan: 2
                Layout.fillWidth: true
                OBKLabel { text: object.name; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12 }
                FactComboBox { fact: object; indexModel: false; Layout.fillWidth: true }
            }
        }
        Repeater {
            model: root.missionItem ? (root._advanced ? root.missionItem.textFieldFactsAdvanced : root.missionItem.textFieldFacts) : null
            delegate: RowLayout {
                required property var object
                Layout.columnSpan: 2
                Layout.fillWidth: true
                OBKLabel { text: object.name; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12 }
                FactTextField { fact: object; Layout.fillWidth: true }
            }
        }
        // NaN leaves the vehicle's setting as it is: the box says whether a value is sent.
        Repeater {
            model: root.missionItem ? (root._advanced ? root.missionItem.nanFactsAdvanced : root.missionItem.nanFacts) : null
            delegate: RowLayout {
                required property var object
                Layout.columnSpan: 2
                Layout.fillWidth: true
                OBKCheckBox {
                    id: _set
                    text: object.name
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 12
                    checked: !isNaN(object.rawValue)
                    onClicked: object.rawValue = checked ? 0 : NaN
                }
                FactTextField { fact: object; enabled: _set.checked; Layout.fillWidth: true }
            }
        }
    }

    // The waypoint's camera and speed.
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        visible: !root._wizard && root._isWaypoint && !root.missionItem.rawEdit
        readonly property var _speed: root.missionItem ? root.missionItem.speedSection : null
        readonly property var _camera: root.missionItem ? root.missionItem.cameraSection : null

        OBKCheckBox {
            objectName: "simpleItemFlightSpeed"
            text: qsTr("Flight speed")
            visible: !!parent._speed && parent._speed.available
            checked: !!parent._speed && parent._speed.specifyFlightSpeed
            onClicked: parent._speed.specifyFlightSpeed = checked
        }
        FactTextField {
            visible: !!parent._speed && parent._speed.available
            enabled: !!parent._speed && parent._speed.specifyFlightSpeed
            fact: parent._speed ? parent._speed.flightSpeed : null
            Layout.fillWidth: true
        }
        // Pitch and yaw on rows of their own: side by side beside the check box they were wider
        // than the plan's panel.
        OBKCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Gimbal")
            visible: !!parent._camera && parent._camera.available
            checked: !!parent._camera && parent._camera.specifyGimbal
            onClicked: parent._camera.specifyGimbal = checked
        }
        OBKLabel {
            Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
            text: qsTr("Pitch")
            visible: !!parent._camera && parent._camera.available
            enabled: !!parent._camera && parent._camera.specifyGimbal
        }
        FactTextField {
            Layout.fillWidth: true
            visible: !!parent._camera && parent._camera.available
            enabled: !!parent._camera && parent._camera.specifyGimbal
            fact: parent._camera ? parent._camera.gimbalPitch : null
        }
        OBKLabel {
            Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
            text: qsTr("Yaw")
            visible: !!parent._camera && parent._camera.available
            enabled: !!parent._camera && parent._camera.specifyGimbal
        }
        FactTextField {
            Layout.fillWidth: true
            visible: !!parent._camera && parent._camera.available
            enabled: !!parent._camera && parent._camera.specifyGimbal
            fact: parent._camera ? parent._camera.gimbalYaw : null
        }
        OBKLabel {
            text: qsTr("Camera")
            visible: !!parent._camera && parent._camera.available
        }
        FactComboBox {
            visible: !!parent._camera && parent._camera.available
            fact: parent._camera ? parent._camera.cameraAction : null
            indexModel: false
            Layout.fillWidth: true
        }
    }
}
