import QtQuick

// A survey on the plan map: the transect drawing with its polygon editable while selected.
TransectStyleMapVisuals {
    polygonEditable: true
}
