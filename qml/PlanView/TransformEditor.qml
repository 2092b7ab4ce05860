import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Moves, offsets or turns the whole mission.
ColumnLayout {
    id: root
    objectName: "transformEditor"

    property var planView: null
    property var editorObject: null

    readonly property var _missionController: planView ? planView.missionController : null
    readonly property bool _homeSet: !!_missionController && _missionController.homePositionSet
    property int _coordinateSystem: 0

    width: parent ? parent.width : 0
    spacing: ScreenTools.defaultFontPixelHeight / 4

    // The position fields start at the plan's home, and follow it when it moves, so that
    // repositioning starts from where the plan is rather than from 0, 0.
    function _showPlanPosition() {
        const home = _missionController ? _missionController.plannedHomePosition : null
        if (home && home.isValid) {
            _controller.coordinate = home
            _controller.initValues()
        }
    }

    // The tree hands the editor its plan view after creating it.
    on_MissionControllerChanged: _showPlanPosition()
    Connections {
        target: root._missionController
        function onPlannedHomePositionChanged() { root._showPlanPosition() }
    }

    TransformPositionController {
        id: _controller
        Component.onCompleted: root._showPlanPosition()
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Reposition Mission") }
    OBKLabel {
        visible: !root._homeSet
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Home position must be set to reposition the mission.")
    }
    ColumnLayout {
        Layout.fillWidth: true
        enabled: root._homeSet
        OBKComboBox {
            objectName: "transformCoordinateSystem"
            Layout.fillWidth: true
            model: [qsTr("Geographic"), qsTr("Universal Transverse Mercator"), qsTr("Military Grid Reference")]
            onActivated: (index) => root._coordinateSystem = index
        }
        // Each label above its field: beside "Latitude of item position" the field with its seven
        // decimals and unit ran past the panel's edge.
        GridLayout {
            columns: 1
            Layout.fillWidth: true
            visible: root._coordinateSystem === 0
            OBKLabel { text: _controller.latitude.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.latitude; Layout.fillWidth: true }
            OBKLabel { text: _controller.longitude.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.longitude; Layout.fillWidth: true }
        }
        GridLayout {
            columns: 1
            Layout.fillWidth: true
            visible: root._coordinateSystem === 1
            OBKLabel { text: _controller.zone.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.zone; Layout.fillWidth: true }
            OBKLabel { text: _controller.hemisphere.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactComboBox { fact: _controller.hemisphere; indexModel: false; Layout.fillWidth: true }
            OBKLabel { text: _controller.easting.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.easting; Layout.fillWidth: true }
            OBKLabel { text: _controller.northing.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.northing; Layout.fillWidth: true }
        }
        GridLayout {
            columns: 1
            Layout.fillWidth: true
            visible: root._coordinateSystem === 2
            OBKLabel { text: _controller.mgrs.shortDescription; Layout.fillWidth: true; wrapMode: Text.WordWrap }
            FactTextField { fact: _controller.mgrs; Layout.fillWidth: true }
        }
        OBKButton {
            text: qsTr("Move to Vehicle Position")
            onClicked: _controller.setFromVehicle()
        }
        OBKCheckBox { id: _moveTakeoff; text: qsTr("Also move takeoff items"); checked: true }
        OBKCheckBox { id: _moveLanding; text: qsTr("Also move landing items"); checked: true }
        OBKButton {
            objectName: "transformReposition"
            text: qsTr("Reposition Mission")
            onClicked: {
                switch (root._coordinateSystem) {
                case 1: _controller.setFromUTM(); break
                case 2: _controller.setFromMGRS(); break
                default: _controller.setFromGeo(); break
                }
                root._missionController.repositionMission(_controller.coordinate, _moveTakeoff.checked, _moveLanding.checked)
            }
        }
    }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Offset Mission") }
    GridLayout {
        columns: 2
        Layout.fillWidth: true
        OBKLabel { text: qsTr("East") }
        FactTextField { fact: _controller.offsetEast; Layout.fillWidth: true }
        OBKLabel { text: qsTr("North") }
        FactTextField { fact: _controller.offsetNorth; Layout.fillWidth: true }
        OBKLabel { text: qsTr("Up") }
        FactTextField { fact: _controller.offsetUp; Layout.fillWidth: true }
    }
    OBKCheckBox { id: _offsetTakeoff; text: qsTr("Also move takeoff items") }
    OBKCheckBox { id: _offsetLanding; text: qsTr("Also move landing items") }
    OBKButton {
        objectName: "transformOffset"
        text: qsTr("Apply Offset")
        onClicked: root._missionController.offsetMission(_controller.offsetEast.rawValue, _controller.offsetNorth.rawValue,
                                                         _controller.offsetUp.rawValue, _offsetTakeoff.checked,
                                                         _offsetLanding.checked)
    }
    OBKLabel { text: qsTr("Note: Home altitude is not modified."); Layout.fillWidth: true; wrapMode: Text.WordWrap }

    SectionHeader { Layout.fillWidth: true; text: qsTr("Rotate Mission") }
    OBKLabel {
        visible: !root._homeSet
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Home position must be set to rotate the mission.")
    }
    RowLayout {
        Layout.fillWidth: true
        enabled: root._homeSet
        OBKLabel { text: qsTr("Clockwise") }
        FactTextField { fact: _controller.rotateDegreesCW; Layout.fillWidth: true }
    }
    OBKCheckBox { id: _rotateTakeoff; enabled: root._homeSet; text: qsTr("Also move takeoff items") }
    OBKCheckBox { id: _rotateLanding; enabled: root._homeSet; text: qsTr("Also move landing items") }
    OBKButton {
        objectName: "transformRotate"
        enabled: root._homeSet
        text: qsTr("Apply Rotation")
        onClicked: root._missionController.rotateMission(_controller.rotateDegreesCW.rawValue, _rotateTakeoff.checked,
                                                         _rotateLanding.checked)
    }
    OBKLabel {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Note: Complex items are rotated by moving their reference coordinate: their geometry and orientation are not changed.")
    }
}
