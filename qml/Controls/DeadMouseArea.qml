import QtQuick

// Put under panels so that presses, releases and the wheel do not reach the map.
MouseArea {
    preventStealing: true
    onPressed: (mouse) => { mouse.accepted = true }
    onReleased: (mouse) => { mouse.accepted = true }
    onWheel: (wheel) => { wheel.accepted = true }
}
