import QtQuick
import QtQuick.Controls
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

                    // A row per message, newest first, made only while in view: opening the list
                    // costs the same after a thousand texts a second as after a few.
                    ListView {
                        id: _messages
                        objectName: "messageList"
                        readonly property var list: control.vehicle ? control.vehicle.formattedMessageList : null
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
                        Layout.preferredHeight: Math.min(Math.max(contentHeight, ScreenTools.defaultFontPixelHeight),
                                                         ScreenTools.defaultFontPixelHeight * 20)
                        clip: true
                        model: list
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar { }

                        delegate: OBKLabel {
                            objectName: "messageListEntry_" + index
                            width: _messages.width
                            wrapMode: Text.WordWrap
                            // The handler escapes the vehicle's text before it styles it; the
                            // style markers become the palette's colours here, and the line break
                            // that ends each line in the joined text is the row's end.
                            textFormat: Text.RichText
                            text: model.text.replace(/<br\/>$/, "")
                                      .replace("<#E>", "color:" + _messagePalette.colorRed)
                                      .replace("<#I>", "color:" + _messagePalette.colorOrange)
                                      .replace("<#N>", "color:" + _messagePalette.text)
                        }

                        OBKLabel {
                            objectName: "messageListEmpty"
                            visible: _messages.count === 0
                            text: qsTr("No Messages")
                        }
                    }

                    OBKLabel {
                        objectName: "messageListDropped"
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 60
                        wrapMode: Text.WordWrap
                        visible: !!_messages.list && _messages.list.dropped > 0
                        font.pointSize: ScreenTools.smallFontPointSize
                        text: _messages.list ? qsTr("The newest %L1 messages are kept: %L2 older ones were let go.")
                                               .arg(_messages.list.count).arg(_messages.list.dropped) : ""
                    }

                    OBKButton {
                        objectName: "messageClearButton"
                        text: qsTr("Clear Messages")
                        enabled: _messages.count > 0
                        onClicked: control.vehicle.clearMessages()
                    }
                }
            }
        }
    }
}
