import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtPositioning

// "Specify Position": latitude and longitude in decimal degrees. A plain stand-in until the
// position editor with its other coordinate systems takes its place.
Dialog {
    id: root

    property var coordinate: QtPositioning.coordinate(0, 0)
    signal coordinateAccepted(var coordinate)

    title: qsTr("Specify Position")
    modal: true
    standardButtons: Dialog.Ok | Dialog.Cancel
    anchors.centerIn: parent

    GridLayout {
        columns: 2
        Label { text: qsTr("Latitude") }
        TextField {
            id: latitudeField
            objectName: "specifyPositionLatitude"
            text: root.coordinate.latitude.toFixed(7)
            validator: DoubleValidator { bottom: -90; top: 90; notation: DoubleValidator.StandardNotation }
        }
        Label { text: qsTr("Longitude") }
        TextField {
            id: longitudeField
            objectName: "specifyPositionLongitude"
            text: root.coordinate.longitude.toFixed(7)
            validator: DoubleValidator { bottom: -180; top: 180; notation: DoubleValidator.StandardNotation }
        }
    }

    onAccepted: {
        const changed = QtPositioning.coordinate(Number(latitudeField.text), Number(longitudeField.text))
        if (changed.isValid && (changed.latitude !== coordinate.latitude || changed.longitude !== coordinate.longitude)) {
            coordinateAccepted(changed)
        }
        destroy()
    }
    onRejected: destroy()
}
