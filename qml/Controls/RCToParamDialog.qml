import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Binds an RC channel to a parameter for tuning in flight; Ok sends the mapping to the vehicle.
OBKPopupDialog {
    id: root

    property var tuningFact

    title: qsTr("RC To Param")
    buttons: Dialog.Cancel | Dialog.Ok

    onAccepted: {
        const vehicle = Orbisk.multiVehicleManager.activeVehicle
        if (vehicle) {
            vehicle.sendParamMapRC(tuningFact.name, _controller.scale.rawValue, _controller.center.rawValue,
                                   _tuningId.currentIndex, _controller.min.rawValue, _controller.max.rawValue)
        }
    }

    RCToParamDialogController {
        id: _controller
        tuningFact: root.tuningFact
    }

    ColumnLayout {
        spacing: ScreenTools.defaultDialogControlSpacing

        OBKLabel {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            text: qsTr("Bind an RC Channel to a parameter value. Tuning IDs can be mapped to an RC Channel from Radio Setup page.")
        }

        OBKLabel {
            objectName: "rcToParamDialog_waiting"
            visible: !_controller.ready
            text: qsTr("Waiting on parameter update from Vehicle.")
        }

        GridLayout {
            objectName: "rcToParamDialog_grid"
            columns: 2
            enabled: _controller.ready

            OBKLabel { text: qsTr("Parameter") }
            OBKLabel { text: root.tuningFact ? root.tuningFact.name : "" }

            OBKLabel { text: qsTr("Tuning ID") }
            OBKComboBox {
                id: _tuningId
                objectName: "rcToParamDialog_tuningId"
                model: [1, 2, 3]
            }

            OBKLabel { text: qsTr("Scale") }
            OBKTextField {
                objectName: "rcToParamDialog_scale"
                text: _controller.scale.valueString
                onEditingFinished: _controller.scale.value = text
            }

            OBKLabel { text: qsTr("Center Value") }
            OBKTextField {
                objectName: "rcToParamDialog_center"
                text: _controller.center.valueString
                onEditingFinished: _controller.center.value = text
            }

            OBKLabel { text: qsTr("Min Value") }
            OBKTextField {
                objectName: "rcToParamDialog_min"
                text: _controller.min.valueString
                onEditingFinished: _controller.min.value = text
            }

            OBKLabel { text: qsTr("Max Value") }
            OBKTextField {
                objectName: "rcToParamDialog_max"
                text: _controller.max.valueString
                onEditingFinished: _controller.max.value = text
            }
        }

        OBKLabel {
            text: qsTr("Double check that all values are correct prior to confirming dialog.")
        }
    }
}
