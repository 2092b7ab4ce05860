import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The frame of a generated settings page: its sections in a centred column
// that scrolls. sectionFilter -1 shows every section, otherwise only that one.
Item {
    id: root

    property int sectionFilter: -1
    default property alias contentData: _column.data

    // Whether section `index` shows a section of this page, as far as the filter goes.
    function sectionShown(index) {
        return sectionFilter === -1 || sectionFilter === index
    }

    OBKFlickable {
        objectName: "settingsPageFlickable"
        anchors.fill: parent
        contentWidth: Math.max(width, _column.width)
        contentHeight: _column.height
        clip: true

        ColumnLayout {
            id: _column
            x: Math.max(0, root.width / 2 - width / 2)
            // No wider than the page (rows with long choices would push their controls out of
            // sight), and never narrower than 50 font widths.
            width: Math.max(Math.min(implicitWidth, root.width), ScreenTools.defaultFontPixelWidth * 50)
            spacing: ScreenTools.defaultFontPixelHeight
        }
    }
}
