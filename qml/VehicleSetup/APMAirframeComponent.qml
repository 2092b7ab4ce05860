import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls

// ArduPilot's frame page: one box per frame class, with the frame types of the chosen class.
SetupPage {
    id: root
    objectName: "apmAirframeComponent"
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
            readonly property var _frameClass: _controller.getParameterFact(-1, "FRAME_CLASS")
            readonly property var _frameType: _controller.parameterExists(-1, "FRAME_TYPE") ? _controller.getParameterFact(-1, "FRAME_TYPE", false) : null
            readonly property bool _frameTypeAvailable: !!_frameType && !!_vehicle && _vehicle.multiRotor
            readonly property real _spacing: ScreenTools.defaultFontPixelWidth
            readonly property int _columns: Math.max(1, Math.floor((width + _spacing) / (ScreenTools.defaultFontPixelWidth * 20 + _spacing)))
            readonly property real _boxWidth: (width - (_columns - 1) * _spacing) / _columns

            function _picture(path) {
                return "qrc:" + (path.endsWith(".svg") ? path : path + ".svg")
            }

            OBKLabel {
                objectName: "apmAirframe_help"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.bold: true
                text: {
                    let current
                    if (!_page._frameClass || _page._frameClass.rawValue === 0) {
                        current = qsTr("Airframe is currently not set.")
                    } else {
                        current = qsTr("Currently set to frame class '%1'").arg(_page._frameClass.enumStringValue)
                        if (_page._frameTypeAvailable) {
                            current += qsTr(" and frame type '%2'").arg(_page._frameType.enumStringValue)
                        }
                        current += "."
                    }
                    return current + qsTr(" To change this configuration, select the desired frame class below and then reboot the vehicle.")
                }
            }

            Flow {
                Layout.fillWidth: true
                spacing: _page._spacing

                Repeater {
                    model: _controller.frameClassModel

                    Rectangle {
                        id: _box
                        required property var object
                        readonly property bool _selected: !!_page._frameClass && _page._frameClass.rawValue === object.frameClass
                        readonly property bool _typeShown: _selected && _page._frameTypeAvailable && object.frameTypeSupported
                        readonly property bool _typeInvalid: _typeShown && object.frameTypeEnumValues.indexOf(object.frameType) === -1

                        objectName: "apmAirframe_class_" + object.frameClass
                        width: _page._boxWidth
                        height: ScreenTools.defaultFontPixelHeight * 14
                        // The chosen frame's picture is drawn in the highlight colour: on a highlight-filled
                        // box it vanished. The choice shows as a highlight frame round the box instead.
                        color: _palette.windowShade
                        border.color: _selected ? _palette.buttonHighlight : "transparent"
                        border.width: _selected ? Math.max(2, ScreenTools.defaultFontPixelWidth / 3) : 0
                        radius: ScreenTools.defaultFontPixelWidth / 2

                        function _choose() {
                            if (_selected && !_typeInvalid) {
                                return
                            }
                            if (_page._frameTypeAvailable && object.defaultFrameType !== -1) {
                                _page._frameType.rawValue = object.defaultFrameType
                            }
                            _page._frameClass.rawValue = object.frameClass
                        }

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: ScreenTools.defaultFontPixelWidth
                            opacity: _box._typeInvalid ? 0.5 : 1
                            spacing: ScreenTools.defaultFontPixelHeight / 4

                            // A long class name ("Dynamic Scripting Matrix") takes a second line.
                            OBKLabel {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                text: _box.object.name
                                color: _box._selected ? _palette.buttonHighlight : _palette.text
                                font.bold: _box._selected
                            }
                            Image {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                fillMode: Image.PreserveAspectFit
                                smooth: true
                                mipmap: true
                                sourceSize.height: height
                                source: _page._picture(_box._selected ? _box.object.imageResource : _box.object.imageResourceDefault)
                            }
                            OBKLabel {
                                visible: _box._typeShown
                                text: qsTr("Frame Type")
                            }
                            OBKComboBox {
                                objectName: "apmAirframe_frameType_" + _box.object.frameClass
                                Layout.fillWidth: true
                                visible: _box._typeShown
                                model: _box.object.frameTypeEnumStrings
                                currentIndex: _box.object.frameTypeEnumValues.indexOf(_box.object.frameType)
                                onActivated: (index) => {
                                    _page._frameType.rawValue = _box.object.frameTypeEnumValues[index]
                                }
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            // The frame type list takes its own clicks.
                            enabled: !_box._selected || _box._typeInvalid
                            onClicked: _box._choose()
                        }

                        OBKLabel {
                            objectName: "apmAirframe_invalidType_" + _box.object.frameClass
                            anchors.centerIn: parent
                            width: parent.width - ScreenTools.defaultFontPixelWidth * 2
                            visible: _box._typeInvalid
                            wrapMode: Text.WordWrap
                            horizontalAlignment: Text.AlignHCenter
                            font.bold: true
                            text: qsTr("Invalid setting for FRAME_TYPE. Click to Reset.")
                        }
                    }
                }
            }
        }
    }
}
