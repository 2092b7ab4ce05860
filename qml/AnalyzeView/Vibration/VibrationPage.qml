import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk.Controls
import Orbisk.AnalyzeView

// The vehicle's vibration on three axes against the 30 and 60 marks, and its accelerometer clip
// counts.
AnalyzePage {
    id: root
    objectName: "vibrationPage"

    readonly property var _vehicle: Orbisk.multiVehicleManager.activeVehicle ? Orbisk.multiVehicleManager.activeVehicle
                                                                             : Orbisk.multiVehicleManager.offlineEditingVehicle
    readonly property var _vibration: _vehicle ? _vehicle.vibration : null
    readonly property real _maxValue: 90
    readonly property bool available: !!_vibration && !isNaN(_vibration.xAxis.rawValue)

    pageDescription: qsTr("Analyze vibration associated with your vehicle.")
    allowPopout: true

    OBKPalette { id: vibrationPalette; colorGroupEnabled: true }

    RowLayout {
        anchors.fill: parent
        anchors.margins: ScreenTools.defaultFontPixelWidth
        spacing: ScreenTools.defaultFontPixelWidth * 3

        // The bars' scale, level with them: the marks alone said nothing of what they stand for.
        ColumnLayout {
            objectName: "vibrationScale"
            Layout.fillHeight: true

            Item {
                id: scaleArea
                Layout.fillHeight: true
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 3

                Repeater {
                    model: [0, 30, 60, 90]
                    OBKLabel {
                        anchors.right: parent.right
                        // Centred on its mark; the ends stay inside the scale.
                        y: Math.max(0, Math.min(scaleArea.height - height,
                                                scaleArea.height * (1 - modelData / root._maxValue) - height / 2))
                        text: modelData
                    }
                }
            }
            // As high as the bars' labels, so that the scale ends where the bars do.
            OBKLabel { text: " " }
        }

        Repeater {
            model: [
                { name: "X", label: qsTr("X (%1)"), fact: root._vibration ? root._vibration.xAxis : null },
                { name: "Y", label: qsTr("Y (%1)"), fact: root._vibration ? root._vibration.yAxis : null },
                { name: "Z", label: qsTr("Z (%1)"), fact: root._vibration ? root._vibration.zAxis : null }
            ]

            ColumnLayout {
                Layout.fillHeight: true
                readonly property real value: modelData.fact ? modelData.fact.rawValue : NaN

                Rectangle {
                    id: bar
                    objectName: "vibrationBar" + modelData.name
                    Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 3
                    Layout.fillHeight: true
                    color: "transparent"
                    border.color: vibrationPalette.text
                    readonly property real fill: isNaN(parent.value) ? 0 : Math.max(0, Math.min(root._maxValue, parent.value)) / root._maxValue

                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.margins: 1
                        height: (parent.height - 2) * bar.fill
                        color: vibrationPalette.text
                    }

                    Repeater {
                        model: [30, 60]
                        Rectangle {
                            x: -2
                            width: bar.width + 4
                            height: 2
                            y: bar.height - bar.height * modelData / root._maxValue
                            color: "red"
                        }
                    }
                }

                OBKLabel {
                    objectName: "vibrationLabel" + modelData.name
                    Layout.alignment: Qt.AlignHCenter
                    text: modelData.label.arg(isNaN(parent.value) ? "" : Math.round(parent.value))
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            OBKLabel { text: qsTr("Clip count"); font.bold: true }
            OBKLabel { objectName: "vibrationClip1"; text: qsTr("Accel 1: %1").arg(root._vibration ? root._vibration.clipCount1.rawValue : "") }
            OBKLabel { objectName: "vibrationClip2"; text: qsTr("Accel 2: %1").arg(root._vibration ? root._vibration.clipCount2.rawValue : "") }
            OBKLabel { objectName: "vibrationClip3"; text: qsTr("Accel 3: %1").arg(root._vibration ? root._vibration.clipCount3.rawValue : "") }
        }

        Item { Layout.fillWidth: true }
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.available
        color: vibrationPalette.window
        opacity: 0.75

        OBKLabel {
            objectName: "vibrationNotAvailable"
            anchors.centerIn: parent
            text: qsTr("Not Available")
            font.pointSize: ScreenTools.largeFontPointSize
        }
    }
}
