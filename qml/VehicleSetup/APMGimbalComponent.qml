import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// ArduPilot's gimbal page: one mount instance, or tabs for the first two.
SetupPage {
    id: root
    objectName: "apmGimbalComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }

            // Mount instances are counted while MNTn_TYPE exists.
            readonly property int _instances: {
                let count = 0
                while (count < 9 && _controller.parameterExists(-1, "MNT" + (count + 1) + "_TYPE")) {
                    count++
                }
                return count
            }

            OBKLabel {
                objectName: "gimbal_notAvailable"
                visible: _page._instances === 0
                text: qsTr("Gimbal settings are not available for this firmware version.")
            }

            OBKTabBar {
                id: _tabs
                Layout.fillWidth: true
                visible: _page._instances >= 2
                Repeater {
                    model: Math.min(_page._instances, 2)
                    OBKTabButton {
                        required property int index
                        objectName: "gimbal_tab" + (index + 1)
                        text: qsTr("Gimbal %1").arg(index + 1)
                    }
                }
            }

            Loader {
                Layout.fillWidth: true
                active: _page._instances > 0
                // Reloaded per tab so each instance starts from its own parameters.
                sourceComponent: _page._instances > 0 ? _instanceComponent : null
                property int instance: _page._instances >= 2 ? _tabs.currentIndex + 1 : 1
            }

            Component {
                id: _instanceComponent
                APMGimbalInstance {
                    width: _page.width
                    controller: _controller
                    instance: parent.instance
                }
            }
        }
    }
}
