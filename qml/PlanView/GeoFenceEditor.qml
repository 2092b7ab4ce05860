import QtQuick
import QtQuick.Layouts
import QtPositioning

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The fence in the plan tree: add polygons and circles over the visible map, switch them between
// inclusion and exclusion, delete them, and the breach return point.
ColumnLayout {
    id: root

    property var planView: null
    property var editorObject: null

    readonly property var _controller: planView ? planView.geoFenceController : null

    width: parent ? parent.width : 0
    spacing: ScreenTools.defaultFontPixelHeight / 4

    // The corners of the area a new shape is laid in (the fence takes the middle three quarters
    // of it): the plan's items and home with a margin, or without them the part of the map nothing
    // covers. Over the whole map the shape's right corners lay under the plan panel, and a plan
    // reaching past the middle of the view stood partly outside its fence. A plan larger than the
    // uncovered view brings the map to it.
    function _visibleCorners() {
        const map = planView.editorMap
        const mission = planView.missionController
        const free = planView.uncoveredMapArea()
        const viewTopLeft = map.toCoordinate(Qt.point(free.x, free.y), false)
        const viewBottomRight = map.toCoordinate(Qt.point(free.x + free.width, free.y + free.height), false)
        let north = -90, south = 90, east = -180, west = 180, found = false
        const take = (c) => {
            if (c && c.isValid) {
                north = Math.max(north, c.latitude)
                south = Math.min(south, c.latitude)
                east = Math.max(east, c.longitude)
                west = Math.min(west, c.longitude)
                found = true
            }
        }
        const items = mission.visualItems
        for (let i = 1; i < items.count; i++) {
            const item = items.get(i)
            if (item.specifiesCoordinate) {
                take(item.coordinate)
            }
        }
        if (!found) {
            return [viewTopLeft, viewBottomRight]
        }
        take(mission.plannedHomePosition)
        // Three quarters of the area hold the plan with a tenth of its size to spare on each side.
        const grow = 1.2 / 0.75
        const midLat = (north + south) / 2
        const midLon = (east + west) / 2
        const halfLat = Math.max((north - south) / 2 * grow, 0.0005)
        const halfLon = Math.max((east - west) / 2 * grow, 0.0005)
        north = midLat + halfLat
        south = midLat - halfLat
        east = midLon + halfLon
        west = midLon - halfLon
        const inView = viewTopLeft.isValid && viewBottomRight.isValid
                       && north <= viewTopLeft.latitude && south >= viewBottomRight.latitude
                       && west >= viewTopLeft.longitude && east <= viewBottomRight.longitude
        if (!inView) {
            planView.fitMapTo(north, south, east, west)
        }
        return [QtPositioning.coordinate(north, west), QtPositioning.coordinate(south, east)]
    }

    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("GeoFencing allows you to set a virtual fence around the area you want to fly in.")
    }
    RowLayout {
        OBKButton {
            objectName: "fenceAddPolygon"
            text: qsTr("Polygon Fence")
            onClicked: {
                const corners = root._visibleCorners()
                root._controller.addInclusionPolygon(corners[0], corners[1])
            }
        }
        OBKButton {
            objectName: "fenceAddCircle"
            text: qsTr("Circular Fence")
            onClicked: {
                const corners = root._visibleCorners()
                root._controller.addInclusionCircle(corners[0], corners[1])
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Polygon Fences") }
    Repeater {
        model: root._controller ? root._controller.polygons : null
        delegate: RowLayout {
            required property var object
            required property int index
            OBKCheckBox {
                objectName: "fencePolygonInclusion"
                text: qsTr("Inclusion")
                checked: object.inclusion
                onClicked: object.inclusion = checked
            }
            OBKButton {
                objectName: "fencePolygonDelete"
                text: qsTr("Delete")
                onClicked: root._controller.deletePolygon(index)
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Circular Fences") }
    Repeater {
        model: root._controller ? root._controller.circles : null
        delegate: RowLayout {
            required property var object
            required property int index
            OBKCheckBox {
                objectName: "fenceCircleInclusion"
                text: qsTr("Inclusion")
                checked: object.inclusion
                onClicked: object.inclusion = checked
            }
            FactTextField {
                objectName: "fenceCircleRadius"
                fact: object.circle !== undefined ? object.circle.radius : object.radius
                Layout.fillWidth: true
            }
            OBKButton {
                objectName: "fenceCircleDelete"
                text: qsTr("Delete")
                onClicked: root._controller.deleteCircle(index)
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Breach Return Point") }
    RowLayout {
        OBKButton {
            objectName: "fenceBreachAdd"
            text: root._controller && root._controller.breachReturnPoint.isValid ? qsTr("Remove") : qsTr("Add Breach Return Point")
            onClicked: {
                if (root._controller.breachReturnPoint.isValid) {
                    root._controller.breachReturnPoint = QtPositioning.coordinate()
                } else {
                    root._controller.breachReturnPoint = root.planView.editorMap.center
                }
            }
        }
    }
    RowLayout {
        visible: !!root._controller && root._controller.breachReturnPoint.isValid
        OBKLabel { text: qsTr("Altitude") }
        FactTextField {
            objectName: "fenceBreachAltitude"
            fact: root._controller ? root._controller.breachReturnAltitude : null
            Layout.fillWidth: true
        }
    }
}
