import QtQuick

import Orbisk
import Orbisk.Controls

OBKLabel {
    property var fact: Fact { }
    property bool showUnits: true

    text: fact ? fact.valueString + (showUnits && fact.units !== "" ? " " + fact.units : "") : ""
}
