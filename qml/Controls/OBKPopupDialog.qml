import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The one dialog of the interface: a modal popup over the whole window with the
// title and the dialog's buttons in its top row. It takes part in the window's
// validation-error guard: it cannot be accepted while a field inside it holds an
// invalid value, and it puts the window's error count back when it closes.
Popup {
    id: root

    property string title
    property int buttons: Dialog.Ok
    property bool acceptButtonEnabled: true
    property bool rejectButtonEnabled: true
    property var dialogProperties
    property bool destroyOnClose: true
    property bool preventClose: false
    property bool bypassNavigationCheck: false
    property real maxContentAvailableWidth: _windowWidth - _contentMargin * 6
    property real maxContentAvailableHeight: _windowHeight - _titleRow.height - _contentMargin * 7
    readonly property real headerMinWidth: _titleLabel.implicitWidth + _rejectButton.implicitWidth
                                           + _acceptButton.implicitWidth + _titleRow.spacing * 2

    default property alias dialogContent: _contentHolder.data

    signal accepted
    signal rejected

    readonly property real _contentMargin: ScreenTools.defaultFontPixelHeight / 2
    readonly property real _windowWidth: parent ? parent.width : 0
    readonly property real _windowHeight: parent ? parent.height : 0
    property int _savedErrorCount: 0
    property bool _showing: false
    // The window the dialog showed in: a closed popup has already left it when `closed` comes.
    property var _hostWindow: null

    modal: true
    focus: true
    margins: 0
    padding: 0
    x: 0
    y: 0
    width: _windowWidth
    height: _windowHeight
    closePolicy: Popup.NoAutoClose

    onButtonsChanged: setupDialogButtons(buttons)
    onAboutToShow: {
        setupDialogButtons(buttons)
        _showing = true
        _hostWindow = _scope.hostWindow
        _savedErrorCount = _errorCount()
    }
    onClosed: {
        _finishShowing()
        if (destroyOnClose) {
            destroy()
        }
    }
    // The creating item stays the dialog's owner, so the dialog goes (and closes) with it;
    // it still gives the error count back then.
    Component.onDestruction: _finishShowing()

    Component.onCompleted: {
        if (Overlay.overlay) {
            parent = Overlay.overlay
        }
    }

    function setupDialogButtons(buttons) {
        _acceptButton.visible = false
        _rejectButton.visible = false
        // The first flag of each list present in `buttons` names the button.
        const acceptTexts = [
            [Dialog.Ok, qsTr("Ok")], [Dialog.Open, qsTr("Open")], [Dialog.Save, qsTr("Save")],
            [Dialog.Apply, qsTr("Apply")], [Dialog.SaveAll, qsTr("Save All")], [Dialog.Yes, qsTr("Yes")],
            [Dialog.YesToAll, qsTr("Yes to All")], [Dialog.Retry, qsTr("Retry")], [Dialog.Reset, qsTr("Reset")],
            [Dialog.RestoreDefaults, qsTr("Restore to Defaults")], [Dialog.Ignore, qsTr("Ignore")]
        ]
        const rejectTexts = [
            [Dialog.Cancel, qsTr("Cancel")], [Dialog.Close, qsTr("Close")], [Dialog.No, qsTr("No")],
            [Dialog.NoToAll, qsTr("No to All")], [Dialog.Abort, qsTr("Abort")]
        ]
        for (const [flag, text] of acceptTexts) {
            if (buttons & flag) {
                _acceptButton.text = text
                _acceptButton.visible = true
                break
            }
        }
        for (const [flag, text] of rejectTexts) {
            if (buttons & flag) {
                _rejectButton.text = text
                _rejectButton.visible = true
                break
            }
        }
        closePolicy = (buttons & Dialog.Cancel) ? Popup.CloseOnEscape : Popup.NoAutoClose
    }

    function disableAcceptButton() {
        acceptButtonEnabled = false
    }

    function _errorCount() {
        return _hostWindow && _hostWindow.validationErrorCount !== undefined ? _hostWindow.validationErrorCount : 0
    }

    // The window decides when it offers the check (and tells the user why it refuses);
    // a window without it is judged by its error count alone.
    function _viewSwitchAllowed() {
        if (_hostWindow && typeof _hostWindow.allowViewSwitch === "function") {
            return _hostWindow.allowViewSwitch(_savedErrorCount)
        }
        return _errorCount() <= _savedErrorCount
    }

    function _accept() {
        if (!_acceptButton.visible || !(bypassNavigationCheck || _viewSwitchAllowed())) {
            return
        }
        accepted()
        _closeUnlessPrevented()
    }

    function _reject() {
        if (!_rejectButton.visible) {
            return
        }
        // A dialog with Cancel can always be left, whatever its fields hold.
        if (!((buttons & Dialog.Cancel) || bypassNavigationCheck || _viewSwitchAllowed())) {
            return
        }
        rejected()
        _closeUnlessPrevented()
    }

    function _closeUnlessPrevented() {
        if (preventClose) {
            preventClose = false
        } else {
            close()
        }
    }

    function _finishShowing() {
        if (!_showing) {
            return
        }
        _showing = false
        if (_hostWindow && _hostWindow.validationErrorCount !== undefined) {
            _hostWindow.validationErrorCount = _savedErrorCount
        }
        _hostWindow = null
        Qt.inputMethod.hide()
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    background: Item {}

    contentItem: FocusScope {
        id: _scope

        readonly property var hostWindow: Window.window

        focus: true

        // Escape is taken here rather than by the popup, so that it goes through the same checks as Cancel.
        Keys.onEscapePressed: (event) => {
            event.accepted = true
            root._reject()
        }

        MouseArea {
            anchors.fill: parent
            onClicked: {
                if (root.closePolicy & (Popup.CloseOnPressOutside | Popup.CloseOnPressOutsideParent)) {
                    root._reject()
                }
            }
        }

        Rectangle {
            id: _frame
            anchors.centerIn: parent
            width: Math.max(_contentArea.width, root.headerMinWidth) + root._contentMargin * 2
            height: _titleRow.height + _contentArea.height + root._contentMargin * 3
            color: _palette.windowShade
            border.width: 1
            border.color: _palette.windowShadeLight

            // The frame swallows its own clicks so that only the shade around it counts as outside.
            MouseArea { anchors.fill: parent }

            RowLayout {
                id: _titleRow
                x: root._contentMargin
                y: root._contentMargin
                width: _frame.width - root._contentMargin * 2
                spacing: root._contentMargin

                OBKLabel {
                    id: _titleLabel
                    objectName: "popupDialog_title"
                    Layout.fillWidth: true
                    text: root.title
                    font.pointSize: ScreenTools.mediumFontPointSize
                    verticalAlignment: Text.AlignVCenter
                }

                OBKButton {
                    id: _rejectButton
                    objectName: "popupDialog_rejectButton"
                    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, implicitHeight * 1.5)
                    enabled: root.rejectButtonEnabled
                    onClicked: root._reject()
                }

                OBKButton {
                    id: _acceptButton
                    objectName: "popupDialog_acceptButton"
                    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, implicitHeight * 1.5)
                    primary: true
                    enabled: root.acceptButtonEnabled
                    onClicked: root._accept()
                }
            }

            Rectangle {
                id: _contentArea
                x: root._contentMargin
                y: _titleRow.y + _titleRow.height + root._contentMargin
                width: Math.min(_contentHolder.childrenRect.width + root._contentMargin * 2,
                                root._windowWidth - root._contentMargin * 4)
                height: Math.min(_contentHolder.childrenRect.height + root._contentMargin * 2,
                                 root._windowHeight - _titleRow.height - root._contentMargin * 5)
                color: _palette.window

                OBKFlickable {
                    anchors.fill: parent
                    anchors.margins: root._contentMargin
                    contentWidth: _contentHolder.childrenRect.width
                    contentHeight: _contentHolder.childrenRect.height

                    Item {
                        id: _contentHolder
                        width: childrenRect.width
                        height: childrenRect.height
                    }
                }
            }
        }
    }
}
