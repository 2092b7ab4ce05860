import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The indicators named by the plug-ins' lists, in list order. Made as direct children of the
// row, so that an indicator that hides itself takes no room and no spacing.
RowLayout {
    id: root

    property var sources: []
    // Sources the tool bar shows in a place of their own.
    property var hostedElsewhere: []

    property var _items: []

    spacing: ScreenTools.defaultFontPixelWidth * 1.5

    function _rebuild() {
        for (const item of _items) {
            // Out of the layout at once: a deferred destroy leaves a dying child in the row, and
            // the next relayout reads its layout properties.
            item.visible = false
            item.parent = null
            item.destroy()
        }
        const items = []
        for (const source of sources) {
            const url = source.toString()
            if (hostedElsewhere.indexOf(url) !== -1) {
                continue
            }
            const component = Qt.createComponent(url)
            if (component.status !== Component.Ready) {
                // Indicators of features still to come are listed before their files exist.
                if (component.errorString().indexOf("No such file") === -1) {
                    console.warn("Tool bar indicator failed to load:", url, component.errorString())
                }
                continue
            }
            const item = component.createObject(root)
            if (item) {
                items.push(item)
            }
        }
        _items = items
    }

    // Built after the row has completed, once per turn of the event loop however often the list
    // changes: indicators made while the layout itself is still being completed crash its first
    // relayout in Qt 6.4.
    onSourcesChanged: Qt.callLater(_rebuild)
    Component.onCompleted: Qt.callLater(_rebuild)
}
