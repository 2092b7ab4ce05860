import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Chooses the altitude frame of a mission: one button per frame, the current one checked.
OBKPopupDialog {
    id: root

    // Values of the global object's AltitudeFrame enumeration.
    property var rgRemoveModes: []
    property var updateAltFrameFn
    property int currentAltFrame: _frameRelative

    readonly property int _frameMixed: 0
    readonly property int _frameRelative: 1
    readonly property int _frameAbsolute: 2
    readonly property int _frameCalcAboveTerrain: 3
    readonly property int _frameTerrain: 4
    // The core plug-in's options; a test may hand in its own.
    property var _options: Orbisk.corePlugin ? Orbisk.corePlugin.options : undefined
    readonly property bool _showAbsolute: !_options || _options.showMissionAbsoluteAltitude
                                          || currentAltFrame === _frameAbsolute
    readonly property var _frames: [
        { frame: _frameRelative, help: qsTr("Altitude above home position") },
        { frame: _frameAbsolute, help: qsTr("Altitude above mean sea level") },
        { frame: _frameTerrain, help: qsTr("Altitude above terrain at waypoint using MAVLink terrain protocol") },
        { frame: _frameCalcAboveTerrain, help: qsTr("Altitudes are terrain-relative; converting to AMSL before upload") },
        { frame: _frameMixed, help: qsTr("Each waypoint specifies its own altitude frame") }
    ]

    title: qsTr("Altitude Frame")
    buttons: Dialog.Close

    function _offered(frame) {
        if (rgRemoveModes.indexOf(frame) !== -1) {
            return false
        }
        return frame !== _frameAbsolute || _showAbsolute
    }

    function _shortDescription(frame) {
        if (typeof Orbisk.altitudeFrameShortDescription === "function") {
            return Orbisk.altitudeFrameShortDescription(frame)
        }
        // Until the global object names the frames itself.
        const names = [qsTr("Mixed"), qsTr("Relative (%1)").arg(qsTr("Rel")), qsTr("Absolute (%1)").arg(qsTr("AMSL")),
                       qsTr("Above Terrain Calced (%1)").arg(qsTr("AGLC")), qsTr("Above Terrain (%1)").arg(qsTr("AGL"))]
        return names[frame] !== undefined ? names[frame] : ""
    }

    OBKPalette { id: _palette; colorGroupEnabled: true }

    ColumnLayout {
        spacing: ScreenTools.defaultFontPixelHeight / 2

        OBKLabel {
            text: qsTr("Altitude frame for mission items")
            font.pointSize: ScreenTools.smallFontPointSize
        }

        Repeater {
            model: root._frames.filter((entry) => root._offered(entry.frame))

            delegate: AbstractButton {
                id: _button
                objectName: "altFrameDialog_frame" + modelData.frame
                Layout.fillWidth: true
                checkable: true
                checked: modelData.frame === root.currentAltFrame
                hoverEnabled: true
                implicitWidth: _buttonColumn.implicitWidth + ScreenTools.defaultFontPixelWidth * 2
                implicitHeight: _buttonColumn.implicitHeight + ScreenTools.defaultFontPixelHeight / 2

                readonly property bool _highlight: pressed || hovered || checked

                background: Rectangle {
                    color: _button._highlight ? _palette.buttonHighlight : _palette.button
                    radius: ScreenTools.defaultFontPixelHeight / 4
                }

                contentItem: ColumnLayout {
                    id: _buttonColumn
                    spacing: 0

                    OBKLabel {
                        text: root._shortDescription(modelData.frame)
                        color: _button._highlight ? _palette.buttonHighlightText : _palette.buttonText
                    }
                    OBKLabel {
                        text: modelData.help
                        font.pointSize: ScreenTools.smallFontPointSize
                        color: _button._highlight ? _palette.buttonHighlightText : _palette.buttonText
                    }
                }

                onClicked: {
                    root.updateAltFrameFn(modelData.frame)
                    root.close()
                }
            }
        }
    }
}
