import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A headed box of setup content with an optional icon at its left.
ColumnLayout {
    id: control

    property string heading
    property url iconSource

    default property alias contentData: _content.data

    spacing: ScreenTools.defaultFontPixelHeight / 3

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    OBKLabel {
        text: control.heading
        font.pointSize: ScreenTools.largeFontPointSize
        visible: text !== ""
    }

    Rectangle {
        Layout.fillWidth: true
        implicitWidth: _row.implicitWidth + ScreenTools.defaultFontPixelHeight
        implicitHeight: _row.implicitHeight + ScreenTools.defaultFontPixelHeight
        radius: ScreenTools.defaultFontPixelHeight / 4
        color: _palette.windowShade

        RowLayout {
            id: _row
            anchors.fill: parent
            anchors.margins: ScreenTools.defaultFontPixelHeight / 2

            // Four lines high: some pictures carry lettering of their own (the return altitude's
            // "RTL"), which at a line and a half could not be read.
            OBKColoredImage {
                objectName: "configSectionPicture"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: ScreenTools.defaultFontPixelHeight * 6
                Layout.preferredHeight: ScreenTools.defaultFontPixelHeight * 4
                fillMode: Image.PreserveAspectFit
                source: control.iconSource
                color: _palette.text
                visible: control.iconSource.toString() !== ""
            }

            ColumnLayout {
                id: _content
                Layout.fillWidth: true
                spacing: ScreenTools.defaultFontPixelHeight / 2
            }
        }
    }
}
