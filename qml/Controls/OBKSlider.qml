import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

Slider {
    id: control

    property bool displayValue: false
    property bool showBoundaryValues: false

    readonly property bool _horizontal: orientation === Qt.Horizontal
    readonly property real _barLength: Math.round(ScreenTools.defaultFontPixelWidth * 20)
    readonly property real _barThickness: Math.round(ScreenTools.defaultFontPixelHeight / 3)
    readonly property real _boundaryHeight: showBoundaryValues ? _fromLabel.contentHeight : 0

    padding: 0
    // The mouse wheel belongs to whatever scrolls around the slider.
    wheelEnabled: false
    implicitWidth: _horizontal ? _barLength : ScreenTools.implicitSliderHeight
    implicitHeight: _horizontal ? ScreenTools.implicitSliderHeight + _boundaryHeight : _barLength

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    background: Item {
        x: control.leftPadding
        y: control.topPadding
        width: control.availableWidth
        height: control.availableHeight - control._boundaryHeight

        Rectangle {
            anchors.centerIn: parent
            width: control._horizontal ? parent.width : control._barThickness
            height: control._horizontal ? control._barThickness : parent.height
            radius: control._barThickness / 2
            color: _palette.button
            border.width: 1
            border.color: _palette.buttonText
        }

        OBKLabel {
            id: _fromLabel
            anchors.left: parent.left
            anchors.top: parent.bottom
            text: control.from.toFixed(1)
            font.pointSize: ScreenTools.smallFontPointSize
            visible: control.showBoundaryValues
        }

        OBKLabel {
            anchors.right: parent.right
            anchors.top: parent.bottom
            text: control.to.toFixed(1)
            font.pointSize: ScreenTools.smallFontPointSize
            visible: control.showBoundaryValues
        }
    }

    handle: Rectangle {
        readonly property real _size: ScreenTools.defaultFontPixelHeight
        x: control.leftPadding + (control._horizontal ? control.visualPosition * (control.availableWidth - width)
                                                      : (control.availableWidth - width) / 2)
        y: control.topPadding + (control._horizontal ? (control.availableHeight - control._boundaryHeight - height) / 2
                                                     : control.visualPosition * (control.availableHeight - height))
        width: _size
        height: _size
        radius: _size / 2
        color: _palette.button
        border.width: 1
        border.color: _palette.buttonText

        OBKLabel {
            anchors.centerIn: parent
            text: control.value.toFixed(control.to <= 1 ? 1 : 0)
            font.pointSize: ScreenTools.smallFontPointSize
            visible: control.displayValue
        }
    }
}
