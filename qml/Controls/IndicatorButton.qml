import QtQuick

import Orbisk
import Orbisk.Controls

// A button with a red dot at its right end until its subject is in order.
OBKButton {
    id: control

    property bool indicatorGreen: false

    Rectangle {
        objectName: "indicatorDot"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth / 3
        width: ScreenTools.defaultFontPixelHeight * 0.75
        height: width
        radius: width / 2
        color: _dotPalette.colorRed
        visible: control.enabled && !control.indicatorGreen
    }

    OBKPalette { id: _dotPalette }
}
