import QtQuick

// The heading as a compass shows it, three digits ("---" while unknown). Tests read it by its
// object name.
Rectangle {
    id: root

    property real heading: NaN
    property real pixelSize: 12
    readonly property string headingText: isNaN(heading) ? "---"
                                                          : String(((Math.round(heading) % 360) + 360) % 360).padStart(3, "0")

    width: _text.implicitWidth + pixelSize
    height: _text.implicitHeight + pixelSize * 0.2
    radius: height / 4
    color: Qt.rgba(0, 0, 0, 0.6)
    border.color: "#d0d0d0"

    Text {
        id: _text
        objectName: "compassHeading"
        anchors.centerIn: parent
        text: root.headingText
        color: "white"
        font.bold: true
        font.pixelSize: root.pixelSize
    }
}
