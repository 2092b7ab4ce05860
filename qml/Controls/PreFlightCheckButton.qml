import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// One check of a pre-flight checklist: a manual confirmation, a telemetry
// condition, or both. It passes when both parts pass.
OBKButton {
    id: control

    property string name
    property string manualText
    property string telemetryTextFailure
    property bool telemetryFailure: false
    property bool allowTelemetryFailureOverride: false

    readonly property bool passed: _manualState === _statePassed && _telemetryState === _statePassed
    readonly property bool failed: _manualState === _stateFailed || _telemetryState === _stateFailed

    readonly property int _statePassed: 0
    readonly property int _statePending: 1
    readonly property int _stateFailed: 2
    property int _manualState: _initialManualState()
    property int _telemetryState: _statePassed

    readonly property color _flagColor: passed ? "#86cc6a" : (_telemetryState === _stateFailed ? "#c31818" : "#f7a81f")
    readonly property string _statusText: _telemetryState !== _statePassed ? telemetryTextFailure
                                          : (_manualState === _statePending ? manualText : qsTr("Passed"))

    width: ScreenTools.defaultFontPixelWidth * 40
    leftPadding: ScreenTools.defaultFontPixelWidth * 5
    text: "<b>" + name + "</b>: " + _statusText

    function reset() {
        _manualState = _initialManualState()
        _updateTelemetryState()
    }

    function _initialManualState() {
        return manualText === "" ? _statePassed : _statePending
    }

    function _updateTelemetryState() {
        if (!telemetryFailure) {
            _telemetryState = _statePassed
        } else {
            _telemetryState = allowTelemetryFailureOverride ? _statePending : _stateFailed
        }
    }

    function _tellGroup() {
        if (parent && typeof parent._updateState === "function") {
            parent._updateState()
        }
    }

    Component.onCompleted: _updateTelemetryState()
    onTelemetryFailureChanged: _updateTelemetryState()
    onAllowTelemetryFailureOverrideChanged: _updateTelemetryState()
    onPassedChanged: _tellGroup()
    onFailedChanged: _tellGroup()
    onParentChanged: _tellGroup()

    onClicked: {
        if (_telemetryState === _stateFailed) {
            return
        }
        if (_telemetryState === _statePending) {
            _telemetryState = _statePassed
            return
        }
        if (manualText !== "") {
            _manualState = _manualState === _statePassed ? _statePending : _statePassed
        }
    }

    Rectangle {
        objectName: "stateFlag"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: ScreenTools.defaultFontPixelWidth * 4
        radius: control.backRadius
        color: control._flagColor
    }
}
