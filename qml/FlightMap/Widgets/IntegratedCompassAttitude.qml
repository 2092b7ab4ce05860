import QtQuick

import Orbisk
import Orbisk.Controls

// One dial: the horizon inside a compass ring, the heading under it.
Rectangle {
    id: root

    readonly property real _size: ScreenTools.defaultFontPixelHeight * 10
    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2

    width: _size + _margin * 2
    height: _size + _margin * 2
    radius: width / 2
    color: _palette.window

    OBKPalette { id: _palette }
    InstrumentData { id: _data }

    CompassDial {
        id: _compass
        anchors.centerIn: parent
        size: root._size
        innerSize: root._size * 0.68
        heading: _data.heading
        northUp: _data.noseUp
        showIndicators: _data.additionalIndicators
        homeBearing: _data.headingToHome
        nextWaypointBearing: _data.headingToNextWP
        courseOverGround: _data.courseOverGround
    }

    AttitudeDial {
        anchors.centerIn: parent
        size: _compass.innerSize
        roll: _data.roll
        pitch: _data.pitch
        backgroundColor: _compass.backgroundColor
    }

    HeadingLabel {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root._size * 0.19
        heading: _data.heading
        pixelSize: root._size * 0.08
    }
}
