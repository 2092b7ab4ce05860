import QtQuick
import QtTest

import Orbisk
import Orbisk.Controls

Item {
    id: root
    width: 800
    height: 600

    Component { id: labelComponent; OBKLabel { property string vehicleName; text: "Content" } }
    Component { id: settingsComponent; OBKLabel { property string vehicleName; text: "Settings" } }
    Component {
        id: pageComponent
        ToolIndicatorPage {
            contentComponent: labelComponent
            expandedComponent: settingsComponent
            pageProperties: ({ vehicleName: "Alpha" })
        }
    }

    TestCase {
        name: "ToolIndicatorPage"
        when: windowShown

        function test_loaders_data() {
            return [
                { tag: "content only", wait: false, expandedWait: false, expanded: false,
                  content: "Content", expandedText: undefined },
                { tag: "expanded", wait: false, expandedWait: false, expanded: true,
                  content: "Content", expandedText: "Settings" },
                // No vehicle has its parameters here, so a waiting part shows the wait text.
                { tag: "content waits", wait: true, expandedWait: false, expanded: true,
                  content: "Waiting for parameters...", expandedText: "Settings" },
                { tag: "expanded part waits", wait: false, expandedWait: true, expanded: true,
                  content: "Content", expandedText: "Waiting for parameters..." },
            ]
        }

        function test_loaders(data) {
            const page = createTemporaryObject(pageComponent, root, { waitForParameters: data.wait,
                                                                      expandedComponentWaitForParameters: data.expandedWait,
                                                                      expanded: data.expanded })
            const content = findChild(page, "indicatorContentLoader").item
            compare(content.text, data.content)
            const expanded = findChild(page, "indicatorExpandedLoader").item
            if (data.expandedText === undefined) {
                compare(expanded, null)
            } else {
                compare(expanded.text, data.expandedText)
            }
            if (!data.wait) {
                compare(content.vehicleName, "Alpha")
            }
        }
    }
}
