import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The pattern's imaging numbers on its first tab: with the manual camera the operator types the
// altitude, trigger distance and spacing; with a camera the altitude or the ground resolution is
// typed and the other two are derived from it.
GridLayout {
    id: root

    property var cameraCalc: null
    property string distanceLabel: qsTr("Altitude")
    property bool frontalDistanceLabel: true
    property bool sideDistanceLabel: true

    readonly property bool _manual: !!cameraCalc && cameraCalc.isManualCamera

    columns: 2
    columnSpacing: ScreenTools.defaultFontPixelWidth
    rowSpacing: ScreenTools.defaultFontPixelHeight / 4

    OBKRadioButton {
        id: _byDistance
        objectName: "cameraCalcByDistance"
        text: root.distanceLabel
        visible: !root._manual
        checked: !!root.cameraCalc && root.cameraCalc.valueSetIsDistance.rawValue
        onClicked: root.cameraCalc.valueSetIsDistance.rawValue = true
    }
    OBKLabel {
        text: root.distanceLabel
        visible: root._manual
    }
    FactTextField {
        objectName: "cameraCalcDistance"
        Layout.fillWidth: true
        fact: root.cameraCalc ? root.cameraCalc.distanceToSurface : null
        enabled: root._manual || _byDistance.checked
    }

    OBKRadioButton {
        objectName: "cameraCalcByDensity"
        text: qsTr("Ground Res")
        visible: !root._manual
        checked: !!root.cameraCalc && !root.cameraCalc.valueSetIsDistance.rawValue
        onClicked: root.cameraCalc.valueSetIsDistance.rawValue = false
    }
    FactTextField {
        objectName: "cameraCalcDensity"
        Layout.fillWidth: true
        visible: !root._manual
        fact: root.cameraCalc ? root.cameraCalc.imageDensity : null
        enabled: !_byDistance.checked
    }

    OBKLabel {
        text: qsTr("Trigger Dist")
        visible: root.frontalDistanceLabel
    }
    FactTextField {
        objectName: "cameraCalcTriggerDistance"
        Layout.fillWidth: true
        visible: root.frontalDistanceLabel
        fact: root.cameraCalc ? root.cameraCalc.adjustedFootprintFrontal : null
        enabled: root._manual
    }

    OBKLabel {
        text: qsTr("Spacing")
        visible: root.sideDistanceLabel
    }
    FactTextField {
        objectName: "cameraCalcSpacing"
        Layout.fillWidth: true
        visible: root.sideDistanceLabel
        fact: root.cameraCalc ? root.cameraCalc.adjustedFootprintSide : null
        enabled: root._manual
    }
}
