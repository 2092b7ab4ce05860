import QtQuick

import Orbisk
import Orbisk.Controls

// A ValueSlider bound to a fact. The fact is written once the value rests for
// 500 ms, so a drag sends one update per pause rather than one per pixel. The
// pause runs on the animation clock, like the ruler itself.
ValueSlider {
    id: control

    required property var fact

    readonly property var _fact: fact ? fact : _emptyFact
    property bool _factComplete: false

    value: _fact.value
    from: _fact.min
    to: _fact.max
    unitsString: _fact.units
    decimalPlaces: _fact.decimalPlaces

    onValueChanged: {
        if (_factComplete && value !== Number(_fact.value)) {
            _writeDelay.restart()
        }
    }

    Component.onCompleted: {
        _factComplete = true
        if (_fact.minIsDefaultForType && Number(_fact.min) === from) {
            console.error("FactSlider: Fact is minIsDefaultForType", _fact.name)
        }
        if (_fact.maxIsDefaultForType && Number(_fact.max) === to) {
            console.error("FactSlider: Fact is maxIsDefaultForType", _fact.name)
        }
    }
    Component.onDestruction: {
        if (_writeDelay.running) {
            _writeDelay.stop()
            _fact.value = value
        }
    }

    QtObject {
        id: _emptyFact
        property var value: 0
        property var min: 0
        property var max: 100
        property string units: ""
        property int decimalPlaces: 0
        property string name: ""
        property bool minIsDefaultForType: false
        property bool maxIsDefaultForType: false
    }

    // The pause is a run of the private _writeWait, not a PauseAnimation, which
    // would leave the animation clock for a plain timer.
    property real _writeWait: 0
    NumberAnimation {
        id: _writeDelay
        target: control
        property: "_writeWait"
        from: 0
        to: 1
        duration: 500
        onFinished: control._fact.value = control.value
    }

    Connections {
        target: control._fact
        function onValueChanged() {
            control.setValue(Number(control._fact.value))
        }
    }
}
