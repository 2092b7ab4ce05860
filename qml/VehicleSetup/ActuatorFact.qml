import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// One parameter of the actuator page: a combo box, a label, a check box or a text field, as the
// fact asks for; a text when the vehicle lacks the parameter.
Loader {
    id: root

    property var fact: null

    sourceComponent: !fact ? _missing
                     : fact.enumStrings.length > 0 ? _combo
                     : fact.readOnly ? _readOnly
                     : fact.typeIsBool ? _check
                     : _field

    Component {
        id: _missing
        OBKLabel { text: qsTr("(Param not available)") }
    }
    Component {
        id: _combo
        FactComboBox {
            fact: root.fact
            indexModel: false
            sizeToContents: true
        }
    }
    Component {
        id: _readOnly
        OBKLabel { text: root.fact.valueString }
    }
    Component {
        id: _check
        FactCheckBox { fact: root.fact }
    }
    Component {
        id: _field
        FactTextField {
            fact: root.fact
            showUnits: false
            width: ScreenTools.defaultFontPixelWidth * 8
        }
    }
}
