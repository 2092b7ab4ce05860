import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The submarine's flight-safety page: its failsafe actions and the arming checks.
SetupPage {
    id: root
    objectName: "apmFlightSafetySub"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            FactPanelController { id: _controller }
            OBKPalette { id: _palette }

            function _fact(name) {
                return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
            }

            // Battery, EKF and pilot-input failsafes came with 3.5.
            readonly property bool _newer: !!_controller.vehicle && _controller.vehicle.versionCompare(3, 5, 0) >= 0
            readonly property var _leak: _fact("FS_LEAK_ENABLE")
            readonly property var _battery: _fact("BATT_FS_LOW_ACT")
            readonly property bool _powerModule: _controller.parameterExists(-1, "BATT_LOW_MAH")
            readonly property var _armingCheck: _fact("ARMING_CHECK")
            readonly property var _armingSkip: _fact("ARMING_SKIPCHK")

            ConfigSection {
                Layout.fillWidth: true
                heading: qsTr("Failsafe Actions")

                ColumnLayout {
                    LabelledFactComboBox { visible: !!fact; label: qsTr("GCS Heartbeat"); fact: _page._fact("FS_GCS_ENABLE"); indexModel: false }
                    LabelledFactComboBox { visible: !!fact; label: qsTr("Leak"); fact: _page._leak; indexModel: false }
                    LabelledFactComboBox {
                        visible: !!fact && !!_page._leak && _page._leak.enumIndex > 0
                        label: qsTr("Detector Pin"); fact: _page._fact("LEAK1_PIN"); indexModel: false
                    }
                    LabelledFactComboBox {
                        visible: !!fact && !!_page._leak && _page._leak.enumIndex > 0
                        label: qsTr("Logic when Dry"); fact: _page._fact("LEAK1_LOGIC"); indexModel: false
                    }
                    LabelledFactComboBox {
                        visible: _page._newer && !!fact
                        enabled: _page._powerModule
                        label: qsTr("Battery"); fact: _page._battery; indexModel: false
                    }
                    OBKLabel { visible: _page._newer && !_page._powerModule; text: qsTr("Power module not set up") }
                    LabelledFactTextField {
                        visible: _page._newer && !!fact && !!_page._battery && _page._battery.enumIndex > 0
                        label: qsTr("Voltage"); fact: _page._fact("BATT_LOW_VOLT")
                    }
                    LabelledFactTextField {
                        visible: _page._newer && !!fact && !!_page._battery && _page._battery.enumIndex > 0
                        label: qsTr("Remaining Capacity"); fact: _page._fact("BATT_LOW_MAH")
                    }
                    LabelledFactComboBox { visible: _page._newer && !!fact; label: qsTr("EKF"); fact: _page._fact("FS_EKF_ACTION"); indexModel: false }
                    LabelledFactTextField { visible: _page._newer && !!fact; label: qsTr("Threshold"); fact: _page._fact("FS_EKF_THRESH") }
                    LabelledFactComboBox { visible: _page._newer && !!fact; label: qsTr("Pilot Input"); fact: _page._fact("FS_PILOT_INPUT"); indexModel: false }
                    LabelledFactTextField { visible: _page._newer && !!fact; label: qsTr("Timeout"); fact: _page._fact("FS_PILOT_TIMEOUT") }
                    LabelledFactComboBox { visible: !!fact; label: qsTr("Internal Temperature"); fact: _page._fact("FS_TEMP_ENABLE"); indexModel: false }
                    LabelledFactTextField { visible: !!fact; label: qsTr("Threshold"); fact: _page._fact("FS_TEMP_MAX") }
                    LabelledFactComboBox { visible: !!fact; label: qsTr("Internal Pressure"); fact: _page._fact("FS_PRESS_ENABLE"); indexModel: false }
                    LabelledFactTextField { visible: !!fact; label: qsTr("Threshold"); fact: _page._fact("FS_PRESS_MAX") }
                }
            }

            ConfigSection {
                Layout.fillWidth: true
                heading: _page._armingCheck ? qsTr("Arming Checks") : qsTr("Skip Arming Checks")

                ColumnLayout {
                    Layout.fillWidth: true
                    OBKLabel {
                        visible: (!!_page._armingCheck && _page._armingCheck.rawValue !== 1) || (!!_page._armingSkip && _page._armingSkip.rawValue !== 0)
                        color: _palette.warningText
                        text: qsTr("Warning: Turning off arming checks can lead to loss of Vehicle control.")
                    }
                    FactBitmask {
                        fact: _page._armingCheck ? _page._armingCheck : _page._armingSkip
                        firstEntryIsAll: !!_page._armingCheck
                    }
                }
            }
        }
    }
}
