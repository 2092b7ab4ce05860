import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The flight-safety page's tile: arming checks, the geofence and its breach action, the return altitude.
ColumnLayout {
    spacing: 0

    FactPanelController { id: _controller }

    function _fact(name) {
        return _controller.parameterExists(-1, name) ? _controller.getParameterFact(-1, name, false) : null
    }

    readonly property bool _roverFirmware: _controller.parameterExists(-1, "MODE1")
    readonly property bool _multiRotor: !!_controller.vehicle && _controller.vehicle.multiRotor && !_roverFirmware
    readonly property bool _fixedWing: !!_controller.vehicle && _controller.vehicle.fixedWing && !_roverFirmware
    readonly property var _armingCheck: _fact("ARMING_CHECK")
    readonly property var _armingSkip: _fact("ARMING_SKIPCHK")
    readonly property var _fenceEnable: _fact("FENCE_ENABLE")
    readonly property var _fenceType: _fact("FENCE_TYPE")
    readonly property var _fenceAction: _fact("FENCE_ACTION")
    readonly property bool _fenceOn: !!_fenceEnable && _fenceEnable.rawValue !== 0 && !!_fenceType && _fenceType.rawValue !== 0
    readonly property var _rtlAlt: _fact(_multiRotor ? "RTL_ALT_M" : "RTL_ALTITUDE")

    VehicleSummaryRow {
        objectName: "flightSafetySummary_arming"
        labelText: qsTr("Arming Checks:")
        valueText: _armingCheck ? ((_armingCheck.rawValue & 1) ? qsTr("Enabled") : qsTr("Some disabled"))
                                : (_armingSkip && _armingSkip.rawValue !== 0 ? qsTr("Some disabled") : qsTr("Enabled"))
    }
    // The fence type is a bit set: every kind switched on is named, as the vehicle's metadata names it.
    VehicleSummaryRow {
        objectName: "flightSafetySummary_fence"
        visible: _multiRotor
        labelText: qsTr("GeoFence:")
        valueText: _fenceOn ? _fenceType.selectedBitmaskStrings.join(", ") : qsTr("Disabled")
    }
    VehicleSummaryRow {
        objectName: "flightSafetySummary_fenceAction"
        visible: _multiRotor && _fenceOn && !!_fenceAction
        labelText: qsTr("GeoFence:")
        valueText: _fenceAction ? _fenceAction.enumOrValueString : ""
    }
    VehicleSummaryRow {
        objectName: "flightSafetySummary_rtl"
        visible: !!_rtlAlt && (_multiRotor || _fixedWing)
        labelText: qsTr("RTL min alt:")
        valueText: {
            if (!_rtlAlt) {
                return ""
            }
            const current = _multiRotor ? _rtlAlt.rawValue === 0 : _rtlAlt.rawValue < 0
            // Both names are the ones in metres (older firmware's centimetre parameters come with
            // their own metadata); metadata older than the name has no unit for it, as for a
            // vehicle that has not told its version yet.
            const units = _rtlAlt.units !== "" ? _rtlAlt.units : "m"
            return current ? qsTr("current") : _rtlAlt.valueString + " " + units
        }
    }
}
