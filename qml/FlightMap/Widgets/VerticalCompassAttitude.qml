import QtQuick

import Orbisk
import Orbisk.Controls

// The large instruments: the horizon over the compass, the heading between them.
Rectangle {
    id: root

    readonly property real _size: ScreenTools.defaultFontPixelHeight * 12
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    width: _column.width + _margin * 2
    height: _column.height + _margin * 2
    radius: _margin * 2
    color: _palette.window

    OBKPalette { id: _palette }
    InstrumentData { id: _data }

    Column {
        id: _column
        anchors.centerIn: parent
        spacing: root._margin

        AttitudeDial {
            size: root._size
            roll: _data.roll
            pitch: _data.pitch
            backgroundColor: root.color
        }

        HeadingLabel {
            anchors.horizontalCenter: parent.horizontalCenter
            heading: _data.heading
            pixelSize: root._size * 0.1
        }

        CompassDial {
            size: root._size
            heading: _data.heading
            northUp: _data.noseUp
            showIndicators: _data.additionalIndicators
            homeBearing: _data.headingToHome
            nextWaypointBearing: _data.headingToNextWP
            courseOverGround: _data.courseOverGround
        }
    }
}
