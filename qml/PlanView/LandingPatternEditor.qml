import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// What the fixed-wing and VTOL landing editors share: placing the landing point (a map click or
// the vehicle's position), the wizard's hint and "Done", then the final approach, the landing
// point, the altitude reference, the camera stops and the notes. `landingPointFields` holds the
// pattern's own fields of the landing point (it gets `missionItem`).
ColumnLayout {
    id: root

    property var missionItem: null
    property var planView: null
    property string wizardText
    property bool showApproachSpeed: false
    property Component landingPointFields: null
    property var notes: []

    readonly property var _activeVehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property bool _placing: !!missionItem && (!missionItem.landingCoordSet || missionItem.wizardMode)
    readonly property bool _pointSet: !!missionItem && missionItem.landingCoordSet
    readonly property bool _loiter: !!missionItem && missionItem.useLoiterToAlt.rawValue
    readonly property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : undefined

    function _setToVehicleLocation() {
        const vehicle = root._activeVehicle
        root.missionItem.landingCoordinate = vehicle.coordinate
        root.missionItem.landingHeading.rawValue = vehicle.heading.rawValue
        root.missionItem.setLandingHeadingToTakeoffHeading()
    }

    spacing: ScreenTools.defaultFontPixelHeight / 4

    // Placing.
    ColumnLayout {
        objectName: "landingWizard"
        Layout.fillWidth: true
        visible: root._placing

        OBKLabel {
            objectName: "landingWizardText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root._pointSet ? root.wizardText : qsTr("Click in map to set landing point.")
        }
        OBKLabel {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("- or -")
            visible: !root._pointSet && !!root._activeVehicle
        }
        OBKButton {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Set to vehicle location")
            visible: !root._pointSet && !!root._activeVehicle
            enabled: visible && root._activeVehicle.coordinate.isValid
            onClicked: root._setToVehicleLocation()
        }
        FactCheckBox {
            text: qsTr("Loiter clockwise")
            visible: root._pointSet && root._loiter
            fact: root.missionItem ? root.missionItem.loiterClockwise : null
        }
        OBKButton {
            objectName: "landingWizardDone"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Done")
            visible: root._pointSet
            onClicked: root.missionItem.wizardMode = false
        }
    }

    // Placed.
    SectionHeader { id: _approachHeader; Layout.fillWidth: true; text: qsTr("Final approach"); visible: !root._placing }
    GridLayout {
        objectName: "landingFinalApproach"
        Layout.fillWidth: true
        columns: 2
        visible: !root._placing && _approachHeader.checked

        FactCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Use loiter to altitude")
            fact: root.missionItem ? root.missionItem.useLoiterToAlt : null
        }
        OBKLabel { text: qsTr("Altitude") }
        FactTextField { Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.finalApproachAltitude : null }
        FactCheckBox {
            id: _speed
            text: qsTr("Flight Speed")
            visible: root.showApproachSpeed
            fact: root.missionItem ? root.missionItem.useDoChangeSpeed : null
        }
        FactTextField {
            Layout.fillWidth: true
            visible: root.showApproachSpeed
            enabled: _speed.checked
            fact: root.missionItem ? root.missionItem.finalApproachSpeed : null
        }
        OBKLabel { text: qsTr("Radius"); visible: root._loiter }
        FactTextField {
            Layout.fillWidth: true
            visible: root._loiter
            fact: root.missionItem ? root.missionItem.loiterRadius : null
        }
        FactCheckBox {
            Layout.columnSpan: 2
            text: qsTr("Loiter clockwise")
            visible: root._loiter
            fact: root.missionItem ? root.missionItem.loiterClockwise : null
        }
        OBKButton {
            Layout.columnSpan: 2
            text: qsTr("Set to vehicle heading")
            enabled: !!root._activeVehicle
            onClicked: root.missionItem.landingHeading.rawValue = root._activeVehicle.heading.rawValue
        }
    }

    SectionHeader { id: _pointHeader; Layout.fillWidth: true; text: qsTr("Landing point"); visible: !root._placing }
    ColumnLayout {
        objectName: "landingPoint"
        Layout.fillWidth: true
        visible: !root._placing && _pointHeader.checked
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            OBKLabel { text: qsTr("Heading") }
            FactTextField { objectName: "landingHeading"; Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.landingHeading : null }
            OBKLabel { text: qsTr("Altitude") }
            FactTextField { Layout.fillWidth: true; fact: root.missionItem ? root.missionItem.landingAltitude : null }
        }
        Loader {
            Layout.fillWidth: true
            sourceComponent: root.landingPointFields
            onLoaded: item.missionItem = Qt.binding(() => root.missionItem)
        }
        OBKButton {
            text: qsTr("Set to vehicle location")
            enabled: !!root._activeVehicle && root._activeVehicle.coordinate.isValid
            onClicked: root._setToVehicleLocation()
        }
    }

    OBKCheckBox {
        objectName: "landingAltitudesRelative"
        text: qsTr("Altitudes relative to launch")
        visible: !root._placing && (!root._options || root._options.showMissionAbsoluteAltitude
                                    || (!!root.missionItem && !root.missionItem.altitudesAreRelative))
        checked: !!root.missionItem && root.missionItem.altitudesAreRelative
        onClicked: root.missionItem.altitudesAreRelative = checked
    }

    SectionHeader { id: _cameraHeader; Layout.fillWidth: true; text: qsTr("Camera"); visible: !root._placing }
    ColumnLayout {
        Layout.fillWidth: true
        visible: !root._placing && _cameraHeader.checked
        FactCheckBox {
            text: root.missionItem ? root.missionItem.stopTakingPhotos.shortDescription : ""
            fact: root.missionItem ? root.missionItem.stopTakingPhotos : null
        }
        FactCheckBox {
            text: root.missionItem ? root.missionItem.stopTakingVideo.shortDescription : ""
            fact: root.missionItem ? root.missionItem.stopTakingVideo : null
        }
    }

    Repeater {
        model: root._placing ? [] : root.notes
        delegate: OBKLabel {
            required property string modelData
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pointSize: ScreenTools.smallFontPointSize
            text: modelData
        }
    }
}
