import QtQuick

// Creates a dialog from its component on demand; the dialog destroys itself when it closes.
Item {
    id: root

    required property Component dialogComponent

    visible: false

    function open(props) {
        const dialog = props === undefined ? dialogComponent.createObject(root.parent)
                                           : dialogComponent.createObject(root.parent, props)
        if (!dialog) {
            console.warn("OBKPopupDialogFactory: Failed to create dialog from dialogComponent")
            return null
        }
        dialog.open()
        return dialog
    }
}
