import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Starts the vehicle's auto-tune after a warning and shows how far it has got.
ColumnLayout {
    id: root

    // The active vehicle; a test may hand in its own.
    property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _autotune: _vehicle ? _vehicle.autotune : null
    readonly property bool canStart: _vehicle !== null && _autotune !== null && _vehicle.flying && !_vehicle.landing
                                     && !_autotune.autotuneInProgress

    spacing: ScreenTools.defaultFontPixelHeight / 2

    Component {
        id: _warningComponent

        OBKPopupDialog {
            objectName: "autotuneUI_warning"
            title: qsTr("AutoTune")
            buttons: Dialog.Cancel | Dialog.Ok
            onAccepted: if (root._autotune) root._autotune.autotuneRequest()

            OBKLabel {
                width: ScreenTools.defaultFontPixelWidth * 50
                wrapMode: Text.WordWrap
                text: qsTr("WARNING!\n\nThe auto-tuning procedure should be executed with caution and requires the vehicle to fly stable enough before attempting the procedure!\n\nBefore starting the auto-tuning process, make sure that:\n1. You have read the auto-tuning guide and have followed the preliminary steps\n2. The current control gains are good enough to stabilize the drone in presence of medium disturbances\n3. You are ready to abort the auto-tuning sequence by moving the RC sticks, if anything unexpected happens.\n\nClick Ok to start the auto-tuning process.")
            }
        }
    }

    OBKButton {
        objectName: "autotuneUI_start"
        primary: true
        text: qsTr("Start AutoTune")
        enabled: root.canStart
        onClicked: {
            const dialog = _warningComponent.createObject(root)
            if (dialog) {
                dialog.open()
            }
        }
    }

    OBKLabel {
        objectName: "autotuneUI_status"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: root._autotune ? root._autotune.autotuneStatus : ""
    }

    OBKProgressBar {
        objectName: "autotuneUI_progress"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: root._autotune ? root._autotune.autotuneProgress : 0
    }
}
