import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// The frame of one vehicle-setup page: heading, the page content in a flickable, and a veil while
// the vehicle's state forbids changing its setup.
Item {
    id: root

    property alias pageComponent: _pageLoader.sourceComponent
    // The setup component the page belongs to (name, description, what it allows in the air).
    property var vehicleComponent: null
    property string pageName: vehicleComponent ? vehicleComponent.name : ""
    property string pageDescription: vehicleComponent ? vehicleComponent.description : ""
    property bool showAdvanced: false
    property alias advanced: _advancedCheckBox.checked
    property string sectionNameFilter: ""
    property real availableWidth: width - _pageLoader.x
    property real availableHeight: height - _pageLoader.y

    // The active vehicle; tests give a stand-in.
    property var _vehicle: Orbisk.multiVehicleManager ? Orbisk.multiVehicleManager.activeVehicle : null
    readonly property bool _armed: _vehicle ? _vehicle.armed : false
    readonly property bool _flying: _vehicle ? _vehicle.flying && !_vehicle.rover : false
    readonly property bool _disabledWhileArmed: _armed && !(vehicleComponent && vehicleComponent.allowSetupWhileArmed)
    readonly property bool _disabledWhileFlying: _flying && !(vehicleComponent && vehicleComponent.allowSetupWhileFlying)
    readonly property bool _disabled: _disabledWhileArmed || _disabledWhileFlying

    // Whether sectionVisible answers for the content itself: not while it is still loading.
    readonly property bool sectionsKnown: _pageLoader.status === Loader.Ready

    // Whether the content shows a section; content without sections shows everything.
    function sectionVisible(name) {
        const content = _pageLoader.item
        return content && typeof content.sectionVisible === "function" ? content.sectionVisible(name) : true
    }

    OBKPalette { id: _palette; colorGroupEnabled: !root._disabled }

    OBKFlickable {
        id: _flickable
        objectName: "setupPageFlickable"
        anchors.fill: parent
        contentWidth: Math.max(_pageLoader.item ? _pageLoader.item.width : 0, width)
        // Up to the content's bottom, its top margin included: without it the last row (the
        // actuators' sixteenth channel) could not be scrolled wholly into view.
        contentHeight: _pageLoader.y + (_pageLoader.item ? _pageLoader.item.height : 0)
        clip: true

        RowLayout {
            id: _header
            objectName: "setupPage_header"
            width: _flickable.width
            layoutDirection: Qt.RightToLeft
            spacing: ScreenTools.defaultFontPixelWidth

            OBKCheckBox {
                id: _advancedCheckBox
                objectName: "setupPage_advanced"
                visible: root.showAdvanced
                text: qsTr("Advanced")
            }

            OBKLabel {
                objectName: "setupPage_disabledLabel"
                visible: root._disabled
                color: _palette.warningText
                text: qsTr("Disabled while the vehicle is %1").arg(root._disabledWhileFlying ? qsTr("flying") : qsTr("armed"))
            }

            OBKLabel {
                objectName: "setupPage_description"
                Layout.fillWidth: true
                visible: !ScreenTools.isShortScreen && text !== ""
                wrapMode: Text.WordWrap
                text: root.pageDescription
            }
        }

        Loader {
            id: _pageLoader
            objectName: "setupPage_content"
            anchors.top: _header.bottom
            anchors.topMargin: ScreenTools.defaultFontPixelHeight / 2
            enabled: !root._disabled

            onLoaded: {
                if (item.sectionNameFilter !== undefined) {
                    item.sectionNameFilter = Qt.binding(() => root.sectionNameFilter)
                }
                if (typeof item.setupPageCompleted === "function") {
                    item.setupPageCompleted()
                }
            }
        }
    }

    Rectangle {
        objectName: "setupPage_veil"
        anchors.fill: parent
        visible: root._disabled
        color: "black"
        opacity: 0.5
    }
}
