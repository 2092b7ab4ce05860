import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The Syslink radio of small quads: channel, address and data rate.
SetupPage {
    id: root
    objectName: "syslinkComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            SyslinkComponentController { id: _controller }

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Radio Settings")
                GridLayout {
                    columns: 3
                    columnSpacing: ScreenTools.defaultFontPixelWidth * 2

                    OBKLabel { text: qsTr("Channel") }
                    OBKTextField {
                        objectName: "syslink_channel"
                        text: String(_controller.radioChannel)
                        validator: IntValidator { bottom: 0; top: 125 }
                        onEditingFinished: if (acceptableInput) _controller.radioChannel = parseInt(text)
                    }
                    OBKLabel { text: qsTr("Channel can be between 0 and 125") }

                    OBKLabel { text: qsTr("Address") }
                    OBKTextField {
                        objectName: "syslink_address"
                        // Ten hex digits whole (the default field showed six).
                        Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 16
                        text: _controller.radioAddress
                        maximumLength: 10
                        validator: RegularExpressionValidator { regularExpression: /[0-9a-fA-F]{0,10}/ }
                        onEditingFinished: _controller.radioAddress = text
                    }
                    OBKLabel { text: qsTr("Address in hex. Default is E7E7E7E7E7.") }

                    OBKLabel { text: qsTr("Data Rate") }
                    OBKComboBox {
                        objectName: "syslink_rate"
                        model: _controller.radioRates
                        currentIndex: _controller.radioRate
                        onActivated: (index) => _controller.radioRate = index
                    }
                    Item { width: 1; height: 1 }
                }
            }

            OBKButton {
                text: qsTr("Restore Defaults")
                onClicked: _controller.resetDefaults()
            }
        }
    }
}
