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

    function _visibleCorners() {
        return planView.newShapeCorners()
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
