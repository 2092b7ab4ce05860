import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import OBK
import Orbisk.Controls

// The log's parameters, explained by the firmware's metadata, with a search and "Changed only".
ColumnLayout {
    id: root
    objectName: "logViewerParametersTab"

    required property var parser
    property string _query: ""
    property var shown: []

    function format(parameter, value) {
        if (value === undefined || value === null || value === "") {
            return qsTr("N/A")
        }
        const strings = parameter.enumStrings || []
        const values = parameter.enumValues || []
        if (strings.length > 0 && strings.length === values.length) {
            for (let i = 0; i < values.length; ++i) {
                if (Number(values[i]) === Number(value)) {
                    return strings[i] + " (" + Math.round(Number(value)) + ")"
                }
            }
        }
        let text
        if (parameter.decimalPlaces !== undefined && parameter.decimalPlaces >= 0) {
            text = Number(value).toFixed(parameter.decimalPlaces)
        } else if (parameter.isFloat) {
            text = Number(value).toFixed(6)
        } else {
            text = String(Math.round(Number(value)))
        }
        return parameter.units ? text + " " + parameter.units : text
    }

    function applyFilter() {
        const out = []
        for (const parameter of parser.parameters) {
            if (changedOnly.checked && parameter.hasDefault && parameter.isDefault) {
                continue
            }
            const haystack = (parameter.name + " " + format(parameter, parameter.value) + " "
                              + (parameter.shortDescription || "")).toLowerCase()
            if (_query !== "" && haystack.indexOf(_query) < 0) {
                continue
            }
            out.push(parameter)
        }
        shown = out
    }

    Connections {
        target: root.parser
        function onParametersChanged() { root.applyFilter() }
    }

    RowLayout {
        Layout.fillWidth: true
        OBKCheckBoxSlider {
            id: changedOnly
            objectName: "logViewerChangedOnly"
            text: qsTr("Changed only")
            checked: true
            onCheckedChanged: root.applyFilter()
        }
        OBKTextField {
            id: search
            objectName: "logViewerParameterSearch"
            Layout.fillWidth: true
            Layout.rightMargin: ScreenTools.defaultFontPixelWidth
            placeholderText: qsTr("Search")
            onTextChanged: text.trim() === "" ? apply() : timer.restart()
            onAccepted: apply()
            function apply() { root._query = text.trim().toLowerCase(); root.applyFilter() }
        }
    }

    Timer {
        id: timer
        interval: 250
        onTriggered: search.apply()
    }

    ListView {
        objectName: "logViewerParameterList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: root.shown

        delegate: RowLayout {
            width: ListView.view.width
            readonly property bool differs: modelData.hasDefault === true && modelData.isDefault === false
            Rectangle {
                width: 8; height: 8; radius: 4
                color: "orange"
                opacity: differs ? 1 : 0
            }
            OBKLabel {
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 20
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 20
                elide: Text.ElideRight
                text: modelData.name
                font.bold: differs
                textFormat: Text.PlainText
            }
            OBKLabel {
                Layout.preferredWidth: ScreenTools.defaultFontPixelWidth * 34
                Layout.maximumWidth: ScreenTools.defaultFontPixelWidth * 34
                elide: Text.ElideRight
                text: root.format(modelData, modelData.value)
                      + (modelData.hasDefault ? qsTr(" (default: %1)").arg(root.format(modelData, modelData.defaultValue)) : "")
                textFormat: Text.PlainText
            }
            OBKLabel {
                Layout.fillWidth: true
                text: modelData.shortDescription || ""
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
        }
    }
}
