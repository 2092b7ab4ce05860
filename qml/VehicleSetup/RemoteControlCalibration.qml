import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The stick calibration page shared by the radio and joystick setup: mapped values of the stick
// functions, the stick diagram, the transmitter mode, the buttons that drive the controller, and
// the raw channel monitor. Only the checks before the first Calibrate live here.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    required property var controller
    property bool useDeadband: false
    property Component additionalSetupComponent
    property Component additionalMonitorComponent
    property alias statusText: statusLabel
    property alias cancelButton: cancelButton
    property alias nextButton: nextButton

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property bool _anyAdditionalAxis: controller.additionalAxis1Enabled || controller.additionalAxis2Enabled
                                               || controller.additionalAxis3Enabled || controller.additionalAxis4Enabled
                                               || controller.additionalAxis5Enabled || controller.additionalAxis6Enabled

    OBKPalette { id: _palette }

    Connections {
        target: root.controller
        function onRawChannelValueChanged(channel, value) { channelMonitor.rawChannelValueChanged(channel, value) }
    }

    component MappedRow: RowLayout {
        property string label
        property bool mapped
        property int value
        property int deadband
        OBKLabel { text: parent.label; Layout.minimumWidth: ScreenTools.defaultFontPixelWidth * 10 }
        RemoteControlChannelValueDisplay {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
            mode: RemoteControlChannelValueDisplay.MappedValue
            channelValueMin: root.controller.channelValueMin
            channelValueMax: root.controller.channelValueMax
            channelMapped: parent.mapped
            channelValue: parent.value
            deadbandValue: parent.deadband
            deadbandEnabled: root.useDeadband
        }
    }

    RowLayout {
        spacing: ScreenTools.defaultFontPixelWidth * 2

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            OBKLabel { text: qsTr("Attitude Controls") }
            MappedRow { label: qsTr("Pitch"); mapped: root.controller.pitchChannelMapped; value: root.controller.adjustedPitchChannelValue; deadband: root.controller.pitchDeadband }
            MappedRow { label: qsTr("Roll"); mapped: root.controller.rollChannelMapped; value: root.controller.adjustedRollChannelValue; deadband: root.controller.rollDeadband }
            MappedRow { label: qsTr("Yaw"); mapped: root.controller.yawChannelMapped; value: root.controller.adjustedYawChannelValue; deadband: root.controller.yawDeadband }
            MappedRow { label: qsTr("Throttle"); mapped: root.controller.throttleChannelMapped; value: root.controller.adjustedThrottleChannelValue; deadband: root.controller.throttleDeadband }

            OBKLabel { text: qsTr("Aux Extensions"); visible: root.controller.pitchExtensionEnabled || root.controller.rollExtensionEnabled }
            MappedRow { visible: root.controller.pitchExtensionEnabled; label: qsTr("Pitch"); mapped: root.controller.pitchExtensionChannelMapped; value: root.controller.adjustedPitchExtensionChannelValue; deadband: root.controller.pitchExtensionDeadband }
            MappedRow { visible: root.controller.rollExtensionEnabled; label: qsTr("Roll"); mapped: root.controller.rollExtensionChannelMapped; value: root.controller.adjustedRollExtensionChannelValue; deadband: root.controller.rollExtensionDeadband }

            OBKLabel { text: qsTr("Additional Axes"); visible: root._anyAdditionalAxis }
            MappedRow { visible: root.controller.additionalAxis1Enabled; label: qsTr("Aux 1"); mapped: root.controller.additionalAxis1ChannelMapped; value: root.controller.adjustedAdditionalAxis1ChannelValue; deadband: root.controller.additionalAxis1Deadband }
            MappedRow { visible: root.controller.additionalAxis2Enabled; label: qsTr("Aux 2"); mapped: root.controller.additionalAxis2ChannelMapped; value: root.controller.adjustedAdditionalAxis2ChannelValue; deadband: root.controller.additionalAxis2Deadband }
            MappedRow { visible: root.controller.additionalAxis3Enabled; label: qsTr("Aux 3"); mapped: root.controller.additionalAxis3ChannelMapped; value: root.controller.adjustedAdditionalAxis3ChannelValue; deadband: root.controller.additionalAxis3Deadband }
            MappedRow { visible: root.controller.additionalAxis4Enabled; label: qsTr("Aux 4"); mapped: root.controller.additionalAxis4ChannelMapped; value: root.controller.adjustedAdditionalAxis4ChannelValue; deadband: root.controller.additionalAxis4Deadband }
            MappedRow { visible: root.controller.additionalAxis5Enabled; label: qsTr("Aux 5"); mapped: root.controller.additionalAxis5ChannelMapped; value: root.controller.adjustedAdditionalAxis5ChannelValue; deadband: root.controller.additionalAxis5Deadband }
            MappedRow { visible: root.controller.additionalAxis6Enabled; label: qsTr("Aux 6"); mapped: root.controller.additionalAxis6ChannelMapped; value: root.controller.adjustedAdditionalAxis6ChannelValue; deadband: root.controller.additionalAxis6Deadband }
        }

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: sticksColumn.implicitWidth + root._margin * 2
            implicitHeight: sticksColumn.implicitHeight + root._margin * 2
            color: "transparent"
            border.width: 1
            border.color: _palette.text

            ColumnLayout {
                id: sticksColumn
                anchors.fill: parent
                anchors.margins: root._margin

                OBKComboBox {
                    objectName: "transmitterModeCombo"
                    enabled: !root.controller.calibrating
                    model: [qsTr("Mode 1"), qsTr("Mode 2"), qsTr("Mode 3"), qsTr("Mode 4")]
                    Component.onCompleted: currentIndex = root.controller.transmitterMode - 1
                    onActivated: (index) => root.controller.transmitterMode = index + 1
                }
                OBKCheckBox {
                    objectName: "centeredThrottleCheck"
                    text: qsTr("Centered Throttle")
                    visible: !root.controller.joystickMode
                    enabled: !root.controller.calibrating
                    checked: root.controller.centeredThrottle
                    onClicked: root.controller.centeredThrottle = checked
                }
                RowLayout {
                    Repeater {
                        model: 2
                        Rectangle {
                            required property int index
                            objectName: index === 0 ? "leftStickPad" : "rightStickPad"
                            visible: index === 0 || !root.controller.singleStickDisplay
                            readonly property real _k: width / 2 - root._margin * 1.25
                            width: ScreenTools.defaultFontPixelHeight * 5
                            height: width
                            radius: width / 2
                            color: "transparent"
                            border.width: 1
                            border.color: _palette.text
                            Rectangle {
                                width: ScreenTools.defaultFontPixelHeight
                                height: width
                                radius: width / 2
                                color: _palette.text
                                x: parent.width / 2 + parent._k * root.controller.stickDisplayPositions[index * 2] - width / 2
                                y: parent.height / 2 - parent._k * root.controller.stickDisplayPositions[index * 2 + 1] - height / 2
                            }
                        }
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        OBKButton {
            id: cancelButton
            objectName: "calibrationCancel"
            text: qsTr("Cancel")
            enabled: false
            onClicked: root.controller.cancelButtonClicked()
        }
        OBKButton {
            objectName: "calibrationOneSided"
            text: qsTr("One-Sided")
            visible: root.controller.oneSidedButtonVisible
            onClicked: root.controller.oneSidedButtonClicked()
        }
        OBKButton {
            id: nextButton
            objectName: "calibrationNext"
            text: qsTr("Calibrate")
            onClicked: {
                if (text !== qsTr("Calibrate")) {
                    root.controller.nextButtonClicked()
                    return
                }
                if (root.controller.channelCount < root.controller.minChannelCount) {
                    if (root.controller.joystickMode) {
                        Orbisk.showMessageDialog(root, qsTr("Joystick Not Ready"),
                                                 qsTr("%1 axes or more are needed to fly. Joystick is reporting %2 axes.")
                                                     .arg(root.controller.minChannelCount).arg(root.controller.channelCount))
                    } else {
                        Orbisk.showMessageDialog(root, qsTr("Not Ready"),
                                                 root.controller.channelCount === 0 ? qsTr("Please turn on RC transmitter.")
                                                     : qsTr("%1 channels or more are needed to fly.").arg(root.controller.minChannelCount))
                    }
                    return
                }
                if (!root.controller.joystickMode) {
                    const vehicle = Orbisk.multiVehicleManager.activeVehicle
                    const px4 = vehicle && vehicle.px4Firmware
                    Orbisk.showMessageDialog(root, qsTr("Zero Trims"),
                                             qsTr("Before calibrating you should zero all your trims and subtrims. Click Ok to start Calibration.\n\n%1")
                                                 .arg(px4 ? "" : qsTr("Please ensure all motor power is disconnected AND all props are removed from the vehicle.")),
                                             Dialog.Ok, function() { root.controller.nextButtonClicked() })
                    return
                }
                root.controller.nextButtonClicked()
            }
        }
        OBKLabel {
            id: statusLabel
            objectName: "calibrationStatus"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        Layout.fillWidth: true
        height: 1
        color: _palette.text
    }

    RowLayout {
        Loader {
            Layout.alignment: Qt.AlignTop
            sourceComponent: root.additionalSetupComponent
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            RemoteControlChannelMonitor {
                id: channelMonitor
                channelCount: root.controller.channelCount
                channelValueMin: root.controller.channelValueMin
                channelValueMax: root.controller.channelValueMax
            }
            Loader {
                Layout.fillWidth: true
                sourceComponent: root.additionalMonitorComponent
            }
        }
    }
}
