import QtQuick

// A fixed-wing landing on the plan map, with its landing area and glide slope.
LandingPatternMapVisual {
    showGlideSlope: true
}
