import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Settings of a serial link: the port from the ports present now, and the line settings.
GridLayout {
    id: root
    columns: 2
    columnSpacing: ScreenTools.defaultFontPixelWidth
    rowSpacing: ScreenTools.defaultFontPixelHeight / 2

    // The SerialConfiguration being edited.
    required property var linkConfig
    readonly property var _linkManager: Orbisk.linkManager
    // Read once: the manager announces no change of its lists.
    readonly property var _portLocations: _linkManager.serialPorts
    readonly property var _portNames: _linkManager.serialPortStrings
    readonly property var _baudRates: _linkManager.serialBaudRates
    // Values of QSerialPort's enums, beside their captions.
    readonly property var _flowValues: [0, 1, 2]
    readonly property var _parityValues: [0, 2, 3, 4, 5]
    readonly property var _dataBitValues: [5, 6, 7, 8]
    readonly property var _stopBitValues: [1, 3, 2]
    property string portError: ""

    function apply() {
        const index = _port.currentIndex
        if (index < 0 || index >= _portLocations.length) {
            portError = qsTr("Choose a serial port")
            return false
        }
        portError = ""
        linkConfig.portName = _portLocations[index]
        linkConfig.baud = parseInt(_baudRates[_baud.currentIndex], 10)
        linkConfig.flowControl = _flowValues[_flow.currentIndex]
        linkConfig.parity = _parityValues[_parity.currentIndex]
        linkConfig.dataBits = _dataBitValues[_dataBits.currentIndex]
        linkConfig.stopBits = _stopBitValues[_stopBits.currentIndex]
        return true
    }

    OBKLabel { text: qsTr("Serial Port") }
    RowLayout {
        OBKComboBox {
            id: _port
            objectName: "serialPortCombo"
            Layout.fillWidth: true
            model: root._portNames.length > 0 ? root._portNames : [qsTr("None Available")]
            enabled: root._portNames.length > 0
            currentIndex: Math.max(0, root._portLocations.indexOf(root.linkConfig.portName))
            onActivated: root.portError = ""
        }
        OBKLabel {
            objectName: "serialPortComboError"
            visible: root.portError !== ""
            text: root.portError
            color: "red"
        }
    }

    OBKLabel { text: qsTr("Baud Rate") }
    OBKComboBox {
        id: _baud
        objectName: "serialBaudCombo"
        model: root._baudRates
        currentIndex: Math.max(0, root._baudRates.indexOf(String(root.linkConfig.baud)))
    }

    OBKLabel { text: qsTr("Flow Control") }
    OBKComboBox {
        id: _flow
        objectName: "serialFlowCombo"
        model: [qsTr("None"), qsTr("RTS/CTS"), qsTr("XON/XOFF")]
        currentIndex: Math.max(0, root._flowValues.indexOf(root.linkConfig.flowControl))
    }

    OBKLabel { text: qsTr("Parity") }
    OBKComboBox {
        id: _parity
        objectName: "serialParityCombo"
        model: [qsTr("None"), qsTr("Even"), qsTr("Odd"), qsTr("Space"), qsTr("Mark")]
        currentIndex: Math.max(0, root._parityValues.indexOf(root.linkConfig.parity))
    }

    OBKLabel { text: qsTr("Data Bits") }
    OBKComboBox {
        id: _dataBits
        objectName: "serialDataBitsCombo"
        model: ["5", "6", "7", "8"]
        currentIndex: Math.max(0, root._dataBitValues.indexOf(root.linkConfig.dataBits))
    }

    OBKLabel { text: qsTr("Stop Bits") }
    OBKComboBox {
        id: _stopBits
        objectName: "serialStopBitsCombo"
        model: ["1", "1.5", "2"]
        currentIndex: Math.max(0, root._stopBitValues.indexOf(root.linkConfig.stopBits))
    }
}
