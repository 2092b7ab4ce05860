import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The main window's tool bar: the view chooser, the connection state, the main status, the
// flight mode, the messages, then the indicators of the active vehicle's firmware plug-in and of
// the core plug-in.
Rectangle {
    id: root

    readonly property var _manager: Orbisk.multiVehicleManager
    readonly property var _activeVehicle: _manager ? _manager.activeVehicle : null
    readonly property bool _communicationLost: !!_activeVehicle && !!_activeVehicle.vehicleLinkManager
                                               && _activeVehicle.vehicleLinkManager.communicationLost
    readonly property string _selectorSource: "qrc:/qml/Orbisk/Toolbar/MultiVehicleSelector.qml"

    // The main status indicator, for the window to open its page from code.
    readonly property alias mainStatusIndicator: _mainStatus

    objectName: "mainToolBar"
    implicitHeight: ScreenTools.toolbarHeight
    color: _palette.toolbarBackground

    OBKPalette { id: _palette }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth / 2
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelWidth * 1.5

        ToolButton {
            objectName: "viewSelectButton"
            Layout.fillHeight: true
            Layout.preferredWidth: height
            icon.source: "/res/OBKLogoWhite.svg"
            // Drawn white: tinted with the text colour it stays seen on the light tool bar.
            icon.color: _palette.text
            onClicked: mainWindow.showToolSelectDialog()
        }

        OBKLabel {
            objectName: "connectionStatusLabel"
            Layout.alignment: Qt.AlignVCenter
            visible: text !== ""
            font.pointSize: ScreenTools.largeFontPointSize
            text: !root._activeVehicle ? qsTr("Disconnected") : (root._communicationLost ? qsTr("Communication Lost") : "")
            color: root._communicationLost ? _palette.colorRed : _palette.text
        }

        // The list's selector sits here, next to the connection state, not in the row.
        MultiVehicleSelector {}

        MainStatusIndicator {
            id: _mainStatus
            objectName: "mainStatusIndicator"
        }

        FlightModeIndicator {
            Layout.fillHeight: true
        }

        MessageIndicator {
            objectName: "messageIndicator"
        }

        // The list is the same for every vehicle of a plug-in; it changes with the active vehicle.
        IndicatorRow {
            Layout.fillHeight: true
            sources: root._activeVehicle ? root._activeVehicle.toolIndicators.concat(Orbisk.corePlugin.toolBarIndicators)
                                         : Orbisk.corePlugin.toolBarIndicators
            hostedElsewhere: [root._selectorSource]
        }

        Item { Layout.fillWidth: true }
    }
}
