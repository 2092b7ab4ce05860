import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A VTOL landing's editor: the landing point lies a typed distance from the approach.
LandingPatternEditor {
    id: root

    wizardText: qsTr("Drag the loiter point to adjust landing direction for wind and obstacles as well as distance to land point.")
    notes: [qsTr("* Actual flight path will vary."), qsTr("* Avoid tailwind on approach to land."),
            qsTr("* Ensure landing distance is enough to complete transition.")]
    landingPointFields: GridLayout {
        id: _fields
        property var missionItem: null
        columns: 2
        OBKLabel { text: qsTr("Landing Dist") }
        FactTextField {
            objectName: "vtolLandingDistance"
            Layout.fillWidth: true
            fact: _fields.missionItem ? _fields.missionItem.landingDistance : null
        }
    }
}
