import QtQuick
import QtQuick.Controls

import Orbisk

// A hidden entry takes no room in its menu. An entry is as high as its text and the program's
// padding: the style's 40 px entries ran a vehicle's two dozen flight modes past the window.
MenuItem {
    height: visible ? implicitHeight : 0
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize
    topPadding: ScreenTools.defaultFontPixelHeight / 4
    bottomPadding: topPadding
    implicitHeight: Math.ceil(Math.max(implicitContentHeight, implicitIndicatorHeight) + topPadding + bottomPadding)
}
