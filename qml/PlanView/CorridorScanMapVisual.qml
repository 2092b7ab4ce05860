import QtQuick

import Orbisk
import Orbisk.Controls

// A corridor scan on the plan map: the transect drawing over the corridor's polygon, which follows
// the polyline and hides while the polyline is dragged, and the polyline, editable while selected.
TransectStyleMapVisuals {
    id: root

    polygonEditable: false
    polygonVisible: !!missionItem && !missionItem.corridorPolyline.vertexDrag

    TransectStyleShapeVisuals {
        map: root.map
        shape: root.missionItem ? root.missionItem.corridorPolyline : null
        polygon: false
        namePrefix: "corridorLine"
        editable: root._current && root.interactive
        shapeVisible: root._current
        lineColor: "#be781c"
        lineWidth: 3
        opacity: root.opacity
    }
}
