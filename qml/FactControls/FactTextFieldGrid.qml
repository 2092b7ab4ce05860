import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One labelled text field per fact, top to bottom.
GridLayout {
    id: control

    property var factList: []
    property var factLabels
    property bool useNameForLabels: true

    columns: 2
    flow: GridLayout.TopToBottom
    rows: factList ? factList.length : 0

    Repeater {
        model: control.factList

        OBKLabel {
            text: control.factLabels !== undefined ? control.factLabels[index]
                                                   : (control.useNameForLabels ? modelData.name : modelData.shortDescription)
        }
    }

    Repeater {
        model: control.factList

        FactTextField {
            Layout.fillWidth: true
            fact: modelData
        }
    }
}
