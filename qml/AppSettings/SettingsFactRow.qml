import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// A settings row whose control follows from `kind`: "combo" (writes the
// fact's enum values), "toggle" or "field".
SettingsRow {
    id: root

    property string kind: "toggle"
    property real textFieldPreferredWidth: -1
    property bool controlEnabled: true

    Loader {
        Layout.fillWidth: true
        enabled: root.controlEnabled
        sourceComponent: root.kind === "combo" ? _combo : (root.kind === "field" ? _field : _toggle)
    }

    Component {
        id: _combo
        LabelledFactComboBox {
            label: root.fact.label
            fact: root.fact
            indexModel: false
            comboBox.objectName: "settingsComboBox_" + root.fact.name
        }
    }
    Component {
        id: _toggle
        FactCheckBoxSlider { objectName: "settingsCheckBox_" + root.fact.name; text: root.fact.label; fact: root.fact }
    }
    Component {
        id: _field
        LabelledFactTextField {
            label: root.fact.label
            fact: root.fact
            textFieldPreferredWidth: root.textFieldPreferredWidth
            textField.objectName: "settingsTextField_" + root.fact.name
        }
    }
}
