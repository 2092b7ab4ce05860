import QtQuick

// A VTOL landing on the plan map: dragging "Land" moves only the landing point.
LandingPatternMapVisual {
    landMovesOnlyLandingPoint: true
}
