import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    id: control

    property string label: fact ? fact.shortDescription : ""
    property var fact: null
    property real labelPreferredWidth: -1
    property alias factLabelShowUnits: _factLabel.showUnits
    property alias factLabel: _factLabel

    spacing: ScreenTools.defaultFontPixelWidth * 2

    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: implicitWidth
        text: control.label
    }

    FactLabel {
        id: _factLabel
        Layout.preferredWidth: control.labelPreferredWidth
        fact: control.fact
    }
}
