import QtQuick
import QtQuick.Controls
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 900
    height: 700

    Component {
        id: dialogComponent
        AltFrameDialog {
            destroyOnClose: false
            property int chosen: -1
            updateAltFrameFn: (frame) => { chosen = frame }
        }
    }
    Component { id: optionsComponent; QtObject { property bool showMissionAbsoluteAltitude: false } }

    TestCase {
        name: "AltFrameDialog"
        when: windowShown

        // Frames: 0 mixed, 1 relative, 2 absolute, 3 calculated above terrain, 4 terrain.
        function test_framesOffered_data() {
            return [
                { tag: "absolute shown by the options", hideAbsolute: false, current: 1, removed: [],
                  offered: [1, 2, 4, 3, 0] },
                { tag: "absolute hidden by the options", hideAbsolute: true, current: 1, removed: [],
                  offered: [1, 4, 3, 0] },
                { tag: "absolute hidden but current", hideAbsolute: true, current: 2, removed: [],
                  offered: [1, 2, 4, 3, 0] },
                { tag: "frames removed by the caller", hideAbsolute: false, current: 4, removed: [0, 3],
                  offered: [1, 2, 4] }
            ]
        }

        function test_framesOffered(data) {
            const properties = { currentAltFrame: data.current, rgRemoveModes: data.removed }
            if (data.hideAbsolute) {
                properties._options = createTemporaryObject(optionsComponent, root)
            }
            const dialog = createTemporaryObject(dialogComponent, root, properties)
            dialog.open()
            tryCompare(dialog, "opened", true)
            const offered = []
            for (let frame = 0; frame <= 4; frame++) {
                const button = findChild(dialog.contentItem, "altFrameDialog_frame" + frame)
                if (button) {
                    offered.push(frame)
                    compare(button.checked, frame === data.current, "frame " + frame)
                }
            }
            compare(offered.sort(), data.offered.slice().sort())
        }

        function test_choosingFrameClosesWithIt() {
            const dialog = createTemporaryObject(dialogComponent, root,
                                                 { currentAltFrame: 2,
                                                   _options: createTemporaryObject(optionsComponent, root) })
            dialog.open()
            tryCompare(dialog, "opened", true)
            const absolute = findChild(dialog.contentItem, "altFrameDialog_frame2")
            verify(absolute)
            waitForRendering(absolute)
            mouseClick(absolute)
            compare(dialog.chosen, 2)
            tryCompare(dialog, "opened", false)
        }
    }
}
