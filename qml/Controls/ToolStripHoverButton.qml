import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// One tool-strip button: an icon over a short text, mirroring its action.
Button {
    id: control

    property var toolStripAction: null
    property var dropPanel: null
    property real radius: ScreenTools.defaultFontPixelWidth / 2
    property real fontPointSize: ScreenTools.defaultFontPointSize
    property string imageSource: _action ? (_action.showAlternateIcon ? _action.alternateIconSource : _action.iconSource) : ""
    property real contentWidth: _label.contentWidth
    property bool forceImageScale11: false
    property real imageScale: forceImageScale11 && text === "" ? 0.8 : 0.6
    // A tenth of a line of the label's font, not of the label: a label wrapped onto two lines would
    // widen the margins, narrow itself and stay wrapped.
    property real contentMargins: _labelMetrics.height * 0.1

    readonly property var _action: toolStripAction
    // The button's place in its strip, set by the strip.
    property int _stripIndex: -1
    readonly property bool _hasPanel: !!(_action && _action.dropPanelComponent)
    readonly property bool _active: checked || pressed
    readonly property bool _fullColor: !!(_action && _action.fullColorIcon)
    readonly property bool _biColor: !!(_action && _action.biColorIcon)
    readonly property color _tint: _active ? _palette.buttonHighlightText : _palette.text

    signal dropped(int index)

    objectName: _action ? _action.objectName : ""
    enabled: _action ? _action.enabled : true
    visible: _action ? _action.visible : true
    text: _action ? _action.text : ""
    checkable: _hasPanel || !!(_action && _action.checkable)
    checked: _action ? _action.checked : false
    hoverEnabled: !ScreenTools.isMobile
    focusPolicy: Qt.NoFocus
    padding: 0
    // The style adds two pixels on each side to the padding, which the strip's width leaves out.
    horizontalPadding: 0

    onCheckedChanged: {
        if (_action && _action.checked !== checked) {
            _action.checked = checked
        }
    }

    onClicked: {
        if (_viewSwitchAllowed()) {
            if (dropPanel) {
                dropPanel.hide()
            }
            if (!_hasPanel) {
                if (_action) {
                    _action.triggered(control)
                }
            } else if (checked) {
                const strip = dropPanel ? dropPanel.toolStrip : null
                const edge = strip ? control.mapToItem(strip, control.width, 0) : Qt.point(control.width, 0)
                if (dropPanel) {
                    dropPanel.show(edge, _action.dropPanelComponent, control)
                }
                setChecked(true)
                control.dropped(_stripIndex)
            }
        } else if (checkable) {
            setChecked(!checked)
        }
    }

    // Writes go through the action so that the button keeps following it.
    function setChecked(value) {
        if (_action) {
            _action.checked = value
        } else {
            checked = value
        }
    }

    // The main window, when there is one, may veto leaving the current view.
    function _viewSwitchAllowed() {
        return typeof mainWindow === "undefined" || !mainWindow.allowViewSwitch || mainWindow.allowViewSwitch()
    }

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    FontMetrics {
        id: _labelMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: control.fontPointSize
    }

    background: Rectangle {
        radius: control.radius
        color: control._active ? _palette.buttonHighlight
                               : (control.hovered && control.enabled ? _palette.toolStripHoverColor : "transparent")
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            width: parent.width - control.contentMargins * 2
            spacing: control.contentMargins

            Item {
                width: parent.width
                height: control.imageSource === "" ? 0 : (control.height - _label.height) * control.imageScale
                visible: control.imageSource !== ""

                Image {
                    objectName: "fullColorIcon"
                    anchors.fill: parent
                    source: control._fullColor ? control.imageSource : ""
                    visible: control._fullColor
                    fillMode: Image.PreserveAspectFit
                    sourceSize.height: height
                }
                OBKColoredImage {
                    objectName: "tintedIcon"
                    anchors.fill: parent
                    source: control._fullColor ? "" : control.imageSource
                    visible: !control._fullColor
                    color: control._tint
                    fillMode: Image.PreserveAspectFit
                    sourceSize.height: height
                }
                OBKColoredImage {
                    objectName: "biColorIcon"
                    anchors.fill: parent
                    source: control._biColor && control._action ? control._action.alternateIconSource : ""
                    visible: control._biColor && !control._fullColor
                    color: control._active ? _palette.text : _palette.buttonHighlight
                    fillMode: Image.PreserveAspectFit
                    sourceSize.height: height
                }
            }

            OBKLabel {
                id: _label
                width: parent.width
                text: control.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pointSize: control.fontPointSize
                font.bold: control.imageSource === ""
                opacity: control.imageSource === "" ? 0.8 : 1
                color: control._tint
            }
        }
    }
}
