import QtQuick

import Orbisk
import Orbisk.Controls

// An image tinted in one colour, drawn by the "coloredsvg" image provider.
Item {
    id: control

    property color color: "white"
    property url source

    property alias asynchronous: _image.asynchronous
    property alias cache: _image.cache
    property alias fillMode: _image.fillMode
    property alias horizontalAlignment: _image.horizontalAlignment
    property alias mirror: _image.mirror
    property alias paintedHeight: _image.paintedHeight
    property alias paintedWidth: _image.paintedWidth
    property alias progress: _image.progress
    property alias mipmap: _image.mipmap
    property alias sourceSize: _image.sourceSize
    property alias status: _image.status
    property alias verticalAlignment: _image.verticalAlignment

    readonly property string _path: {
        const text = source.toString()
        if (text === "") {
            return ""
        }
        if (text.startsWith("qrc:/")) {
            return text.substring(4)
        }
        return text.startsWith("/") ? text : "/" + text
    }

    Image {
        id: _image
        anchors.fill: parent
        source: control._path === "" ? "" : "image://coloredsvg" + control._path + "?color=" + control.color.toString().substring(1)
        smooth: true
        mipmap: true
        antialiasing: true
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.height: control.height
    }
}
