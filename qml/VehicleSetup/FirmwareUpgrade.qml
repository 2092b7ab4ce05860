import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The firmware page: choose the USB board, re-plug it into its bootloader, pick a build in the
// "Firmware Setup" dialog, and follow the flash in the status log.
Item {
    id: root
    objectName: "firmwareUpgradePage"

    readonly property real _margin: ScreenTools.defaultFontPixelHeight / 2
    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle
    readonly property var _upgradeSettings: Orbisk.settingsManager.firmwareUpgradeSettings
    property bool _defaultPX4: true
    property bool _flashStarted: false
    property bool _advanced: false
    property bool _dialogOpened: false
    readonly property bool _apmSupported: Orbisk.apmFirmwareSupported !== 0
    property string _singlePortText
    property string _chosenPortText
    property int _recognisedCount: 0

    OBKPalette { id: _palette }

    FirmwareUpgradeController {
        id: controller
        statusLog: statusTextArea
        progressBar: progressBar

        onBoardGone: {
            if (root._flashStarted) {
                root._highlight(qsTr("Device disconnected — waiting for it to reappear in bootloader mode..."))
            }
        }
        onBoardFound: {
            if (root._flashStarted) {
                statusTextArea.append(root._warning(qsTr("Found device")) + ": " + (controller.boardType + " (" + controller.boardPort + ")").replace(/&/g, "&amp;").replace(/</g, "&lt;"))
                root._setAutoDisconnect()
            }
        }
        onShowFirmwareSelectDlg: firmwareDialog.open()
        onEraseStarted: cancelButton.enabled = false
        onError: {
            statusTextArea.append(qsTr("If upgrade failed, make sure to connect ") + root._warning(qsTr("directly"))
                                  + qsTr(" to a powered USB port on your computer, not through a USB hub. ")
                                  + qsTr("Also make sure you are only powered via USB ") + root._warning(qsTr("not battery")) + ".")
            root._flashStarted = false
            cancelButton.enabled = true
            if (firmwareDialog.visible) {
                root._highlight(qsTr("Upgrade cancelled"))
                firmwareDialog.close()
            }
        }
        onFlashComplete: root._flashStarted = false
        onAvailablePortsChanged: root._portsChanged()
    }

    function _warning(text) { return "<font color=\"" + _palette.warningText + "\">" + text + "</font>" }
    function _highlight(text) { statusTextArea.append(_warning(text)) }
    function _setAutoDisconnect() {
        if (_activeVehicle) {
            _activeVehicle.vehicleLinkManager.autoDisconnect = true
        }
    }
    function _portsChanged() {
        if (_flashStarted || portCombo.popup.visible) {
            return
        }
        const ports = controller.availablePorts
        let count = 0
        let firstPixhawk = -1
        let firstRadio = -1
        for (let i = 0; i < ports.length; i++) {
            if (ports[i].boardType === 0) { count++; if (firstPixhawk < 0) firstPixhawk = i }
            if (ports[i].boardType === 1) { count++; if (firstRadio < 0) firstRadio = i }
        }
        if (count > 1 && _recognisedCount <= 1) {
            _highlight(qsTr("Multiple devices detected. Make sure to select the correct one from the list."))
        }
        _recognisedCount = count
        // One recognised board: name it by what it is rather than by its device node.
        const only = count === 1 ? ports[firstPixhawk >= 0 ? firstPixhawk : firstRadio] : null
        _singlePortText = !only ? ""
                        : only.description && only.boardName ? only.description + " [" + only.boardName + "]"
                        : only.boardName || only.description || only.displayName || ""
        const current = portCombo.currentIndex >= 0 && portCombo.currentIndex < ports.length ? ports[portCombo.currentIndex] : null
        const keep = current && (current.boardType === 0 || current.boardType === 1)
        portCombo.model = ports
        if (!keep) {
            portCombo.currentIndex = firstPixhawk >= 0 ? firstPixhawk : firstRadio
        } else {
            for (let j = 0; j < ports.length; j++) {
                if (ports[j].systemLocation === current.systemLocation) { portCombo.currentIndex = j }
            }
        }
    }

    Component.onCompleted: {
        controller.startBoardSearch()
        _defaultPX4 = _upgradeSettings.defaultFirmwareType.rawValue === 12
        statusTextArea.append(qsTr("%1 can upgrade the firmware on Pixhawk devices and SiK Radios.").arg(Orbisk.appName))
    }

    Connections {
        target: Orbisk.multiVehicleManager
        function onActiveVehicleChanged() {
            if (!Orbisk.multiVehicleManager.activeVehicle && !root._flashStarted) {
                statusTextArea.append(root._warning(qsTr("Plug in your device")) + qsTr(" via USB, then select it below and press ")
                                      + root._warning(qsTr("Flash")) + ".")
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root._margin
        spacing: root._margin

        RowLayout {
            Layout.fillWidth: true
            visible: !root._advanced
            OBKComboBox {
                id: portCombo
                objectName: "firmwarePortCombo"
                Layout.fillWidth: true
                visible: !root._flashStarted
                textRole: "displayName"
                // Nothing recognised is plugged in (and none was chosen from the list).
                displayText: currentIndex < 0 ? qsTr("No board found")
                           : root._singlePortText !== "" ? root._singlePortText : currentText
                enabled: count > 0
            }
            OBKLabel {
                objectName: "flashingLabel"
                Layout.fillWidth: true
                visible: root._flashStarted
                text: qsTr("Flashing - %1").arg(root._chosenPortText)
            }
            OBKButton {
                objectName: "firmwareFlashButton"
                text: qsTr("Flash")
                visible: !root._flashStarted
                enabled: portCombo.currentIndex >= 0
                onClicked: {
                    const port = controller.availablePorts[portCombo.currentIndex]
                    root._chosenPortText = port.displayName
                    root._flashStarted = true
                    root._highlight(qsTr("Now unplug your device and plug it back in to enter bootloader mode."))
                    root._setAutoDisconnect()
                    controller.flashPort(port.systemLocation)
                }
            }
            OBKButton {
                id: cancelButton
                objectName: "firmwareCancelButton"
                text: qsTr("Cancel")
                visible: root._flashStarted
                onClicked: {
                    controller.cancel()
                    root._flashStarted = false
                    root._highlight(qsTr("Cancelled. Select a port and press Flash to try again."))
                }
            }
        }

        OBKCheckBox {
            objectName: "firmwareAdvancedSwitch"
            text: qsTr("Advanced")
            visible: !!root._activeVehicle && root._activeVehicle.apmFirmware && !root._dialogOpened
            checked: root._advanced
            onClicked: root._advanced = checked
        }

        OBKButton {
            objectName: "flashBootloaderButton"
            text: qsTr("Flash ChibiOS Bootloader")
            visible: root._advanced
            onClicked: root._activeVehicle.flashBootloader()
        }

        OBKProgressBar {
            id: progressBar
            objectName: "firmwareProgressBar"
            Layout.fillWidth: true
            visible: !root._advanced
            from: 0
            to: 1
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            TextArea {
                id: statusTextArea
                objectName: "firmwareStatusLog"
                readOnly: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                color: _palette.text
                background: Rectangle { color: _palette.windowShade }
            }
        }
    }

    Dialog {
        id: firmwareDialog
        objectName: "firmwareSetupDialog"
        title: qsTr("Firmware Setup")
        modal: true
        anchors.centerIn: parent
        standardButtons: Dialog.Ok | Dialog.Cancel
        background: Rectangle {
            color: _palette.window
            border.width: 1
            border.color: _palette.groupBorder
        }

        property bool _px4: root._defaultPX4

        onOpened: {
            root._advanced = false
            root._dialogOpened = true
            if (!root._apmSupported) {
                _px4 = true
                root._upgradeSettings.defaultFirmwareType.rawValue = 12
            }
        }
        onRejected: {
            root._highlight(qsTr("Upgrade cancelled"))
            controller.cancel()
        }
        onAccepted: {
            const buildType = advancedCheck.checked ? buildCombo.currentIndex : FirmwareUpgradeController.StableFirmware
            if (buildType === FirmwareUpgradeController.CustomFirmware) {
                fileDialog.openForLoad()
                return
            }
            if (_px4) {
                controller.flash(FirmwareUpgradeController.AutoPilotStackPX4, buildType, FirmwareUpgradeController.DefaultVehicleFirmware)
                return
            }
            if (controller.apmFirmwareNames.length === 0) {
                Orbisk.showMessageDialog(root, title, qsTr("Either firmware list is still downloading, or no firmware is available for current selection."))
            } else if (apmCombo.currentIndex < 0) {
                Orbisk.showMessageDialog(root, title, qsTr("You must choose a board type."))
            } else if (controller.apmFirmwareUrls[apmCombo.currentIndex] === "") {
                Orbisk.showMessageDialog(root, title, qsTr("No firmware was found for the current selection."))
            } else {
                controller.flashFirmwareUrl(controller.apmFirmwareUrls[apmCombo.currentIndex])
                return
            }
            open()
        }

        ColumnLayout {
            OBKLabel {
                text: root._apmSupported ? qsTr("Detected Pixhawk board. You can select from the following flight stacks:")
                                         : qsTr("Press Ok to upgrade your vehicle.")
            }
            OBKRadioButton {
                objectName: "px4StackRadio"
                text: qsTr("PX4 Pro ") + (!advancedCheck.checked || buildCombo.currentIndex === FirmwareUpgradeController.StableFirmware
                                          ? controller.px4StableVersion
                                          : buildCombo.currentIndex === FirmwareUpgradeController.BetaFirmware ? controller.px4BetaVersion : "")
                checked: firmwareDialog._px4
                font.bold: root._defaultPX4
                onClicked: { firmwareDialog._px4 = true; root._upgradeSettings.defaultFirmwareType.rawValue = 12 }
            }
            OBKRadioButton {
                objectName: "apmStackRadio"
                visible: root._apmSupported
                text: qsTr("ArduPilot")
                checked: !firmwareDialog._px4
                font.bold: !root._defaultPX4
                onClicked: { firmwareDialog._px4 = false; root._upgradeSettings.defaultFirmwareType.rawValue = 3 }
            }
            FactComboBox {
                visible: !firmwareDialog._px4
                fact: root._upgradeSettings.apmChibiOS
                indexModel: false
            }
            FactComboBox {
                visible: !firmwareDialog._px4
                fact: root._upgradeSettings.apmVehicleType
                indexModel: false
            }
            OBKComboBox {
                id: apmCombo
                Layout.fillWidth: true
                visible: !firmwareDialog._px4 && !controller.downloadingFirmwareList && controller.apmFirmwareNames.length > 0
                model: controller.apmFirmwareNames
                Connections {
                    target: controller
                    function onApmFirmwareNamesChanged() { apmCombo.currentIndex = controller.apmFirmwareNamesBestIndex }
                }
            }
            OBKLabel {
                visible: !firmwareDialog._px4 && controller.downloadingFirmwareList
                text: qsTr("Downloading list of available firmwares...")
            }
            OBKLabel {
                visible: !firmwareDialog._px4 && !controller.downloadingFirmwareList && controller.apmFirmwareNames.length === 0
                text: qsTr("No Firmware Available")
            }
            OBKCheckBox {
                id: advancedCheck
                text: qsTr("Advanced settings")
            }
            OBKLabel {
                visible: advancedCheck.checked
                text: qsTr("Select which version of the above flight stack you would like to install:")
            }
            OBKComboBox {
                id: buildCombo
                visible: advancedCheck.checked
                Layout.fillWidth: true
                model: [qsTr("Standard Version (stable)"), qsTr("Beta Testing (beta)"), qsTr("Developer Build (master)"), qsTr("Custom firmware file...")]
                onActivated: (index) => {
                    controller.selectedFirmwareBuildType = index
                    if (index === FirmwareUpgradeController.CustomFirmware) {
                        fileDialog.openForLoad()
                    }
                }
            }
            OBKLabel {
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 60
                wrapMode: Text.WordWrap
                visible: advancedCheck.checked && (buildCombo.currentIndex === 1 || buildCombo.currentIndex === 2)
                text: buildCombo.currentIndex === 1
                      ? qsTr("WARNING: BETA FIRMWARE. ") + qsTr("This firmware version is ONLY intended for beta testers. ")
                        + qsTr("Although it has received FLIGHT TESTING, it represents actively changed code. ") + qsTr("Do NOT use for normal operation.")
                      : qsTr("WARNING: CONTINUOUS BUILD FIRMWARE. ") + qsTr("This firmware has NOT BEEN FLIGHT TESTED. ")
                        + qsTr("It is only intended for DEVELOPERS. ") + qsTr("Run bench tests without props first. ")
                        + qsTr("Do NOT fly this without additional safety precautions. ") + qsTr("Follow the forums actively when using it.")
            }
        }
    }

    OBKFileDialog {
        id: fileDialog
        title: qsTr("Select Firmware File")
        folder: Orbisk.settingsManager.appSettings.logSavePath
        nameFilters: [qsTr("Firmware Files (*.px4 *.apj *.bin *.ihx)"), qsTr("All Files (*)")]
        onAcceptedForLoad: (file) => {
            controller.flashFirmwareUrl(file)
            close()
            firmwareDialog.close()
        }
    }
}
