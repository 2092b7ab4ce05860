import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.settings

import Orbisk
import Orbisk.Controls

// A status panel the operator can drag by its title and pin open. Its place is
// kept under `positionSettingsKey` across runs and always stays inside the window.
Popup {
    id: root

    property string title
    property bool pinned: false
    property string positionSettingsKey
    property bool hostActive: true

    default property alias panelContent: _content.data

    readonly property real _margin: ScreenTools.defaultFontPixelWidth / 2
    readonly property real _titleButtonSize: ScreenTools.defaultFontPixelHeight * 1.4
    property bool _wasOpen: false
    property point _pressPoint
    property point _pressPosition
    // Where the panel was asked to go: above this item, or else at `_wanted`. The
    // window clamp is applied again whenever the panel's size settles or changes.
    property Item _aboveItem: null
    property point _wanted

    // The panel keeps its size; `_place` keeps it in the window.
    margins: -1
    modal: false
    dim: false
    focus: true
    padding: _margin
    closePolicy: pinned ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)

    // Window coordinates, so that the clamp and the stored place mean the same on every host.
    Component.onCompleted: {
        if (Overlay.overlay) {
            parent = Overlay.overlay
        }
    }

    onHostActiveChanged: {
        if (!hostActive) {
            _wasOpen = visible
            if (_wasOpen) {
                close()
            }
        } else if (_wasOpen) {
            _wasOpen = false
            // Placed before it shows, so that it never opens across the window's edge.
            _place()
            open()
        }
    }
    onWidthChanged: {
        if (visible) {
            _place()
        }
    }
    onHeightChanged: {
        if (visible) {
            _place()
        }
    }

    function openAbove(item) {
        if (!item && positionSettingsKey === "") {
            return
        }
        _aboveItem = _restorePosition() ? null : item
        _place()
        open()
    }

    function _place() {
        if (_aboveItem) {
            const topLeft = _aboveItem.mapToItem(null, 0, 0)
            _wanted = Qt.point(topLeft.x + (_aboveItem.width - width) / 2, topLeft.y - _margin - height)
        }
        const windowWidth = parent ? parent.width : 0
        const windowHeight = parent ? parent.height : 0
        x = Math.max(_margin, Math.min(_wanted.x, windowWidth - width - _margin))
        y = Math.max(_margin, Math.min(_wanted.y, windowHeight - height - _margin))
    }

    function _restorePosition() {
        if (positionSettingsKey === "") {
            return false
        }
        const parts = String(_store.value(positionSettingsKey, "")).split(",")
        if (parts.length !== 2 || parts[0].trim() === "" || parts[1].trim() === "") {
            return false
        }
        const savedX = Number(parts[0])
        const savedY = Number(parts[1])
        if (isNaN(savedX) || isNaN(savedY)) {
            return false
        }
        _wanted = Qt.point(savedX, savedY)
        return true
    }

    function _savePosition() {
        if (positionSettingsKey !== "") {
            _store.setValue(positionSettingsKey, x + "," + y)
        }
    }

    // The section of the free values of the interface in the settings file.
    Settings {
        id: _store
        category: "OBKQml"
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    background: Rectangle {
        color: _palette.window
        opacity: 0.85
        radius: ScreenTools.defaultBorderRadius
    }

    contentItem: ColumnLayout {
        spacing: root._margin

        RowLayout {
            Layout.fillWidth: true
            spacing: root._margin

            OBKLabel {
                Layout.fillWidth: true
                text: root.title
                font.bold: true

                MouseArea {
                    objectName: "dragArea"
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    onPressed: (mouse) => {
                        root._pressPoint = mapToItem(null, mouse.x, mouse.y)
                        root._pressPosition = Qt.point(root.x, root.y)
                    }
                    onPositionChanged: (mouse) => {
                        const point = mapToItem(null, mouse.x, mouse.y)
                        root._aboveItem = null
                        root._wanted = Qt.point(root._pressPosition.x + point.x - root._pressPoint.x,
                                                root._pressPosition.y + point.y - root._pressPoint.y)
                        root._place()
                    }
                    onReleased: root._savePosition()
                }
            }

            OBKButton {
                objectName: "pinButton"
                implicitWidth: root._titleButtonSize
                implicitHeight: root._titleButtonSize
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                iconSource: "qrc:/InstrumentValueIcons/pin.svg"
                iconHeight: root._titleButtonSize * 0.55
                primary: root.pinned
                ToolTip.visible: hovered
                ToolTip.text: root.pinned ? qsTr("Unpin") : qsTr("Pin")
                onClicked: root.pinned = !root.pinned
            }

            OBKButton {
                objectName: "closeButton"
                implicitWidth: root._titleButtonSize
                implicitHeight: root._titleButtonSize
                leftPadding: 0
                rightPadding: 0
                topPadding: 0
                bottomPadding: 0
                iconSource: "qrc:/InstrumentValueIcons/close.svg"
                iconHeight: root._titleButtonSize * 0.55
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Close")
                onClicked: root.close()
            }
        }

        ColumnLayout {
            id: _content
            Layout.fillWidth: true
        }
    }
}
