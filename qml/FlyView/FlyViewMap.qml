import QtQuick
import QtPositioning

import Orbisk.FlightMap

// Stand-in for the fly view's map: the interface the view relies on, without the map content.
FlightMap {
    id: root

    objectName: "flyViewMap"
    mapName: "FlightDisplayView"
    allowGCSLocationCenter: true
    allowVehicleLocationCenter: true

    property var planMasterController: null
    property var pendingGotoCoordinate: QtPositioning.coordinate()
    property var pendingOrbitCenter: QtPositioning.coordinate()
    property real pendingOrbitRadius: 0
    property var pendingRoiCoordinate: QtPositioning.coordinate()

    signal mapClickedAt(var coordinate)

    function addLayer(component) {
    }

    onMapClicked: (position) => root.mapClickedAt(root.toCoordinate(position, false))
}
