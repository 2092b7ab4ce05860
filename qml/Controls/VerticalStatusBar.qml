import QtQuick

import Orbisk
import Orbisk.Controls

// A bar filled from the bottom, coloured by the thresholds it has passed.
Item {
    id: root

    property real value: 0
    property real maxValue: 1
    property real threshold1: 0
    property real threshold2: 0
    property string label

    readonly property real fraction: (maxValue <= 0 || isNaN(value)) ? 0 : Math.max(0, Math.min(1, value / maxValue))
    readonly property color fillColor: value >= threshold2 ? _palette.colorRed
                                                          : (value >= threshold1 ? _palette.colorYellow : _palette.colorGreen)
    readonly property real _border: Math.max(1, ScreenTools.defaultFontPixelHeight * 0.1)

    implicitWidth: ScreenTools.defaultFontPixelWidth * 5
    implicitHeight: _bar.height + _label.height

    OBKPalette { id: _palette }

    Rectangle {
        id: _bar
        objectName: "statusBarFrame"
        width: parent.width
        height: ScreenTools.defaultFontPixelHeight * 8
        color: "transparent"
        border.width: root._border
        border.color: _palette.text

        Rectangle {
            objectName: "statusBarFill"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root._border
            x: root._border
            width: parent.width - root._border * 2
            height: (parent.height - root._border * 2) * root.fraction
            color: root.fillColor
        }

        Repeater {
            model: [root.threshold1, root.threshold2]

            Item {
                visible: modelData > 0 && root.maxValue > 0
                width: _bar.width
                y: _bar.height - _bar.height * Math.min(1, modelData / root.maxValue)

                Rectangle {
                    width: parent.width
                    height: root._border
                    color: _palette.colorRed
                }
                OBKLabel {
                    anchors.bottom: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: modelData
                    font.pointSize: ScreenTools.smallFontPointSize
                }
            }
        }
    }

    OBKLabel {
        id: _label
        anchors.top: _bar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.label
        font.pointSize: ScreenTools.smallFontPointSize
    }
}
