import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 1000
    height: 400

    // The owner gives the pad the width of the whole interface and how far in it starts.
    Component {
        id: ownerComponent
        Item {
            property real uiTotalWidth: 1000
            property real uiRealX: 0
            property bool positiveRange: false
            property alias pad: _pad
            width: 1000
            height: 400

            JoystickThumbPad {
                id: _pad
                width: 100
                height: 100
                yAxisPositiveRangeOnly: positiveRange
            }
        }
    }

    TestCase {
        name: "JoystickThumbPad"
        when: windowShown

        // Pads 100 wide, so c = 50; the right pad lies beyond half the total width.
        function test_touchAcceptance_data() {
            return [
                { tag: "free left pad, right of the real edge", padX: 0, realX: 20, touchX: 30, accepted: true },
                { tag: "free left pad, left of the real edge", padX: 0, realX: 20, touchX: 10, accepted: false },
                // Limit: 1000 - 20 - 900 - 50 = 30.
                { tag: "free right pad, inside its limit", padX: 900, realX: 20, touchX: 30, accepted: true },
                { tag: "free right pad, past its limit", padX: 900, realX: 20, touchX: 40, accepted: false },
                { tag: "limited left pad, inner part", padX: 0, realX: 60, touchX: 20, accepted: true },
                { tag: "limited left pad, outer quarter", padX: 0, realX: 60, touchX: 10, accepted: false },
                { tag: "limited right pad, up to 1.75 c", padX: 900, realX: 60, touchX: 85, accepted: true },
                { tag: "limited right pad, outer edge", padX: 900, realX: 60, touchX: 95, accepted: false },
            ]
        }

        function test_touchAcceptance(data) {
            const owner = createTemporaryObject(ownerComponent, root, { uiRealX: data.realX })
            const pad = owner.pad
            pad.x = data.padX
            const startX = pad.stickPositionX

            touchEvent(pad).press(0, pad, data.touchX, 30).commit()
            compare(pad.touchActive, data.accepted)
            compare(pad.xPositionDelta, data.accepted ? data.touchX - 50 : 0)
            // Below the middle in the symmetric range: the finger's offset from the centre.
            compare(pad.yPositionDelta, data.accepted ? 30 - 50 : 0)

            touchEvent(pad).move(0, pad, 70, 90).commit()
            // Moves reach the items with the next frame.
            waitForRendering(owner)
            compare(pad.stickPositionX, data.accepted ? 70 : startX)
            compare(pad.stickPositionY, data.accepted ? 90 : 100)

            touchEvent(pad).release(0, pad, 70, 120).commit()
            compare(pad.touchActive, false)
            compare(pad.xPositionDelta, 0)
            compare(pad.yPositionDelta, 0)
            compare(pad.stickPositionX, 50)
        }

        function test_positiveRangeOffsetFromTheHat() {
            const owner = createTemporaryObject(ownerComponent, root, { positiveRange: true })
            const pad = owner.pad
            // Throttle-style: the hat starts at the bottom, the y axis at its minimum.
            compare(pad.stickPositionY, 100)
            compare(pad.yAxis, 0)

            touchEvent(pad).press(0, pad, 50, 30).commit()
            verify(pad.touchActive)
            compare(pad.yPositionDelta, 30 - 100)
            touchEvent(pad).move(0, pad, 50, 25).commit()
            waitForRendering(owner)
            compare(pad.yAxis, 0.75)
            touchEvent(pad).release(0, pad, 50, 25).commit()
            // Without re-centring the throttle stays where it was left.
            compare(pad.yAxis, 0.75)
            compare(pad.xAxis, 0)
        }
    }
}
