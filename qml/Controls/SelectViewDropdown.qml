import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The views and tools the operator can switch to, opened from the tool bar in the indicator
// drawer.
ColumnLayout {
    id: root

    // Set by the indicator drawer that hosts it.
    property var drawer: null

    spacing: ScreenTools.defaultFontPixelHeight / 2

    function _show(name) {
        switch (name) {
        case "fly": mainWindow.showFlyView(); break
        case "plan": mainWindow.showPlanView(); break
        case "analyze": mainWindow.showAnalyzeTool(); break
        case "vehicleConfig": mainWindow.showVehicleConfig(); break
        case "firmware": mainWindow.showFirmwareSetup(); break
        case "vehicleFiles": mainWindow.showVehicleFiles(); break
        case "joystick": mainWindow.showJoystickSetup(); break
        case "settings": mainWindow.showSettingsTool(""); break
        }
    }

    Repeater {
        model: [
            { name: "fly", text: qsTr("Fly View"), icon: "/qmlimages/PaperPlane.svg" },
            { name: "plan", text: qsTr("Plan View"), icon: "/qmlimages/Plan.svg" },
            { name: "analyze", text: qsTr("Analyze Tools"), icon: "/qmlimages/Analyze.svg" },
            { name: "vehicleConfig", text: qsTr("Vehicle Configuration"), icon: "/qmlimages/Gears.svg" },
            { name: "firmware", text: qsTr("Firmware"), icon: "/qmlimages/Gears.svg" },
            { name: "vehicleFiles", text: qsTr("Vehicle Files"), icon: "/qmlimages/Files.svg" },
            { name: "joystick", text: qsTr("Joystick"), icon: "/qmlimages/Joystick.svg" },
            { name: "settings", text: qsTr("Application Settings"), icon: "/qmlimages/Settings.svg" },
        ]

        OBKButton {
            required property var modelData

            objectName: "selectView_" + modelData.name
            Layout.fillWidth: true
            text: modelData.text
            iconSource: modelData.icon
            onClicked: {
                mainWindow.closeIndicatorDrawer()
                root._show(modelData.name)
            }
        }
    }
}
