import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// The submarine's frame page: its motor layout (FRAME_CONFIG); on firmware before 4.1 also the
// frame's default parameters, downloaded and listed for the operator to confirm.
SetupPage {
    id: root
    objectName: "apmSubFrameComponent"
    pageComponent: _pageComponent

    Component {
        id: _pageComponent

        ColumnLayout {
            id: _page
            width: root.availableWidth
            spacing: ScreenTools.defaultFontPixelHeight

            APMAirframeComponentController { id: _controller }
            OBKPalette { id: _palette }

            readonly property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
            readonly property var _frameConfig: _controller.getParameterFact(-1, "FRAME_CONFIG")
            readonly property real _spacing: ScreenTools.defaultFontPixelWidth
            readonly property int _columns: Math.max(1, Math.floor((width + _spacing) / (ScreenTools.defaultFontPixelWidth * 30 + _spacing)))
            readonly property real _boxWidth: (width - (_columns - 1) * _spacing) / _columns
            readonly property var _frames: [
                { name: "BlueROV1", picture: "qrc:///qmlimages/Frames/BlueROV1.png", value: 0, file: "" },
                { name: "BlueROV2/Vectored", picture: "qrc:///qmlimages/Frames/Vectored.png", value: 1, file: "bluerov2" },
                { name: "Vectored-6DOF", picture: "qrc:///qmlimages/Frames/Vectored6DOF.png", value: 2, file: "bluerov2-heavy" },
                { name: "SimpleROV-3", picture: "qrc:///qmlimages/Frames/SimpleROV-3.png", value: 4, file: "" },
                { name: "SimpleROV-4", picture: "qrc:///qmlimages/Frames/SimpleROV-4.png", value: 5, file: "" },
                { name: "SimpleROV-5", picture: "qrc:///qmlimages/Frames/SimpleROV-5.png", value: 6, file: "" }
            ]

            function _paramFile(frame) {
                let version = "3_5"
                if (_vehicle.versionCompare(4, 0, 0) >= 0) {
                    version = "4_0_0"
                } else if (_vehicle.versionCompare(3, 5, 4) >= 0) {
                    version = "3_5_4"
                } else if (_vehicle.versionCompare(3, 5, 2) >= 0) {
                    version = "3_5_2"
                }
                return "Sub/" + frame.file + "-" + version + ".params"
            }

            function _choose(frame) {
                // From 4.1 on the firmware's own defaults follow the frame.
                if (!_vehicle || _vehicle.versionCompare(4, 1, 0) >= 0) {
                    _frameConfig.rawValue = frame.value
                    return
                }
                _selectionFactory.open({ frame: frame })
            }

            Connections {
                target: _controller
                function onPendingChangesChanged() {
                    if (_controller.pendingChanges.length > 0) {
                        _changesFactory.open()
                    }
                }
            }

            OBKPopupDialogFactory { id: _selectionFactory; dialogComponent: _selectionDialog }
            OBKPopupDialogFactory { id: _changesFactory; dialogComponent: _changesDialog }

            Component {
                id: _selectionDialog

                OBKPopupDialog {
                    id: _dialog
                    objectName: "subFrame_selectionDialog"
                    title: qsTr("Frame selection")
                    buttons: Dialog.Cancel

                    property var frame

                    ColumnLayout {
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        OBKLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                            wrapMode: Text.WordWrap
                            text: _dialog.frame.file !== "" ? qsTr("Would you like to load the default parameters for the frame?")
                                                            : qsTr("Would you like to set the desired frame?")
                        }
                        OBKButton {
                            objectName: "subFrame_loadDefaults"
                            Layout.fillWidth: true
                            visible: _dialog.frame.file !== ""
                            text: qsTr("Yes, Load default parameter set for %1").arg(_dialog.frame.name)
                            onClicked: {
                                _page._frameConfig.rawValue = _dialog.frame.value
                                _controller.loadParameters(_page._paramFile(_dialog.frame))
                                _dialog.close()
                            }
                        }
                        OBKButton {
                            objectName: "subFrame_setFrameOnly"
                            Layout.fillWidth: true
                            text: _dialog.frame.file !== "" ? qsTr("No, set frame only") : qsTr("Confirm frame %1").arg(_dialog.frame.name)
                            onClicked: {
                                _page._frameConfig.rawValue = _dialog.frame.value
                                _dialog.close()
                            }
                        }
                    }
                }
            }

            Component {
                id: _changesDialog

                OBKPopupDialog {
                    objectName: "subFrame_changesDialog"
                    title: qsTr("Load Frame Parameters")
                    buttons: Dialog.Apply | Dialog.Cancel
                    onAccepted: _controller.applyPendingChanges()
                    onRejected: _controller.discardPendingChanges()

                    ColumnLayout {
                        spacing: ScreenTools.defaultFontPixelHeight / 2

                        OBKLabel {
                            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 50
                            wrapMode: Text.WordWrap
                            text: qsTr("The frame's parameter file changes these parameters. Apply writes them to the vehicle.")
                        }
                        Repeater {
                            model: _controller.pendingChanges

                            OBKLabel {
                                required property var modelData
                                objectName: "subFrame_change_" + modelData.name
                                text: modelData.name + ": " + modelData.current + " \u2192 " + modelData.value
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            OBKLabel {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Select the frame that matches the motor layout of your vehicle.")
            }

            OBKLabel {
                visible: _controller.loading
                text: qsTr("Downloading the frame's parameters...")
            }

            Flow {
                Layout.fillWidth: true
                spacing: _page._spacing

                Repeater {
                    model: _page._frames

                    Rectangle {
                        id: _box
                        required property var modelData
                        readonly property bool _selected: !!_page._frameConfig && _page._frameConfig.rawValue === modelData.value

                        objectName: "subFrame_frame_" + modelData.value
                        width: _page._boxWidth
                        height: ScreenTools.defaultFontPixelHeight * 14
                        color: _selected ? _palette.buttonHighlight : _palette.windowShade
                        radius: ScreenTools.defaultFontPixelWidth / 2

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: ScreenTools.defaultFontPixelWidth

                            OBKLabel {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                text: _box.modelData.name
                                color: _box._selected ? _palette.buttonHighlightText : _palette.text
                            }
                            Image {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                source: _box.modelData.picture
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            enabled: !_controller.loading
                            onClicked: _page._choose(_box.modelData)
                        }
                    }
                }
            }
        }
    }
}
