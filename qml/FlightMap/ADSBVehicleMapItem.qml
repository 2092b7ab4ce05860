import QtQuick

import Orbisk
import Orbisk.Controls
import Orbisk.Map

// One aircraft of the ADS-B traffic: its icon turned to its heading, and under it the altitude
// and the callsign.
MapQuickItem {
    id: root

    property var map: null
    property real altitude: NaN
    property string callsign: ""
    property real heading: NaN
    property real size: ScreenTools.defaultFontPixelHeight * 3
    property bool alert: false

    readonly property var _unitsConversion: Orbisk.unitsConversion

    anchorPoint.x: sourceItem.width / 2
    anchorPoint.y: sourceItem.height / 2
    visible: coordinate.isValid

    sourceItem: Item {
        width: root.size
        height: root.size

        Image {
            objectName: "adsbAircraftIcon"
            anchors.fill: parent
            source: root.alert ? "/qmlimages/AlertAircraft.svg" : "/qmlimages/AwarenessAircraft.svg"
            sourceSize.width: root.size
            sourceSize.height: root.size
            fillMode: Image.PreserveAspectFit
            rotation: isNaN(root.heading) ? 0 : root.heading
        }

        Rectangle {
            anchors.top: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: _label.implicitWidth + ScreenTools.defaultFontPixelWidth
            height: _label.implicitHeight
            radius: ScreenTools.defaultFontPixelHeight / 4
            color: "#b0000000"
            visible: !isNaN(root.altitude)

            // A plain text of its own colour: a label of the controls brings a palette of its
            // own, which a thousand aircraft multiplied into a hundred megabytes.
            Text {
                id: _label
                objectName: "adsbAircraftLabel"
                anchors.centerIn: parent
                horizontalAlignment: Text.AlignHCenter
                color: "white"
                antialiasing: true
                font.family: ScreenTools.normalFontFamily
                font.pointSize: ScreenTools.smallFontPointSize
                text: {
                    const conversion = root._unitsConversion
                    const altitude = conversion ? conversion.metersToAppSettingsVerticalDistanceUnits(root.altitude) : root.altitude
                    const unit = conversion ? conversion.appSettingsVerticalDistanceUnitsString : "m"
                    return altitude.toFixed(0) + " " + unit + "\n" + root.callsign
                }
            }
        }
    }
}
