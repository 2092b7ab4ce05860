import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 1000
    height: 700

    Component {
        id: viewsComponent
        Item {
            id: container
            width: 1000
            height: 600

            property alias map: _map
            property alias video: _video
            property alias pip: _pip

            Rectangle {
                id: _map
                objectName: "map"
                property alias pipState: _mapState
                PipState { id: _mapState; pipView: _pip }
            }
            Rectangle {
                id: _video
                objectName: "video"
                property alias pipState: _videoState
                PipState { id: _videoState; pipView: _pip; isDark: false }
            }
            PipView {
                id: _pip
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                z: 10
                item1: _map
                item2: _video
            }
        }
    }

    Component { id: spyComponent; SignalSpy { } }

    TestCase {
        name: "PipView"
        when: windowShown

        function test_sizeStaysWithinTheBand() {
            const views = createTemporaryObject(viewsComponent, root)
            compare(views.pip.width, 200)
            compare(views.pip.height, 200 * 9 / 16)
            views.width = 200
            compare(views.pip.width, 150)
            views.width = 2000
            compare(views.pip.width, 200)
        }

        function test_resizeAcceptedOnlyInsideTheBand() {
            const views = createTemporaryObject(viewsComponent, root)
            views.pip._resizeBy(600)
            compare(views.pip.width, 200)
            views.pip._resizeBy(-150)
            compare(views.pip.width, 200)
            views.pip._resizeBy(300)
            compare(views.pip.width, 500)
        }

        function test_clickSwapsTheViews() {
            const views = createTemporaryObject(viewsComponent, root)
            compare(views.map.parent, views)
            compare(views.video.parent, findChild(views.pip, "pipContent"))
            verify(views.pip.visible)

            mouseClick(views.pip, views.pip.width / 2, views.pip.height / 2)
            compare(views.video.parent, views)
            compare(views.map.parent, findChild(views.pip, "pipContent"))
            compare(views.video.width, views.width)
        }

        function test_windowReturnsTheViewOnClose() {
            const views = createTemporaryObject(viewsComponent, root)
            const opened = createTemporaryObject(spyComponent, root,
                                                 { target: views.video.pipState, signalName: "windowAboutToOpen" })
            const closing = createTemporaryObject(spyComponent, root,
                                                  { target: views.video.pipState, signalName: "windowAboutToClose" })

            // The pop-out icon shows while the pointer is over the frame.
            mouseMove(views.pip, views.pip.width / 2, views.pip.height / 2)
            const icon = findChild(views.pip, "pipWindowIcon")
            tryVerify(() => icon.visible)
            mouseClick(icon)
            compare(opened.count, 1)
            verify(views.video.parent !== findChild(views.pip, "pipContent"))
            compare(views.video.parent.Window.window.visible, true)
            verify(!views.pip.visible)
            compare(views.map.parent, views)

            views.video.parent.Window.window.close()
            compare(closing.count, 1)
            compare(views.video.parent, findChild(views.pip, "pipContent"))
            verify(views.pip.visible)
        }

        function test_hiddenWithoutSecondView() {
            const views = createTemporaryObject(viewsComponent, root)
            views.pip.item2 = null
            verify(!views.pip.visible)
            compare(views.map.parent, views)
        }
    }
}
