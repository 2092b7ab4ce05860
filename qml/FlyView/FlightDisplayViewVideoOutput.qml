import QtQuick
import QtMultimedia

// One stream's picture; the video manager finds it by its object name and feeds its sink.
VideoOutput {
    fillMode: VideoOutput.PreserveAspectFit
}
