import QtQuick

// Creates objects from components and destroys them together, at the latest
// when the manager itself goes.
Item {
    id: root

    property var rgDynamicObjects: []
    readonly property bool empty: rgDynamicObjects.length === 0

    visible: false

    function createObject(sourceComponent, parent, addMapItem = false) {
        const object = sourceComponent.createObject(parent)
        if (!object) {
            console.log("Error creating object", sourceComponent.errorString())
            return null
        }
        addObject(object, addMapItem ? parent : null)
        return object
    }

    function createObjects(components, parent, addMapItem = false) {
        for (const component of components) {
            createObject(component, parent, addMapItem)
        }
    }

    function addObject(object, mapControl) {
        if (mapControl) {
            mapControl.addMapItem(object)
        }
        rgDynamicObjects = rgDynamicObjects.concat([object])
    }

    function destroyObjects() {
        for (const object of rgDynamicObjects) {
            if (object) {
                object.destroy()
            }
        }
        rgDynamicObjects = []
    }

    Component.onDestruction: destroyObjects()
}
