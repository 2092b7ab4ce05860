pragma Singleton
import QtQuick

// The plan's editing layers, in the order the page shows them: exactly one is edited at a time.
QtObject {
    readonly property int mission: 1
    readonly property int geofence: 2
    readonly property int rallyPoints: 3

    readonly property var layers: [
        { layer: mission, nodeType: "missionGroup", icon: "/res/waypoint.svg", name: qsTr("Mission") },
        { layer: geofence, nodeType: "fenceGroup", icon: "/res/GeoFence.svg", name: qsTr("GeoFence") },
        { layer: rallyPoints, nodeType: "rallyGroup", icon: "/res/RallyPoint.svg", name: qsTr("Rally Points") }
    ]

    function layerForNodeType(nodeType) {
        for (let i = 0; i < layers.length; i++) {
            if (layers[i].nodeType === nodeType) {
                return layers[i].layer
            }
        }
        return 0
    }

    function entry(layer) {
        for (let i = 0; i < layers.length; i++) {
            if (layers[i].layer === layer) {
                return layers[i]
            }
        }
        return layers[0]
    }
}
