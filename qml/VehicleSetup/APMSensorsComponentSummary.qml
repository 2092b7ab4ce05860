import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The sensors page's tile: each compass's state and priority, the accelerometers and barometers.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }
    APMSensorParams { id: _params; controller: _controller }
    APMSensorIdDecoder { id: _decoder }

    readonly property var _prioNames: [qsTr("Primary"), qsTr("Secondary"), qsTr("Tertiary"), qsTr("Unused")]
    readonly property bool _accelReady: {
        for (const name of ["INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"]) {
            const f = _params.fact(name)
            if (f && f.rawValue !== 0) {
                return true
            }
        }
        return false
    }

    OBKLabel { text: qsTr("Compasses:") }
    Repeater {
        model: _params.compasses

        VehicleSummaryRow {
            required property var modelData
            readonly property int _priority: _params.priority(modelData)
            objectName: "sensorsSummary_compass" + (modelData.index + 1)
            labelText: qsTr("Compass %1").arg(modelData.index + 1)
            valueText: {
                if (!_params.available(modelData)) {
                    return qsTr("Not installed")
                }
                if (!_params.calibrated(modelData)) {
                    return qsTr("Setup required")
                }
                let text = _prioNames[_priority]
                if (modelData.externalFact) {
                    text += modelData.externalFact.rawValue !== 0 ? qsTr(", External") : qsTr(", Internal")
                }
                const prio = _priority < 3 ? _params.compassPrioFacts[_priority] : null
                return text + (prio ? " " + _decoder.decode("COMPASS_PRIO", prio.rawValue) : "")
            }
        }
    }

    VehicleSummaryRow {
        objectName: "sensorsSummary_accel"
        labelText: qsTr("Accelerometer(s):")
        // The state, then the sensors as the barometers are listed (they ran on after "Setup required").
        valueText: (_accelReady ? qsTr("Ready") : qsTr("Setup required")) + (_imus.length > 0 ? ": " + _imus.join(", ") : "")
    }
    readonly property var _imus: _params.imuIdFacts.filter(f => f.rawValue).map(f => _decoder.decode("INS", f.rawValue))
    readonly property var _baros: _params.baroIdFacts.map(f => _decoder.decode("BARO", f.rawValue)).filter(t => t !== "")

    // Every id 0: no barometer found, which an empty value did not say.
    VehicleSummaryRow {
        objectName: "sensorsSummary_baro"
        labelText: qsTr("Barometer(s):")
        valueText: _params.baroIdFacts.length === 0 ? qsTr("Not Supported(Over APM 4.1)")
                                                   : (_baros.length > 0 ? _baros.join(", ") : qsTr("Not installed"))
    }
}
