import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Signal strength of the RC receiver, in percent; hidden while the vehicle gives none (255).
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property int _rssi: vehicle ? Number(vehicle.vehicle.rcRSSI.rawValue) : 255

    objectName: "rcRssiIndicator"
    visible: !!vehicle && _rssi >= 0 && _rssi <= 100
    iconSource: "/qmlimages/RC.svg"
    iconColor: _rssi < 20 ? _rcPalette.colorRed : (_rssi < 50 ? _rcPalette.colorOrange : _rcPalette.text)
    valueText: _rssi + "%"
    pageComponent: _pageComponent

    OBKPalette { id: _rcPalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    heading: qsTr("RC RSSI Status")

                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("RSSI")
                        valueText: control._rssi + "%"
                    }
                }
            }
        }
    }
}
