import QtQuick

import Orbisk
import Orbisk.Controls

// Picks the altitude frame of one item among those the vehicle and the
// options allow.
OBKComboBox {
    id: control

    required property int altitudeFrame
    required property var vehicle

    readonly property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : undefined
    readonly property bool _terrainSupported: !!(vehicle && vehicle.supports && vehicle.supports.terrainFrame)
    readonly property var _frames: {
        const frames = [Orbisk.AltitudeFrameRelative]
        if (!_options || _options.showMissionAbsoluteAltitude || altitudeFrame === Orbisk.AltitudeFrameAbsolute) {
            frames.push(Orbisk.AltitudeFrameAbsolute)
        }
        if (_terrainSupported) {
            frames.push(Orbisk.AltitudeFrameTerrain)
        }
        frames.push(Orbisk.AltitudeFrameCalcAboveTerrain)
        return frames
    }

    textRole: "text"
    model: _frames.map(frame => ({ text: Orbisk.altitudeFrameExtraUnits(frame), frame: frame }))
    currentIndex: _frames.indexOf(altitudeFrame)
    onActivated: (index) => { altitudeFrame = _frames[index] }
}
