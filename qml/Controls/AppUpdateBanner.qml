import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Shown under the tool bar while the update service has something the
// operator must know: an unsupported version, a critical update held back,
// or a failed install.
Rectangle {
    id: root

    signal detailsRequested

    readonly property var _manager: AppUpdateManager
    // Most severe first; only a failure can be dismissed.
    readonly property var _problem: {
        if (!_manager) {
            return null
        }
        if (!_manager.minVersionSatisfied) {
            return { heading: qsTr("Unsupported version"),
                     message: qsTr("This version of Orbisk is older than the minimum supported version %1. Update as soon as possible.").arg(_manager.minimumVersion),
                     accent: _palette.colorRed, dismissible: false }
        }
        // A verified critical release that cannot be installed without the operator.
        if (_manager.criticalBannerRequired) {
            if (_manager.state === AppUpdateManager.DeferredBySafetyGate) {
                return { heading: qsTr("Critical update on hold"),
                         message: qsTr("A critical update is ready. It will not be installed while a vehicle is connected - disconnect the vehicle, then quit Orbisk to apply it."),
                         accent: _palette.colorOrange, dismissible: false }
            }
            return { heading: qsTr("Critical update"),
                     message: qsTr("A critical update is available. Open the details to install it."),
                     accent: _palette.colorOrange, dismissible: false }
        }
        if (_manager.state === AppUpdateManager.Error && _manager.errorString !== "") {
            return { heading: qsTr("Update failed"), message: _manager.errorString, accent: _palette.warningText,
                     dismissible: true }
        }
        return null
    }
    // A dismissed failure stays hidden until the error text changes.
    property bool _failureDismissed: false

    Connections {
        target: root._manager
        function onErrorStringChanged() { root._failureDismissed = false }
    }

    visible: _problem !== null && !(_problem.dismissible && _failureDismissed)
    implicitHeight: visible ? _row.implicitHeight + ScreenTools.defaultFontPixelHeight : 0
    radius: ScreenTools.defaultFontPixelWidth / 2
    color: _palette.alertBackground
    border.width: 1
    border.color: _palette.alertBorder

    OBKPalette { id: _palette }

    Rectangle {
        objectName: "appUpdateBannerAccent"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: ScreenTools.defaultFontPixelWidth / 2
        radius: root.radius
        color: root._problem ? root._problem.accent : "transparent"
    }

    RowLayout {
        id: _row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: ScreenTools.defaultFontPixelWidth * 1.5
        anchors.rightMargin: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelWidth

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0

            OBKLabel {
                objectName: "appUpdateBannerHeading"
                text: root._problem ? root._problem.heading : ""
                font.bold: true
                color: _palette.alertText
            }
            OBKLabel {
                objectName: "appUpdateBannerMessage"
                Layout.fillWidth: true
                text: root._problem ? root._problem.message : ""
                wrapMode: Text.WordWrap
                color: _palette.alertText
            }
        }

        OBKButton {
            objectName: "appUpdateBannerDetails"
            text: qsTr("Details")
            onClicked: root.detailsRequested()
        }
        OBKButton {
            objectName: "appUpdateBannerDismiss"
            text: qsTr("Dismiss")
            visible: root._problem !== null && root._problem.dismissible
            onClicked: root._failureDismissed = true
        }
    }
}
