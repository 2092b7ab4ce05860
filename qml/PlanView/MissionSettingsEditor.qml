import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The settings item (planned home) in the plan tree: the mission's start speed and camera.
ColumnLayout {
    id: root

    property var missionItem: null
    property var planView: null

    readonly property var _speed: missionItem ? missionItem.speedSection : null
    readonly property var _camera: missionItem ? missionItem.cameraSection : null

    spacing: ScreenTools.defaultFontPixelHeight / 4

    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Settings at the start of the mission.")
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2

        OBKCheckBox {
            objectName: "missionSettingsFlightSpeed"
            text: qsTr("Flight speed")
            visible: !!root._speed && root._speed.available
            checked: !!root._speed && root._speed.specifyFlightSpeed
            onClicked: root._speed.specifyFlightSpeed = checked
        }
        FactTextField {
            visible: !!root._speed && root._speed.available
            enabled: !!root._speed && root._speed.specifyFlightSpeed
            fact: root._speed ? root._speed.flightSpeed : null
            Layout.fillWidth: true
        }
        // Pitch and yaw on rows of their own: side by side beside the check box they were wider
        // than the plan's panel.
        OBKCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Gimbal")
            visible: !!root._camera && root._camera.available
            checked: !!root._camera && root._camera.specifyGimbal
            onClicked: root._camera.specifyGimbal = checked
        }
        OBKLabel {
            Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
            text: qsTr("Pitch")
            visible: !!root._camera && root._camera.available
            enabled: !!root._camera && root._camera.specifyGimbal
        }
        FactTextField {
            Layout.fillWidth: true
            visible: !!root._camera && root._camera.available
            enabled: !!root._camera && root._camera.specifyGimbal
            fact: root._camera ? root._camera.gimbalPitch : null
        }
        OBKLabel {
            Layout.leftMargin: ScreenTools.defaultFontPixelWidth * 2
            text: qsTr("Yaw")
            visible: !!root._camera && root._camera.available
            enabled: !!root._camera && root._camera.specifyGimbal
        }
        FactTextField {
            Layout.fillWidth: true
            visible: !!root._camera && root._camera.available
            enabled: !!root._camera && root._camera.specifyGimbal
            fact: root._camera ? root._camera.gimbalYaw : null
        }
        OBKLabel {
            text: qsTr("Camera")
            visible: !!root._camera && root._camera.available
        }
        FactComboBox {
            visible: !!root._camera && root._camera.available
            fact: root._camera ? root._camera.cameraAction : null
            indexModel: false
            Layout.fillWidth: true
        }
    }
}
