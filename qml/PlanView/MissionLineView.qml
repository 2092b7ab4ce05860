import QtQuick
import QtPositioning
import QtQuick.Shapes

import Orbisk
import Orbisk.Map

// One leg of the flight path. Legs longer than 50 km are drawn in pieces along the geodesic.
MapPolyline {
    id: root

    property var segment: null
    property var map: null

    readonly property real _pieceLength: 50000
    readonly property bool _valid: !!segment && segment.coordinate1.isValid && segment.coordinate2.isValid
    readonly property int pieceCount: _valid ? Math.max(1, Math.ceil(segment.coordinate1.distanceTo(segment.coordinate2)
                                                                      / _pieceLength)) : 0

    OBKPalette { id: _palette }

    line.width: 3
    // The legs meet under the item markers, which hide their ends: with hundreds of legs, round
    // ends would make up most of the plan's vertices.
    capStyle: ShapePath.FlatCap
    joinStyle: ShapePath.MiterJoin
    line.color: segment && segment.terrainCollision ? "red" : _palette.mapMissionTrajectory
    path: {
        if (!_valid) {
            return []
        }
        const from = segment.coordinate1
        const to = segment.coordinate2
        const points = [from]
        if (pieceCount > 1) {
            const distance = from.distanceTo(to)
            const azimuth = from.azimuthTo(to)
            for (let i = 1; i < pieceCount; i++) {
                points.push(from.atDistanceAndAzimuth(i * distance / pieceCount, azimuth))
            }
        }
        points.push(to)
        return points
    }
}
