import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    property alias label: _label.text
    property alias buttonText: _button.text
    property real buttonPreferredWidth: -1

    signal clicked

    spacing: ScreenTools.defaultFontPixelWidth * 2

    OBKLabel { id: _label; Layout.fillWidth: true }

    OBKButton {
        id: _button
        Layout.preferredWidth: parent.buttonPreferredWidth
        onClicked: parent.clicked()
    }
}
