import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// PX4's airframe page: one box per airframe group; "Apply and Restart" writes the choice and
// reboots the vehicle. A SYS_AUTOSTART outside the list gets the custom-configuration panel.
SetupPage {
    id: root
    objectName: "px4AirframeComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        Item {
            width: root.availableWidth
            height: _customPanel.visible ? _customPanel.height : _chooser.height

            AirframeComponentController { id: _controller }
            OBKPalette { id: _palette }

            ColumnLayout {
                id: _customPanel
                objectName: "airframeSetup_customPanel"
                width: parent.width
                visible: _controller.showCustomConfigPanel
                spacing: ScreenTools.defaultFontPixelHeight

                OBKLabel {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("Your vehicle is using a custom airframe configuration. ") +
                          qsTr("This configuration can only be modified through the Parameter Editor.\n\n") +
                          qsTr("If you want to reset your airframe configuration and select a standard configuration, click 'Reset' below.")
                }
                OBKButton {
                    objectName: "airframeSetup_resetButton"
                    text: qsTr("Reset")
                    enabled: _controller.parameterExists(-1, "SYS_AUTOSTART")
                    onClicked: _controller.getParameterFact(-1, "SYS_AUTOSTART").value = 0
                }
            }

            ColumnLayout {
                id: _chooser
                width: parent.width
                visible: !_controller.showCustomConfigPanel
                spacing: ScreenTools.defaultFontPixelHeight

                property string selectedType: _controller.currentAirframeType
                property bool applyHighlighted: false

                RowLayout {
                    Layout.fillWidth: true
                    spacing: ScreenTools.defaultFontPixelWidth

                    OBKLabel {
                        objectName: "airframeSetup_helpText"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        font.bold: true
                        text: (_controller.currentVehicleName !== "" ? qsTr("You've connected a %1.").arg(_controller.currentVehicleName)
                                                                     : qsTr("Airframe is not set.")) +
                              qsTr(" To change this configuration, select the desired airframe below then click 'Apply and Restart'.")
                    }
                    OBKButton {
                        objectName: "airframeSetup_applyButton"
                        text: qsTr("Apply and Restart")
                        primary: _chooser.applyHighlighted
                        onClicked: _applyFactory.open()
                    }
                }

                OBKPopupDialogFactory { id: _applyFactory; dialogComponent: _applyComponent }
                Component {
                    id: _applyComponent
                    OBKSimpleMessageDialog {
                        title: qsTr("Apply and Restart")
                        buttons: Dialog.Apply | Dialog.Cancel
                        text: qsTr("Clicking 'Apply' will save the changes you have made to your airframe configuration.") + "\n\n" +
                              qsTr("All vehicle parameters other than Radio Calibration will be reset.") + "\n\n" +
                              qsTr("Your vehicle will also be restarted in order to complete the process.")
                        acceptFunction: function() { _controller.changeAutostart() }
                    }
                }

                Flow {
                    id: _flow
                    Layout.fillWidth: true
                    spacing: _gap

                    // As wide as the longest airframe name a box shows (the first of each type, and
                    // the vehicle's own) beside the chooser's arrow, so that no name is cut short.
                    readonly property real _minWidth: {
                        let widest = 0
                        const types = _controller.airframeTypes
                        for (let i = 0; i < types.length; i++) {
                            const airframes = types[i].airframes
                            const shown = types[i].name === _controller.currentAirframeType
                                          ? airframes[_controller.currentVehicleIndex] : airframes[0]
                            if (shown) {
                                widest = Math.max(widest, _nameMetrics.advanceWidth(shown.text))
                            }
                        }
                        return Math.max(ScreenTools.defaultFontPixelWidth * 30, widest + ScreenTools.defaultFontPixelWidth * 7)
                    }
                    readonly property int _perRow: Math.floor(width / (_minWidth + ScreenTools.defaultFontPixelWidth))
                    readonly property real _gap: _perRow > 1 ? ScreenTools.defaultFontPixelWidth : 0
                    readonly property real _boxWidth: _perRow < 1 ? width : (width - _gap * (_perRow - 1)) / _perRow

                    FontMetrics {
                        id: _nameMetrics
                        font.family: ScreenTools.normalFontFamily
                        font.pointSize: ScreenTools.defaultFontPointSize
                    }

                    Repeater {
                        model: _controller.airframeTypes

                        Rectangle {
                            id: _box
                            required property var modelData
                            required property int index
                            readonly property bool _selected: _chooser.selectedType === modelData.name

                            objectName: "airframeTypeBox_" + index
                            width: _flow._boxWidth
                            height: ScreenTools.defaultFontPixelHeight * 14
                            color: _selected ? _palette.buttonHighlight : _palette.windowShade
                            radius: ScreenTools.defaultFontPixelWidth / 2

                            function select() {
                                _chooser.selectedType = modelData.name
                                _chooser.applyHighlighted = true
                                if (_combo.currentIndex >= 0) {
                                    _controller.autostartId = modelData.airframes[_combo.currentIndex].autostartId
                                }
                            }

                            OBKMouseArea {
                                anchors.fill: parent
                                onClicked: _box.select()
                            }

                            ColumnLayout {
                                anchors.fill: parent
                                anchors.margins: ScreenTools.defaultFontPixelWidth
                                spacing: ScreenTools.defaultFontPixelHeight / 2

                                OBKLabel {
                                    Layout.fillWidth: true
                                    text: _box.modelData.name
                                    font.bold: true
                                    color: _box._selected ? _palette.buttonHighlightText : _palette.text
                                    elide: Text.ElideRight
                                }
                                // The picture keeps its own ground: drawn in the highlight's blue, it
                                // vanished into the chosen type's highlighted box.
                                Rectangle {
                                    Layout.fillWidth: true
                                    Layout.fillHeight: true
                                    color: _palette.windowShade
                                    radius: ScreenTools.defaultFontPixelWidth / 2

                                    Image {
                                        anchors.fill: parent
                                        anchors.margins: ScreenTools.defaultFontPixelWidth / 2
                                        fillMode: Image.PreserveAspectFit
                                        smooth: true
                                        mipmap: true
                                        // A type whose picture the program lacks (one named by a newer
                                        // airframe list) shows the unknown airframe rather than an empty box.
                                        source: _box.modelData.imageResource !== "" ? _box.modelData.imageResource
                                                                                   : "qrc:/qmlimages/Airframe/AirframeUnknown.svg"
                                    }
                                }
                                OBKComboBox {
                                    id: _combo
                                    objectName: _box.modelData.name + "ComboBox"
                                    Layout.fillWidth: true
                                    model: _box.modelData.airframes
                                    textRole: "text"
                                    currentIndex: _box._selected && _controller.currentAirframeType === _box.modelData.name
                                                  ? _controller.currentVehicleIndex : 0
                                    onActivated: (index) => {
                                        _chooser.selectedType = _box.modelData.name
                                        _chooser.applyHighlighted = true
                                        _controller.autostartId = _box.modelData.airframes[index].autostartId
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
