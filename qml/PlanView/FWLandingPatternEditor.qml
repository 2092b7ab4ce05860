import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A fixed-wing landing's editor: the landing point is set by its distance or its glide slope.
LandingPatternEditor {
    id: root

    wizardText: qsTr("Drag the loiter point to adjust landing direction for wind and obstacles.")
    showApproachSpeed: true
    notes: [qsTr("* Approximate glide slope altitudes."), qsTr("* Actual flight path will vary."),
            qsTr("* Avoid tailwind on landing.")]
    landingPointFields: GridLayout {
        id: _fields
        property var missionItem: null
        readonly property bool _byDistance: !!missionItem && missionItem.valueSetIsDistance.rawValue
        columns: 2
        OBKRadioButton {
            objectName: "fwLandingByDistance"
            text: qsTr("Distance")
            checked: _fields._byDistance
            onClicked: _fields.missionItem.valueSetIsDistance.rawValue = true
        }
        FactTextField {
            objectName: "fwLandingDistance"
            Layout.fillWidth: true
            enabled: _fields._byDistance
            fact: _fields.missionItem ? _fields.missionItem.landingDistance : null
        }
        OBKRadioButton {
            objectName: "fwLandingByGlideSlope"
            text: qsTr("Glide Slope")
            checked: !_fields._byDistance
            onClicked: _fields.missionItem.valueSetIsDistance.rawValue = false
        }
        FactTextField {
            objectName: "fwLandingGlideSlope"
            Layout.fillWidth: true
            enabled: !_fields._byDistance
            fact: _fields.missionItem ? _fields.missionItem.glideSlope : null
        }
    }
}
