import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The radio page: the stick calibration on the vehicle's RC channels, PX4's switch mappings and
// the receiver binding and trim tools.
SetupPage {
    id: root
    objectName: "radioComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight / 2

            readonly property bool _px4: !!_controller.vehicle && _controller.vehicle.px4Firmware
            readonly property bool _multiRotor: !!_controller.vehicle && _controller.vehicle.multiRotor

            RemoteControlCalibration {
                id: _calibration
                Layout.fillWidth: true
                useDeadband: false
                controller: RadioComponentController {
                    id: _controller
                    objectName: "radioComponentController"
                    statusText: _calibration.statusText
                    cancelButton: _calibration.cancelButton
                    nextButton: _calibration.nextButton
                    joystickMode: false
                    onThrottleReversedCalFailure: _reversedFactory.open()
                }
                Component.onCompleted: _controller.start()
            }

            Repeater {
                model: _page._px4 ? (_page._multiRotor ? [] : ["RC_MAP_FLAPS"]).concat(
                                        ["RC_MAP_AUX1", "RC_MAP_AUX2", "RC_MAP_PARAM1", "RC_MAP_PARAM2", "RC_MAP_PARAM3", "RC_MAP_PAY_SW"])
                                  : []

                LabelledFactComboBox {
                    required property string modelData
                    readonly property var _fact: _controller.parameterExists(-1, modelData) ? _controller.getParameterFact(-1, modelData) : null
                    visible: !!_fact
                    label: _fact ? _fact.shortDescription : ""
                    fact: _fact
                    indexModel: false
                }
            }

            RowLayout {
                spacing: ScreenTools.defaultFontPixelWidth

                OBKButton {
                    objectName: "radioComponent_spektrumBind"
                    text: qsTr("Spektrum Bind")
                    onClicked: _spektrumFactory.open()
                }
                OBKButton {
                    objectName: "radioComponent_crsfBind"
                    text: qsTr("CRSF Bind")
                    onClicked: _crsfFactory.open()
                }
                OBKButton {
                    objectName: "radioComponent_copyTrims"
                    text: qsTr("Copy Trims")
                    onClicked: _copyTrimsFactory.open()
                }
            }

            OBKPopupDialogFactory { id: _reversedFactory; dialogComponent: _reversedComponent }
            Component {
                id: _reversedComponent
                OBKSimpleMessageDialog {
                    title: qsTr("Throttle channel reversed")
                    text: qsTr("Calibration failed. The throttle channel on your transmitter is reversed. You must correct this on your transmitter in order to complete calibration.")
                }
            }

            OBKPopupDialogFactory { id: _crsfFactory; dialogComponent: _crsfComponent }
            Component {
                id: _crsfComponent
                OBKSimpleMessageDialog {
                    title: qsTr("CRSF Bind")
                    buttons: Dialog.Ok | Dialog.Cancel
                    text: qsTr("Click Ok to place your CRSF receiver in the bind mode.")
                    acceptFunction: function() { _controller.crsfBindMode() }
                }
            }

            OBKPopupDialogFactory { id: _copyTrimsFactory; dialogComponent: _copyTrimsComponent }
            Component {
                id: _copyTrimsComponent
                OBKSimpleMessageDialog {
                    title: qsTr("Copy Trims")
                    buttons: Dialog.Ok | Dialog.Cancel
                    text: qsTr("Center your sticks and move throttle all the way down, then press Ok to copy trims. After pressing Ok, reset the trims on your radio back to zero.")
                    acceptFunction: function() { _controller.copyTrims() }
                }
            }

            OBKPopupDialogFactory { id: _spektrumFactory; dialogComponent: _spektrumComponent }
            Component {
                id: _spektrumComponent
                OBKPopupDialog {
                    id: _spektrumDialog
                    title: qsTr("Spektrum Bind")
                    buttons: Dialog.Ok | Dialog.Cancel
                    property int _mode: RadioComponentController.DSMX8
                    onAccepted: _controller.spektrumBindMode(_mode)

                    ColumnLayout {
                        spacing: ScreenTools.defaultFontPixelHeight / 2
                        OBKLabel { text: qsTr("Click Ok to place your Spektrum receiver in the bind mode.") }
                        OBKLabel { text: qsTr("Select the specific receiver type below:") }
                        OBKRadioButton {
                            text: qsTr("DSM2 Mode")
                            checked: _spektrumDialog._mode === RadioComponentController.DSM2
                            onClicked: _spektrumDialog._mode = RadioComponentController.DSM2
                        }
                        OBKRadioButton {
                            text: qsTr("DSMX (7 channels or less)")
                            checked: _spektrumDialog._mode === RadioComponentController.DSMX7
                            onClicked: _spektrumDialog._mode = RadioComponentController.DSMX7
                        }
                        OBKRadioButton {
                            text: qsTr("DSMX (8 channels or more)")
                            checked: _spektrumDialog._mode === RadioComponentController.DSMX8
                            onClicked: _spektrumDialog._mode = RadioComponentController.DSMX8
                        }
                    }
                }
            }
        }
    }
}
