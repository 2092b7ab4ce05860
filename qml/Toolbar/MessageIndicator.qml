import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The vehicle's status texts: how many are unread, coloured by the worst of them. Opening the
// list marks them read.
ToolBarIndicator {
    id: control

    property var vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null

    visible: !!vehicle
    iconSource: "/qmlimages/Messages.svg"
    iconColor: {
        if (!vehicle || vehicle.messageTypeNone) {
            return _messagePalette.text
        }
        if (vehicle.messageTypeError) {
            return _messagePalette.colorRed
        }
        return vehicle.messageTypeWarning ? _messagePalette.colorOrange : _messagePalette.colorGreen
    }
    valueText: vehicle && vehicle.messageCount > 0 ? String(vehicle.messageCount) : ""
    valueColor: iconColor
    pageComponent: _pageComponent

    OBKPalette { id: _messagePalette }

    Component {
        id: _pageComponent

        ToolIndicatorPage {
            contentComponent: Component {
                ColumnLayout {
                    objectName: "messagePage"
                    width: ScreenTools.defaultFontPixelWidth * 60
                    spacing: ScreenTools.defaultFontPixelHeight / 2

                    Component.onCompleted: {
                        if (control.vehicle) {
                            control.vehicle.resetAllMessages()
                        }
                    }

                    OBKFlickable {
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
                        Layout.preferredHeight: Math.min(contentHeight, ScreenTools.defaultFontPixelHeight * 20)
                        contentHeight: _messages.implicitHeight
                        clip: true

                        OBKLabel {
                            id: _messages
                            objectName: "messageList"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            // The handler escapes the vehicle's text before it styles it.
                            textFormat: Text.RichText
                            text: control.vehicle && control.vehicle.formattedMessages !== ""
                                  ? control.vehicle.formattedMessages : qsTr("No Messages")
                        }
                    }

                    OBKButton {
                        objectName: "messageClearButton"
                        text: qsTr("Clear Messages")
                        enabled: !!control.vehicle && control.vehicle.formattedMessages !== ""
                        onClicked: control.vehicle.clearMessages()
                    }
                }
            }
        }
    }
}
