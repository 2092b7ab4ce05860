import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.AnalyzeView
import Orbisk.Controls

// Every message the systems send: the list on the left with rates, the selected message's
// fields on the right, and two charts of chosen fields below them.
AnalyzePage {
    id: root
    objectName: "mavlinkMessageViewPage"

    pageDescription: qsTr("Inspect real time MAVLink messages.")
    allowPopout: true

    readonly property alias controller: controller
    readonly property var system: controller.activeSystem
    readonly property var message: system && system.selected >= 0 && system.selected < system.messages.count
                                   ? system.messages.get(system.selected) : null
    property int componentFilter: 0
    readonly property var rates: [-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 25, 50, 100]

    MAVLinkMessageViewController { id: controller }

    RowLayout {
        anchors.fill: parent
        spacing: ScreenTools.defaultFontPixelWidth

        ColumnLayout {
            Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 40
            Layout.fillHeight: true
            OBKComboBox {
                objectName: "messageViewSystem"
                Layout.fillWidth: true
                model: controller.systemNames
                onActivated: (index) => controller.setActiveSystem(controller.systems.get(index).id)
            }
            OBKComboBox {
                objectName: "messageViewComponent"
                Layout.fillWidth: true
                model: root.system ? root.system.compIDsStr : []
                onActivated: (index) => root.componentFilter = index
            }
            ListView {
                id: messageList
                objectName: "messageViewMessages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: root.system ? root.system.messages : null
                delegate: OBKButton {
                    required property var object
                    required property int index
                    readonly property bool shownHere: root.componentFilter === 0
                        || (root.system && object.compId === root.system.compIDs[root.componentFilter - 1])
                    objectName: "messageViewMessage_" + object.name
                    visible: shownHere
                    height: shownHere ? implicitHeight : 0
                    width: messageList.width
                    checkable: true
                    checked: object.selected
                    text: object.name + "  " + object.actualRateHz.toFixed(1) + qsTr("Hz")
                    onClicked: root.system.selected = index
                }
            }
        }

        ColumnLayout {
            id: rightColumn
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridLayout {
                visible: !!root.message
                columns: 2
                OBKLabel { text: qsTr("Message:") }
                OBKLabel { objectName: "messageViewMessageName"; text: root.message ? root.message.name + " (" + root.message.id + ")" : "" }
                OBKLabel { text: qsTr("Component:") }
                OBKLabel { text: root.message ? root.message.compId : "" }
                OBKLabel { text: qsTr("Count:") }
                OBKLabel { text: root.message ? root.message.count : "" }
                OBKLabel { text: qsTr("Actual Rate:") }
                OBKLabel { text: root.message ? root.message.actualRateHz.toFixed(1) + qsTr("Hz") : "" }
                OBKLabel { text: qsTr("Set Rate:") }
                // The rate the vehicle reports; one the list lacks is shown as it is.
                OBKComboBox {
                    objectName: "messageViewSetRate"
                    readonly property int reported: root.message ? root.message.targetRateHz : 0
                    currentIndex: root.rates.indexOf(reported)
                    displayText: currentIndex >= 0 ? currentText : qsTr("%1Hz").arg(reported)
                    model: root.rates.map(rate => rate === -1 ? qsTr("Disabled") : rate === 0 ? qsTr("Default") : qsTr("%1Hz").arg(rate))
                    onActivated: (index) => {
                        controller.setMessageInterval(root.rates[index])
                        currentIndex = Qt.binding(() => root.rates.indexOf(reported))
                    }
                }
            }

            // Every field in view when there is room for them: a list a few rows high above an
            // empty chart area hid most of a message. Once a chart has a field, the list keeps at
            // most half the column and the charts take the rest.
            ListView {
                id: fieldList
                objectName: "messageViewFields"
                readonly property real _fewRows: ScreenTools.defaultFontPixelHeight * 6
                readonly property real _room: chart1.hasFields || chart2.hasFields ? Math.max(_fewRows, rightColumn.height / 2)
                                                                                   : Math.max(contentHeight, _fewRows)
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: Math.min(contentHeight, _room)
                Layout.minimumHeight: Math.min(contentHeight, _fewRows)
                Layout.maximumHeight: _room
                clip: true
                ScrollBar.vertical: ScrollBar {}
                model: root.message ? root.message.fields : null
                delegate: RowLayout {
                    required property var object
                    width: fieldList.width
                    OBKLabel { text: object.name; Layout.preferredWidth: fieldList.width * 0.3; elide: Text.ElideRight }
                    OBKLabel { text: object.value; Layout.fillWidth: true; elide: Text.ElideRight }
                    OBKLabel { text: object.type; Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 10 }
                    Repeater {
                        model: [chart1, chart2]
                        OBKCheckBox {
                            required property var modelData
                            readonly property bool here: !!object.series && object.chartIndex === modelData.chartIndex
                            objectName: "messageViewPlot" + modelData.chartIndex + "_" + object.name
                            text: qsTr("Plot %1").arg(modelData.chartIndex + 1)
                            enabled: here || modelData.canAdd(object)
                            checked: here
                            onClicked: {
                                if (here) {
                                    modelData.remove(object)
                                } else {
                                    modelData.add(object)
                                }
                                checked = Qt.binding(() => here)
                            }
                        }
                    }
                }
            }

            // A chart takes room only once it has a field.
            MAVLinkMessageViewChart {
                id: chart1
                visible: hasFields
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * 7
                inspectorController: controller
                chartIndex: 0
            }
            MAVLinkMessageViewChart {
                id: chart2
                visible: hasFields
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: ScreenTools.defaultFontPixelHeight * 7
                inspectorController: controller
                chartIndex: 1
            }
            OBKLabel {
                objectName: "messageViewChartHint"
                visible: !chart1.hasFields && !chart2.hasFields
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
                text: qsTr("Tick a field's Plot 1 or Plot 2 box to chart it.")
            }
        }
    }
}
