import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The flight mode: a click on it offers the vehicle's modes; the chevron beside it opens the
// firmware plug-in's flight-mode settings where the plug-in has some.
RowLayout {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property bool _hasSettings: !!vehicle && vehicle.expandedToolbarIndicatorSource("FlightMode") !== ""

    spacing: ScreenTools.defaultFontPixelWidth / 2
    visible: !!vehicle

    OBKPalette { id: _palette }

    FlightModeMenu {
        objectName: "flightModeIndicator"
        Layout.alignment: Qt.AlignVCenter
        currentVehicle: control.vehicle
        font.pointSize: ScreenTools.mediumFontPointSize
    }

    OBKColoredImage {
        id: _chevron
        objectName: "flightModeSettingsButton"
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredHeight: ScreenTools.defaultFontPixelHeight
        Layout.preferredWidth: Layout.preferredHeight
        visible: control._hasSettings
        source: "/res/chevron-down.svg"
        color: _palette.text

        MouseArea {
            anchors.fill: parent
            onClicked: mainWindow.showIndicatorDrawer(_pageComponent, control)
        }
    }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            showExpand: true
            expandedComponentWaitForParameters: true
            expandedComponent: Component { PluginExpandedPage { indicatorName: "FlightMode" } }
            contentComponent: Component {
                VehicleSummaryRow {
                    labelText: qsTr("Flight Mode")
                    valueText: control.vehicle ? control.vehicle.flightMode : ""
                }
            }
        }
    }
}
