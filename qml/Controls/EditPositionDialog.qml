import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// Moves a position, typed in one of the coordinate systems or taken from the
// active vehicle.
OBKPopupDialog {
    id: root

    property alias coordinate: _controller.coordinate
    property var altitudeFact: null
    property int altitudeFrame: Orbisk.AltitudeFrameNone

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property real _fieldWidth: ScreenTools.defaultFontPixelWidth * 20
    readonly property int _geographic: 0
    readonly property int _utm: 1
    readonly property int _mgrs: 2
    readonly property int _vehiclePosition: 3
    readonly property int _system: _systemRow.currentIndex
    // The vehicle's altitude in the dialog's frame, with its label.
    readonly property var _vehicleAltitude: {
        if (!_vehicle) {
            return null
        }
        switch (altitudeFrame) {
        case Orbisk.AltitudeFrameAbsolute:
            return { label: qsTr("Alt (AMSL)"), fact: _vehicle.altitudeAMSL }
        case Orbisk.AltitudeFrameRelative:
            return { label: qsTr("Alt (Rel)"), fact: _vehicle.altitudeRelative }
        case Orbisk.AltitudeFrameTerrain:
        case Orbisk.AltitudeFrameCalcAboveTerrain:
            return { label: qsTr("Alt (AGL)"), fact: _vehicle.altitudeAboveTerr }
        default:
            return null
        }
    }

    title: qsTr("Edit Position")
    buttons: Dialog.Close

    function _move() {
        switch (_system) {
        case _geographic:
            _controller.setFromGeo()
            break
        case _utm:
            _controller.setFromUTM()
            break
        case _mgrs:
            _controller.setFromMGRS()
            break
        case _vehiclePosition:
            if (_fromVehicle.checked) {
                _controller.setFromVehicle()
            }
            if (altitudeFact && _altitudeFromVehicle.checked && _vehicleAltitude) {
                const altitude = Number(_vehicleAltitude.fact.rawValue)
                if (isFinite(altitude)) {
                    altitudeFact.rawValue = altitude
                }
            }
            break
        }
        close()
    }

    TransformPositionController {
        id: _controller
        Component.onCompleted: initValues()
    }

    ColumnLayout {
        spacing: ScreenTools.defaultDialogControlSpacing

        LabelledComboBox {
            id: _systemRow
            label: qsTr("Coordinate System")
            model: root._vehicle ? [qsTr("Geographic"), qsTr("Universal Transverse Mercator"),
                                    qsTr("Military Grid Reference"), qsTr("Vehicle Position")]
                                 : [qsTr("Geographic"), qsTr("Universal Transverse Mercator"),
                                    qsTr("Military Grid Reference")]
        }

        GridLayout {
            columns: 2
            columnSpacing: ScreenTools.defaultFontPixelWidth

            OBKLabel { text: qsTr("Latitude"); visible: root._system === root._geographic }
            FactTextField { objectName: "latitudeField"; fact: _controller.latitude; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._geographic }
            OBKLabel { text: qsTr("Longitude"); visible: root._system === root._geographic }
            FactTextField { objectName: "longitudeField"; fact: _controller.longitude; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._geographic }

            OBKLabel { text: qsTr("Zone"); visible: root._system === root._utm }
            FactTextField { fact: _controller.zone; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._utm }
            OBKLabel { text: qsTr("Hemisphere"); visible: root._system === root._utm }
            FactComboBox { fact: _controller.hemisphere; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._utm }
            OBKLabel { text: qsTr("Easting"); visible: root._system === root._utm }
            FactTextField { fact: _controller.easting; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._utm }
            OBKLabel { text: qsTr("Northing"); visible: root._system === root._utm }
            FactTextField { fact: _controller.northing; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._utm }

            OBKLabel { text: qsTr("MGRS"); visible: root._system === root._mgrs }
            FactTextField { objectName: "mgrsField"; fact: _controller.mgrs; Layout.preferredWidth: root._fieldWidth; visible: root._system === root._mgrs }

            OBKLabel { text: qsTr("Latitude"); visible: root._system === root._vehiclePosition }
            OBKLabel { text: root._vehicle ? root._vehicle.coordinate.latitude.toFixed(7) : ""; visible: root._system === root._vehiclePosition }
            OBKLabel { text: qsTr("Longitude"); visible: root._system === root._vehiclePosition }
            OBKLabel { text: root._vehicle ? root._vehicle.coordinate.longitude.toFixed(7) : ""; visible: root._system === root._vehiclePosition }
            OBKLabel {
                text: root._vehicleAltitude ? root._vehicleAltitude.label : ""
                visible: root._system === root._vehiclePosition && !!root.altitudeFact && !!root._vehicleAltitude
            }
            OBKLabel {
                text: root._vehicleAltitude ? root._vehicleAltitude.fact.valueString + " " + root._vehicleAltitude.fact.units : ""
                visible: root._system === root._vehiclePosition && !!root.altitudeFact && !!root._vehicleAltitude
            }
        }

        OBKCheckBox {
            id: _fromVehicle
            text: qsTr("Set position from vehicle")
            checked: true
            visible: root._system === root._vehiclePosition
        }
        OBKCheckBox {
            id: _altitudeFromVehicle
            text: qsTr("Set altitude from vehicle")
            checked: false
            visible: root._system === root._vehiclePosition && !!root.altitudeFact
        }

        RowLayout {
            OBKLabel { Layout.fillWidth: true; text: qsTr("Set position") }
            OBKButton {
                objectName: "moveButton"
                text: qsTr("Move")
                onClicked: root._move()
            }
        }
    }
}
