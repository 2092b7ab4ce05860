import QtQuick
import QtQuick.Layouts

import OBK
import Orbisk
import Orbisk.Controls
import Orbisk.FactControls

// The frame of a PX4 tuning page: optional parameter rows with a help link above the chart and
// its gain sliders.
ColumnLayout {
    id: root
    spacing: ScreenTools.defaultFontPixelHeight / 2

    property real availableWidth: width
    property real availableHeight: height
    property string title: ""
    property int tuningMode: 0
    property string unit: ""
    property real chartDisplaySec: 8
    property bool showAutoModeChange: false
    property bool showAutoTuning: false
    property bool useAutoTuning: false
    property var axis: []
    // Rows above the chart: { param, label, combo, link }; a row shows only when its parameter exists.
    property var header: []

    readonly property int modeRateAndAttitude: 1
    readonly property int modeVelocityAndPosition: 2

    FactPanelController { id: _controller }

    // A telemetry value of the vehicle by path, "rollRate" or "setpoint.rollRate".
    function _telemetry(path) {
        let object = _controller.vehicle
        for (const part of path.split(".")) {
            if (!object) {
                return NaN
            }
            object = object[part]
        }
        return object && object.rawValue !== undefined ? object.rawValue : NaN
    }

    Repeater {
        model: root.header.filter(row => _controller.parameterExists(-1, row.param))

        RowLayout {
            required property var modelData
            spacing: ScreenTools.defaultFontPixelWidth

            OBKLabel { text: modelData.label }
            Loader {
                sourceComponent: modelData.combo ? _comboComponent : _fieldComponent
                property var _fact: _controller.getParameterFact(-1, modelData.param, false)
            }
            OBKLabel {
                visible: modelData.link !== ""
                text: "<a href=\"" + modelData.link + "\">" + qsTr("(Help)") + "</a>"
                // Styled, not rich, text: rich text keeps its own dark link blue whatever linkColor
                // says, and it could not be read on the dark palette.
                textFormat: Text.StyledText
                linkColor: _linkPalette.buttonHighlight
                onLinkActivated: (link) => Qt.openUrlExternally(link)

                OBKPalette { id: _linkPalette }
            }
        }
    }

    Component { id: _comboComponent; FactComboBox { fact: parent ? parent._fact : null; indexModel: false } }
    Component { id: _fieldComponent; FactTextField { fact: parent ? parent._fact : null } }

    PIDTuning {
        objectName: "px4Tuning_chart"
        Layout.fillWidth: true
        Layout.fillHeight: true
        availableWidth: root.availableWidth
        availableHeight: root.availableHeight
        title: root.title
        tuningMode: root.tuningMode
        unit: root.unit
        chartDisplaySec: root.chartDisplaySec
        showAutoModeChange: root.showAutoModeChange
        showAutoTuning: root.showAutoTuning
        useAutoTuning: root.useAutoTuning
        axis: root.axis
    }
}
