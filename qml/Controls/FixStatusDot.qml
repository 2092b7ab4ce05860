import QtQuick

Rectangle {
    property color statusColor

    width: height
    radius: height / 2
    color: statusColor
}
