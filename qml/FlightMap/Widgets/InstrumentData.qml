import QtQuick

import Orbisk

// What the instrument widgets show, read from the active vehicle: attitude in degrees, heading and
// the extra compass bearings (NaN where unknown), and the compass settings.
QtObject {
    readonly property var vehicle: Orbisk.multiVehicleManager.activeVehicle ?? null
    readonly property var _settings: Orbisk.settingsManager.flyViewSettings

    readonly property real roll: _number(vehicle ? vehicle.roll.rawValue : NaN, 0)
    readonly property real pitch: _number(vehicle ? vehicle.pitch.rawValue : NaN, 0)
    readonly property real heading: _number(vehicle ? vehicle.heading.rawValue : NaN, NaN)
    readonly property real headingToHome: _number(vehicle ? vehicle.headingToHome.rawValue : NaN, NaN)
    readonly property real headingToNextWP: _number(vehicle ? vehicle.headingToNextWP.rawValue : NaN, NaN)
    readonly property real courseOverGround: _number(vehicle ? vehicle.gps.courseOverGround.rawValue : NaN, NaN)

    readonly property bool noseUp: _settings.lockNoseUpCompass.rawValue
    readonly property bool additionalIndicators: _settings.showAdditionalIndicatorsCompass.rawValue

    function _number(value, fallback) {
        const n = Number(value)
        return isNaN(n) ? fallback : n
    }
}
