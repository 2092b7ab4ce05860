import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// What new items start with, and the speeds the mission's time is estimated with.
ColumnLayout {
    id: root

    property var planView: null
    property var editorObject: null

    readonly property var _missionController: planView ? planView.missionController : null
    readonly property var _appSettings: Orbisk.settingsManager.appSettings
    readonly property var _settingsItem: _missionController && _missionController.visualItems.count > 0
                                         ? _missionController.visualItems.get(0) : null
    readonly property var _speed: _settingsItem ? _settingsItem.speedSection : null
    // A rover's or boat's mission time counts only its cruise speed: the multirotor's hover, climb
    // and descent speeds and the fixed wing's name for it say nothing about a ground vehicle.
    readonly property var _vehicle: planView ? planView.planMasterController.controllerVehicle : null
    readonly property bool _rover: !!_vehicle && _vehicle.rover

    width: parent ? parent.width : 0
    spacing: ScreenTools.defaultFontPixelHeight / 4

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        OBKLabel { text: qsTr("Waypoints Altitude") }
        FactTextField {
            objectName: "missionDefaultsAltitude"
            Layout.fillWidth: true
            fact: root._appSettings.defaultMissionItemAltitude
        }
        OBKLabel { text: qsTr("Alt Frame") }
        AltFrameCombo {
            objectName: "missionDefaultsAltFrame"
            Layout.fillWidth: true
            vehicle: root.planView ? root.planView.planMasterController.controllerVehicle : null
            altitudeFrame: root._missionController ? root._missionController.globalAltitudeFrame : Orbisk.AltitudeFrameRelative
            onActivated: if (root._missionController) root._missionController.globalAltitudeFrame = altitudeFrame
        }
        OBKCheckBox {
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
    }

    OBKLabel { text: qsTr("Expected Vehicle Speeds"); font.bold: true }
    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("The following speed values are used to calculate total mission time. They do not affect the flight speed for the mission.")
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        OBKLabel { text: qsTr("MR - Flight speed"); visible: !root._rover }
        FactTextField { fact: root._appSettings.offlineEditingHoverSpeed; visible: !root._rover; Layout.fillWidth: true }
        OBKLabel { text: qsTr("MR - Ascent speed"); visible: !root._rover }
        FactTextField { fact: root._appSettings.offlineEditingAscentSpeed; visible: !root._rover; Layout.fillWidth: true }
        OBKLabel { text: qsTr("MR - Descent speed"); visible: !root._rover }
        FactTextField { fact: root._appSettings.offlineEditingDescentSpeed; visible: !root._rover; Layout.fillWidth: true }
        OBKLabel {
            objectName: "missionDefaultsCruiseSpeedLabel"
            text: root._rover ? qsTr("Cruise speed") : qsTr("FW - Flight speed")
        }
        FactTextField { fact: root._appSettings.offlineEditingCruiseSpeed; Layout.fillWidth: true }
    }
}
