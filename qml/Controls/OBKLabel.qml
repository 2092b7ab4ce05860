import QtQuick

import Orbisk
import Orbisk.Controls

Text {
    font.pointSize: ScreenTools.defaultFontPointSize
    font.family: ScreenTools.normalFontFamily
    color: _palette.text
    antialiasing: true

    OBKPalette { id: _palette; colorGroupEnabled: enabled }
}
