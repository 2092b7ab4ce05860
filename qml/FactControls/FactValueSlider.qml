import QtQuick
import QtQuick.Controls

import Orbisk
import Orbisk.Controls

// A wheel of values around the fact's value, stepping by the fact's increment.
// Clicking a side value takes it; clicking the centre opens the value editor.
Rectangle {
    id: control

    property var fact: null
    property int digitCount: 4
    property int incrementSlots: 1

    property var _model: fact ? fact.valueSliderModel() : null
    readonly property int _visibleSlots: incrementSlots * 2 + 1
    readonly property real _margin: (ScreenTools.implicitTextFieldHeight - ScreenTools.defaultFontPixelHeight) / 2
    readonly property int _digits: Math.max(digitCount, _model ? String(_model.initialValueAtPrecision ?? "").length : 0)
    readonly property real _slotWidth: (_digits + 1 + (fact ? fact.units.length : 0)) * ScreenTools.defaultFontPixelWidth
                                       + _margin * 2
    readonly property real _slotHeight: ScreenTools.implicitTextFieldHeight

    implicitWidth: _slotWidth * _visibleSlots
    implicitHeight: _slotHeight
    color: _palette.textField
    clip: true

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    // The model's value window comes with the fact's slider model; without it the wheel stays empty.
    readonly property bool _modelReady: _model !== null && typeof _model.resetInitialValue === "function"

    function _reset() {
        if (!_modelReady) {
            return
        }
        const index = _model.resetInitialValue()
        _list.positionViewAtIndex(index, ListView.Center)
        _list.currentIndex = index
    }

    function _takeCentre() {
        const index = _list.indexAt(_list.contentX + _list.width / 2, _slotHeight / 2)
        if (_modelReady && index >= 0) {
            fact.value = _model.valueAtModelIndex(index)
        }
    }

    OBKListView {
        id: _list
        objectName: "valueWheel"
        anchors.fill: parent
        orientation: ListView.Horizontal
        model: control._model
        snapMode: ListView.SnapToItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: control._slotWidth * control.incrementSlots
        preferredHighlightEnd: preferredHighlightBegin + control._slotWidth
        maximumFlickVelocity: 2500 / 2
        onMovementEnded: control._takeCentre()

        delegate: Item {
            width: control._slotWidth
            height: control._slotHeight

            OBKLabel {
                anchors.centerIn: parent
                text: Number(model.value).toFixed(control.fact ? control.fact.decimalPlaces : 0)
                      + " " + (control.fact ? control.fact.units : "")
                color: _palette.textFieldText
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (index === _list.currentIndex) {
                        _editorFactory.open({ title: qsTr("Value Details"), fact: control.fact,
                                              setFocus: !ScreenTools.isMobile })
                    } else {
                        _list.currentIndex = index
                        control.fact.value = control._model.valueAtModelIndex(index)
                    }
                }
            }
        }
    }

    Rectangle {
        x: control._slotWidth * control.incrementSlots
        width: control._slotWidth
        height: control._slotHeight
        color: "transparent"
        border.width: 3
        border.color: _palette.brandingBlue
    }

    Rectangle {
        width: control._slotWidth * control.incrementSlots
        height: control._slotHeight
        color: _palette.textField
        opacity: 0.5
    }

    Rectangle {
        x: control._slotWidth * (control.incrementSlots + 1)
        width: control._slotWidth * control.incrementSlots
        height: control._slotHeight
        color: _palette.textField
        opacity: 0.5
    }

    Connections {
        target: control.fact
        function onValueChanged() { control._reset() }
    }

    Component.onCompleted: _reset()

    OBKPopupDialogFactory {
        id: _editorFactory
        dialogComponent: Component { ParameterEditorDialog { } }
    }
}
