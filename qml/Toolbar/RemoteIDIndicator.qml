import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The vehicle's Remote ID: green when ready, yellow when the device talks but is not ready to
// arm, red when it is silent or an emergency is declared. Its page says why, declares or clears
// the emergency that the broadcast carries, and leads to the Remote ID settings.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _rid: vehicle ? vehicle.remoteIDManager : null
    readonly property bool _commsGood: !!_rid && _rid.ridDeviceCommsGood
    readonly property bool _ready: _commsGood && _rid.armStatusGoodToArm && !_rid.emergencyDeclared
    readonly property var _reasons: {
        const reasons = []
        if (!_rid) {
            return reasons
        }
        if (!_rid.ridDeviceCommsGood) {
            reasons.push(qsTr("Remote ID device is not communicating"))
        }
        if (!_rid.armStatusGoodToArm) {
            reasons.push(_rid.armStatusError !== "" ? _rid.armStatusError : qsTr("Not ready to arm"))
        }
        if (!_rid.gcsPositionUsable) {
            reasons.push(qsTr("Ground station position is not usable"))
        }
        if (_rid.vehicleReportsBasicIDMissing) {
            reasons.push(qsTr("Basic ID is missing"))
        }
        if (_rid.emergencyDeclared) {
            reasons.push(qsTr("Emergency declared"))
        }
        return reasons
    }

    objectName: "remoteIdIndicator"
    visible: !!_rid && _rid.available
    iconSource: "/qmlimages/RemoteID.svg"
    iconColor: _ready ? _ridPalette.colorGreen : (_commsGood && !_rid.emergencyDeclared ? _ridPalette.colorYellow
                                                                                        : _ridPalette.colorRed)
    pageComponent: _pageComponent

    OBKPalette { id: _ridPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    objectName: "remoteIdPage"
                    heading: qsTr("Remote ID")

                    ConnectionStatusRow {
                        Layout.fillWidth: true
                        statusColor: control.iconColor
                        statusText: control._ready ? qsTr("Ready") : qsTr("Not ready")
                    }

                    Repeater {
                        model: control._reasons

                        OBKLabel {
                            required property string modelData
                            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            text: modelData
                        }
                    }

                    // Held, not clicked: a tap in passing must not broadcast an emergency.
                    OBKDelayButton {
                        objectName: "remoteIdEmergencyButton"
                        Layout.fillWidth: true
                        readonly property bool declared: !!control._rid && control._rid.emergencyDeclared
                        enabled: !!control._rid
                        text: declared ? qsTr("Clear Emergency") : qsTr("Declare Emergency")
                        onActivated: control._rid.setEmergency(!declared)
                        // A delay button checks itself once held through and then takes the next
                        // press as unchecking it, with no hold: here each hold is an action of its own.
                        onReleased: checked = false
                    }

                    OBKButton {
                        objectName: "remoteIdSettingsButton"
                        text: qsTr("Remote ID Settings")
                        onClicked: {
                            mainWindow.closeIndicatorDrawer()
                            globals.commingFromRIDIndicator = true
                            mainWindow.showSettingsTool("Remote ID")
                        }
                    }
                }
            }
        }
    }
}
