import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    id: control

    property string label
    property var fact: null
    property alias indexModel: _comboBox.indexModel
    property alias comboBox: _comboBox
    property real comboBoxPreferredWidth: -1

    signal activated(int index)

    spacing: ScreenTools.defaultFontPixelWidth * 2

    OBKLabel {
        Layout.fillWidth: true
        Layout.minimumWidth: implicitWidth
        text: control.label
    }

    FactComboBox {
        id: _comboBox
        Layout.preferredWidth: control.comboBoxPreferredWidth
        fact: control.fact
        sizeToContents: true
        onActivated: (index) => control.activated(index)
    }
}
