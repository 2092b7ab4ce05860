import QtQuick

import Orbisk
import Orbisk.Controls

// A fact text field for an altitude: the frame the altitude is measured in shows beside the units.
FactTextField {
    property int altitudeFrame: Orbisk.AltitudeFrameNone !== undefined ? Orbisk.AltitudeFrameNone : 0

    showHelp: true
    extraUnitsLabel: typeof Orbisk.altitudeFrameExtraUnits === "function" ? Orbisk.altitudeFrameExtraUnits(altitudeFrame) : ""
}
