import QtQuick
import QtTest

import Orbisk.FlyView

// Clicks and drags over the video become tracking requests in the coordinates of the picture,
// which is letterboxed inside the item.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: cameraComponent
        QtObject {
            property bool trackingEnabled: true
            property bool supportsTrackingPoint: true
            property bool supportsTrackingRect: true
            property bool trackingImageIsActive: false
            property bool trackingImageIsPoint: false
            property point trackingImagePoint
            property rect trackingImageRect
            property real trackingImageRadius: 0
            property var requests: []

            function startTrackingPoint(point, radius) {
                requests.push({ point: point, radius: radius })
            }
            function startTrackingRect(rect) {
                requests.push({ rect: rect })
            }
        }
    }

    Component {
        id: controllerComponent
        // A 400 × 200 picture in a 400 × 300 item: 50 px bands above and below.
        OnScreenCameraTrackingController {
            width: 400
            height: 300
            videoWidth: 400
            videoHeight: 200
        }
    }

    TestCase {
        name: "OnScreenCameraTrackingController"
        when: windowShown

        function makeController(cameraProperties) {
            const camera = createTemporaryObject(cameraComponent, root, cameraProperties)
            const controller = createTemporaryObject(controllerComponent, root, { camera: camera })
            waitForRendering(controller)
            return { camera: camera, controller: controller }
        }

        function test_clickTracksAPoint() {
            const t = makeController({})
            mouseClick(t.controller, 100, 100)
            compare(t.camera.requests.length, 1)
            const request = t.camera.requests[0]
            fuzzyCompare(request.point.x, 0.25, 1e-6)
            fuzzyCompare(request.point.y, 0.25, 1e-6)
            // 20 px of the picture's width.
            fuzzyCompare(request.radius, 0.05, 1e-6)
        }

        function test_clickInTheBandIsClampedToThePicture() {
            const t = makeController({})
            mouseClick(t.controller, 200, 10)
            compare(t.camera.requests.length, 1)
            fuzzyCompare(t.camera.requests[0].point.x, 0.5, 1e-6)
            compare(t.camera.requests[0].point.y, 0)
        }

        function test_dragTracksARectangleOnly() {
            const t = makeController({})
            mousePress(t.controller, 40, 60)
            mouseMove(t.controller, 120, 100)
            mouseMove(t.controller, 200, 150)
            mouseRelease(t.controller, 200, 150)
            compare(t.camera.requests.length, 1)
            const rect = t.camera.requests[0].rect
            verify(rect !== undefined)
            fuzzyCompare(rect.x, 0.1, 1e-6)
            fuzzyCompare(rect.y, 0.05, 1e-6)
            fuzzyCompare(rect.width, 0.4, 1e-6)
            fuzzyCompare(rect.height, 0.45, 1e-6)
        }

        function test_jitteryClickStillTracksAPoint() {
            const t = makeController({})
            mousePress(t.controller, 100, 100)
            mouseMove(t.controller, 101, 101)
            mouseRelease(t.controller, 101, 101)
            compare(t.camera.requests.length, 1)
            verify(t.camera.requests[0].point !== undefined)
        }

        function test_nothingIsAsked_data() {
            return [
                { tag: "tracking off", camera: { trackingEnabled: false } },
                { tag: "no point tracking", camera: { supportsTrackingPoint: false } },
            ]
        }

        function test_nothingIsAsked(data) {
            const t = makeController(data.camera)
            mouseClick(t.controller, 100, 100)
            compare(t.camera.requests.length, 0)
        }
    }
}
