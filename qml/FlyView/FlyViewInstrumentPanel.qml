import QtQuick

// Stand-in for the instrument panel beside the telemetry bar.
Item {
}
