import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The guided bar: while an action waits, its title and text, the altitude for takeoff and change
// altitude, a slide-to-confirm and a cancel button. Nothing reaches the vehicle before the slide.
Rectangle {
    id: root

    property var controller: null

    readonly property bool _waiting: !!controller && controller.pendingAction !== GuidedActionsController.ActionNone
    readonly property var _units: Orbisk.unitsConversion
    readonly property real _margin: ScreenTools.defaultFontPixelWidth

    function _toShown(meters) {
        return _units ? _units.metersToAppSettingsVerticalDistanceUnits(meters) : meters
    }
    function _toMeters(shown) {
        return _units ? _units.appSettingsVerticalDistanceUnitsToMeters(shown) : shown
    }

    visible: _waiting
    width: _layout.implicitWidth + _margin * 2
    height: _layout.implicitHeight + _margin * 2
    radius: _margin / 2
    // Opaque: the map's notices lie under the bar, and showed through its text.
    color: _palette.window
    border.color: _palette.groupBorder

    OBKPalette { id: _palette; colorGroupEnabled: true }

    // Presses on the bar must not reach the map below.
    DeadMouseArea { anchors.fill: parent }

    // The slider also confirms with the space bar held down: it takes the keys while shown.
    onVisibleChanged: {
        if (visible) {
            _confirm.forceActiveFocus()
        }
    }

    ColumnLayout {
        id: _layout
        anchors.centerIn: parent
        spacing: _margin / 2

        OBKLabel {
            objectName: "guidedBarTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.controller ? root.controller.pendingTitle : ""
            font.pointSize: ScreenTools.mediumFontPointSize
            font.bold: true
        }

        OBKLabel {
            objectName: "guidedBarMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 50
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: root.controller ? root.controller.pendingMessage : ""
        }

        // Altitude above home, bounded by the Fly View settings' guided limits.
        RowLayout {
            visible: !!root.controller && root.controller.pendingNeedsAltitude
            spacing: _margin

            OBKLabel { text: qsTr("Altitude") }

            OBKSlider {
                id: _altitudeSlider
                objectName: "guidedBarAltitudeSlider"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 25
                from: root.controller ? root.controller.minimumAltitude : 0
                to: root.controller ? root.controller.maximumAltitude : 0
                stepSize: 1
                onMoved: root.controller.altitude = value

                // Not a binding: a drag would break it.
                Connections {
                    target: root.controller
                    function onAltitudeChanged() { _altitudeSlider.value = root.controller.altitude }
                    function onAltitudeLimitsChanged() { _altitudeSlider.value = root.controller.altitude }
                }
                Component.onCompleted: value = root.controller ? root.controller.altitude : 0
            }

            OBKTextField {
                id: _altitudeField
                objectName: "guidedBarAltitudeField"
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 8
                text: root.controller ? root._toShown(root.controller.altitude).toFixed(1) : ""
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onEditingFinished: {
                    const shown = parseFloat(text)
                    if (!isNaN(shown)) {
                        root.controller.altitude = root._toMeters(shown)
                    }
                    // Shows what the controller kept: the limits may have cut the value.
                    text = Qt.binding(() => root.controller ? root._toShown(root.controller.altitude).toFixed(1) : "")
                }
            }

            OBKLabel { text: root._units ? root._units.appSettingsVerticalDistanceUnitsString : "m" }
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: _margin

            SliderSwitch {
                id: _confirm
                objectName: "guidedBarConfirm"
                confirmText: qsTr("Slide to confirm")
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 30
                onAccept: root.controller.confirm()
            }

            OBKButton {
                objectName: "guidedBarCancel"
                text: qsTr("Cancel")
                onClicked: root.controller.cancel()
            }
        }
    }
}
