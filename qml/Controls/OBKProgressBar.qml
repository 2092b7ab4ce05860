import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A progress bar on the program's palette: an outlined track that fills from the left. The
// style's own bar drew an empty track as a light box whatever the palette, so a bar at zero read
// as a blank field on the dark palette and as a full bar at a glance.
ProgressBar {
    id: control

    readonly property real _thickness: Math.round(ScreenTools.defaultFontPixelHeight / 2)
    property real _sweep: 0

    NumberAnimation on _sweep {
        running: control.indeterminate && control.visible
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Rectangle {
        implicitWidth: Math.round(ScreenTools.defaultFontPixelWidth * 20)
        implicitHeight: control._thickness
        y: (control.height - height) / 2
        height: control._thickness
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: _palette.buttonText
    }

    contentItem: Item {
        implicitWidth: Math.round(ScreenTools.defaultFontPixelWidth * 20)
        implicitHeight: control._thickness

        Rectangle {
            objectName: "progressBar_fill"
            y: (parent.height - height) / 2
            height: control._thickness
            radius: height / 2
            // While the amount is unknown a short block sweeps along the track.
            x: control.indeterminate ? control._sweep * parent.width * 3 / 4 : 0
            width: control.indeterminate ? parent.width / 4 : control.visualPosition * parent.width
            visible: width > 0
            color: _palette.buttonHighlight
        }
    }
}
