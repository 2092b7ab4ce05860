import QtQuick
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// Figures of the current item, the whole mission and the batteries it needs.
RowLayout {
    id: root

    property var missionController: null

    readonly property var _item: missionController ? missionController.currentPlanViewItem : null
    readonly property bool _itemValues: !!_item && !_item.homePosition && _item.specifiesCoordinate
    readonly property var _units: Orbisk.unitsConversion
    readonly property string _na: qsTr("N/A")

    spacing: ScreenTools.defaultFontPixelWidth * 2

    function _distance(meters) {
        if (isNaN(meters) || meters < 0) {
            return _na
        }
        if (!_units) {
            return meters.toFixed(1) + " m"
        }
        return _units.metersToAppSettingsHorizontalDistanceUnits(meters).toFixed(1) + " "
               + _units.appSettingsHorizontalDistanceUnitsString
    }
    function _altitude(meters) {
        if (isNaN(meters)) {
            return _na
        }
        if (!_units) {
            return meters.toFixed(1) + " m"
        }
        return _units.metersToAppSettingsVerticalDistanceUnits(meters).toFixed(1) + " "
               + _units.appSettingsVerticalDistanceUnitsString
    }
    function _angle(degrees) { return isNaN(degrees) ? _na : Math.round(degrees) + "\u00B0" }
    function _time(seconds) {
        if (isNaN(seconds) || seconds <= 0) {
            return "00:00:00"
        }
        const h = Math.floor(seconds / 3600)
        const m = Math.floor((seconds % 3600) / 60)
        const s = Math.floor(seconds % 60)
        return [h, m, s].map(v => String(v).padStart(2, "0")).join(":")
    }

    GridLayout {
        objectName: "missionStatsSelected"
        columns: 2
        Layout.alignment: Qt.AlignTop
        OBKLabel { text: qsTr("Selected Waypoint"); font.bold: true; Layout.columnSpan: 2 }
        OBKLabel { text: qsTr("Alt diff:") }
        OBKLabel { text: root._itemValues ? root._altitude(root._item.altDifference) : root._na }
        OBKLabel { text: qsTr("Gradient:") }
        OBKLabel {
            text: root._itemValues && root._item.distance > 0
                  ? (Math.atan(root._item.altDifference / root._item.distance) * 180 / Math.PI).toFixed(1) + "\u00B0" : root._na
        }
        OBKLabel { text: qsTr("Azimuth:") }
        OBKLabel { text: root._itemValues ? root._angle(root._item.azimuth) : root._na }
        OBKLabel { text: qsTr("Heading:") }
        OBKLabel { text: root._itemValues ? root._angle(root._item.missionVehicleYaw) : root._na }
        OBKLabel { text: qsTr("Dist prev WP:") }
        OBKLabel { text: root._itemValues ? root._distance(root._item.distance) : root._na }
    }

    GridLayout {
        objectName: "missionStatsTotal"
        columns: 2
        Layout.alignment: Qt.AlignTop
        OBKLabel { text: qsTr("Total Mission"); font.bold: true; Layout.columnSpan: 2 }
        OBKLabel { text: qsTr("Distance:") }
        OBKLabel { text: root.missionController ? root._distance(root.missionController.missionTotalDistance) : root._na }
        OBKLabel { text: qsTr("Max telem dist:") }
        OBKLabel { text: root.missionController ? root._distance(root.missionController.missionMaxTelemetry) : root._na }
        OBKLabel { text: qsTr("Time:") }
        OBKLabel { text: root.missionController ? root._time(root.missionController.missionTime) : root._na }
    }

    GridLayout {
        objectName: "missionStatsBattery"
        columns: 2
        Layout.alignment: Qt.AlignTop
        OBKLabel { text: qsTr("Battery"); font.bold: true; Layout.columnSpan: 2 }
        OBKLabel { text: qsTr("Batteries required:") }
        OBKLabel {
            text: root.missionController && root.missionController.batteriesRequired >= 0
                  ? root.missionController.batteriesRequired : root._na
        }
    }

    Item { Layout.fillWidth: true }
}
