import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    id: control

    property alias label: _label.text
    property alias model: _comboBox.model
    property alias currentIndex: _comboBox.currentIndex
    property alias currentText: _comboBox.currentText
    property alias alternateText: _comboBox.alternateText
    property alias comboBox: _comboBox
    property real comboBoxPreferredWidth: -1

    signal activated(int index)

    spacing: ScreenTools.defaultFontPixelWidth

    OBKLabel { id: _label; Layout.fillWidth: true }

    OBKComboBox {
        id: _comboBox
        Layout.preferredWidth: control.comboBoxPreferredWidth
        sizeToContents: true
        onActivated: (index) => control.activated(index)
    }
}
