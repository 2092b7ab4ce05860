import QtQuick

import Orbisk
import Orbisk.Controls

// The horizon and the compass side by side, the heading over the compass.
Rectangle {
    id: root

    readonly property real _size: ScreenTools.defaultFontPixelHeight * 7
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    width: _row.width + _margin * 2
    height: _row.height + _margin * 2
    radius: _margin * 2
    color: _palette.window

    OBKPalette { id: _palette }
    InstrumentData { id: _data }

    Row {
        id: _row
        anchors.centerIn: parent
        spacing: root._margin

        AttitudeDial {
            size: root._size
            roll: _data.roll
            pitch: _data.pitch
            backgroundColor: root.color
        }

        CompassDial {
            size: root._size
            heading: _data.heading
            northUp: _data.noseUp
            showIndicators: _data.additionalIndicators
            homeBearing: _data.headingToHome
            nextWaypointBearing: _data.headingToNextWP
            courseOverGround: _data.courseOverGround

            HeadingLabel {
                anchors.centerIn: parent
                heading: _data.heading
                pixelSize: root._size * 0.13
            }
        }
    }
}
