import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

RowLayout {
    property alias label: _label.text
    property alias labelText: _value.text
    property real labelPreferredWidth: -1

    spacing: ScreenTools.defaultFontPixelWidth * 2

    OBKLabel { id: _label; Layout.fillWidth: true }
    OBKLabel { id: _value; Layout.preferredWidth: parent.labelPreferredWidth }
}
