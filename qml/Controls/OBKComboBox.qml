import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

import Orbisk
import Orbisk.Controls

T.ComboBox {
    id: control

    property bool sizeToContents: false
    property string alternateText: ""

    property real _popupWidth: width
    property real _widestText: 0
    readonly property bool _highlighted: enabled && pressed

    padding: ScreenTools.comboBoxPadding
    spacing: ScreenTools.defaultFontPixelWidth
    font.family: ScreenTools.normalFontFamily
    font.pointSize: ScreenTools.defaultFontPointSize
    hoverEnabled: !ScreenTools.isMobile
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            (sizeToContents ? _widestText : implicitContentWidth) + leftPadding + rightPadding + spacing + indicator.width)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, implicitContentHeight + topPadding + bottomPadding)

    OBKPalette { id: _palette; colorGroupEnabled: control.enabled }

    TextMetrics { id: _metrics; font: control.font }

    function _itemText(index) {
        return control.textAt(index)
    }

    function _measure() {
        if (!sizeToContents || count === 0) {
            return
        }
        let widest = 0
        for (let i = 0; i < count; i++) {
            _metrics.text = _itemText(i)
            // The advance, as the text is laid out: the tight bounding width is a pixel or two
            // less, and the chosen text was cut to "Disabl...".
            widest = Math.max(widest, Math.ceil(_metrics.advanceWidth))
        }
        _widestText = widest
        _popupWidth = widest + _delegatePadding * 2
    }

    readonly property real _delegatePadding: ScreenTools.defaultFontPixelWidth
    onModelChanged: _measure()
    onCountChanged: _measure()
    Component.onCompleted: _measure()

    // Item text: the model's textRole field, else that field of modelData, else modelData.
    function _delegateText(itemModel, itemData) {
        if (!textRole) {
            return itemData
        }
        if (itemModel && itemModel[textRole] !== undefined) {
            return itemModel[textRole]
        }
        return itemData ? itemData[textRole] : ""
    }

    delegate: ItemDelegate {
        width: control.sizeToContents ? control._popupWidth : control.width
        height: Math.round(_delegateLabel.implicitHeight * 1.75)
        leftPadding: control._delegatePadding
        rightPadding: control._delegatePadding
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            id: _delegateLabel
            text: control._delegateText(model, modelData)
            font: control.font
            verticalAlignment: Text.AlignVCenter
            color: index === control.currentIndex ? _palette.buttonHighlightText : _palette.buttonText
        }

        background: Rectangle {
            color: index === control.currentIndex ? _palette.buttonHighlight : _palette.button
        }
    }

    indicator: OBKColoredImage {
        x: control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: ScreenTools.defaultFontPixelWidth
        height: width
        source: "/qmlimages/arrow-down.png"
        color: _palette.buttonText
    }

    contentItem: Text {
        rightPadding: control.indicator.width + control.spacing
        text: control.alternateText !== "" ? control.alternateText : control.displayText
        font: control.font
        color: _palette.buttonText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: ScreenTools.implicitComboBoxWidth
        implicitHeight: ScreenTools.implicitComboBoxHeight
        radius: ScreenTools.defaultBorderRadius
        color: _palette.button
        border.width: _palette.globalTheme === OBKPalette.Light ? 1 : 0
        border.color: _palette.buttonBorder

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: _palette.buttonHighlight
            opacity: control._highlighted ? 1 : (control.enabled && control.hovered ? 0.2 : 0)
        }
    }

    popup: T.Popup {
        id: _popup
        objectName: "popup"

        readonly property real _margin: 6
        readonly property var _window: control.Window.window
        readonly property real _boxTop: control.mapToItem(null, 0, 0).y
        readonly property real _spaceBelow: _window ? _window.height - (_boxTop + control.height) - _margin : 0
        readonly property real _spaceAbove: _boxTop - _margin
        readonly property real _listHeight: _list.contentHeight + topPadding + bottomPadding
        readonly property bool _above: _window !== null && _listHeight > _spaceBelow && _spaceAbove > _spaceBelow

        width: control.sizeToContents ? control._popupWidth : control.width
        height: Math.min(_listHeight, _above ? _spaceAbove : Math.max(_spaceBelow, 0))
        y: _above ? -height : control.height
        x: {
            if (!_window) {
                return 0
            }
            const left = control.mapToItem(null, 0, 0).x
            const shift = Math.max(0, left + width - _window.width)
            return -Math.min(shift, left)
        }
        padding: 1

        contentItem: ListView {
            id: _list
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            color: _palette.window
            border.width: 1
            border.color: _palette.text
        }
    }
}
