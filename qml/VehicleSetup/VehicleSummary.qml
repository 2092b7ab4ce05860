import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// One tile per setup page that has a summary, under a heading telling whether setup is finished.
OBKFlickable {
    id: root
    objectName: "vehicleSummary"

    // The setup view that hosts the summary opens the page.
    signal showComponent(var component)
    clip: true
    contentHeight: _column.height
    contentWidth: width

    readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property var _plugin: _vehicle ? _vehicle.autopilotPlugin : null
    readonly property real _charWidth: ScreenTools.defaultFontPixelWidth
    // Room for a label beside a long value (a compass's priority, bus and name).
    readonly property real _minTileWidth: _charWidth * (ScreenTools.isTinyScreen ? 28 : 44)
    readonly property int _tilesPerRow: Math.floor(width / (_minTileWidth + _charWidth))
    readonly property real _gap: _tilesPerRow > 1 ? _charWidth * 2 : 0
    readonly property real _tileWidth: _tilesPerRow < 1 ? width : (width - _gap * (_tilesPerRow - 1)) / _tilesPerRow

    function _capitalise(text) {
        return text.split(" ").map(word => word.length ? word.charAt(0).toUpperCase() + word.slice(1) : word).join(" ")
    }

    OBKPalette { id: _palette }

    ColumnLayout {
        id: _column
        width: root.width
        spacing: ScreenTools.defaultFontPixelHeight

        OBKLabel {
            objectName: "vehicleSummary_heading"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.bold: true
            color: root._plugin && root._plugin.setupComplete ? _palette.text : _palette.warningText
            text: root._plugin && root._plugin.setupComplete
                  ? qsTr("Your vehicle configuration summary appears below. Select components on the left to review or fine-tune settings.")
                  : qsTr("WARNING: Configuration tasks remain before this vehicle is ready to fly. Open the red-marked components on the left to finish setup.")
        }

        Flow {
            Layout.fillWidth: true
            spacing: root._gap

            Repeater {
                model: root._plugin ? root._plugin.vehicleComponents : []

                ColumnLayout {
                    id: _tile
                    required property var modelData
                    readonly property var component: modelData
                    readonly property bool hasSetup: component.setupSource.toString() !== ""
                    objectName: "vehicleSummary_tile_" + component.name.replace(/ /g, "")
                    visible: component.summaryQmlSource.toString() !== ""
                    width: root._tileWidth
                    spacing: 0

                    OBKButton {
                        Layout.fillWidth: true
                        text: root._capitalise(_tile.component.name)
                        onClicked: {
                            if (_tile.hasSetup) {
                                root.showComponent(_tile.component)
                            }
                        }

                        Rectangle {
                            anchors.right: parent.right
                            anchors.rightMargin: ScreenTools.defaultFontPixelWidth
                            anchors.verticalCenter: parent.verticalCenter
                            width: ScreenTools.defaultFontPixelHeight * 0.75
                            height: width
                            radius: width / 2
                            visible: _tile.component.requiresSetup && _tile.hasSetup
                            color: _tile.component.setupComplete ? "#00d932" : "red"
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: _summaryLoader.implicitHeight + ScreenTools.defaultFontPixelHeight
                        color: _palette.windowShade

                        Loader {
                            id: _summaryLoader
                            objectName: "vehicleSummary_tileContent"
                            property var vehicleComponent: _tile.component
                            anchors.fill: parent
                            anchors.margins: ScreenTools.defaultFontPixelHeight / 2
                            source: _tile.component.summaryQmlSource
                        }
                    }
                }
            }
        }
    }
}
