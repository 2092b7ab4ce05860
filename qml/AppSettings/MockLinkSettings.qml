import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The options of a simulated link. Simulated vehicles are not built into this program: the block
// says so rather than offering switches that would do nothing.
ColumnLayout {
    id: root

    spacing: ScreenTools.defaultFontPixelHeight * 0.5

    OBKLabel {
        objectName: "mockLinkText"
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Simulated links are not part of this build. Connect a real or simulated vehicle over a link of the Comm Links page instead.")
    }
}
