import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The active gimbal of the vehicle's gimbal manager: where it points. Hidden while the vehicle
// has no gimbal (or its controller offers none).
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    readonly property var _controller: vehicle ? vehicle.gimbalController : null
    readonly property var _gimbal: _controller && _controller.activeGimbal ? _controller.activeGimbal : null

    function _angle(fact) {
        return fact ? fact.valueString + "°" : ""
    }

    objectName: "gimbalIndicator"
    visible: !!_gimbal
    iconSource: "/qmlimages/Gimbal.svg"
    valueText: _gimbal ? qsTr("P: %1 Y: %2").arg(_angle(_gimbal.absolutePitch)).arg(_angle(_gimbal.bodyYaw)) : ""
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                SettingsGroupLayout {
                    heading: qsTr("Gimbal")

                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("Pitch")
                        valueText: control._gimbal ? control._angle(control._gimbal.absolutePitch) : ""
                    }
                    VehicleSummaryRow {
                        Layout.fillWidth: true
                        labelText: qsTr("Yaw")
                        valueText: control._gimbal ? control._angle(control._gimbal.bodyYaw) : ""
                    }
                }
            }
        }
    }
}
