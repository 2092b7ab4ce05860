import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

import Orbisk
import Orbisk.Controls

// A text field over a fact: the fact validates what is typed, the field only shows
// the fact's answer and keeps the fact's value until the text is valid.
OBKTextField {
    id: control

    property var fact: null

    signal updated()

    text: fact ? fact.valueString : ""
    // In a layout, wide enough for the fact's value, up to three times the usual width: a narrower
    // field scrolls to the end of its text and shows ".777777" for 1.777777.
    // The field's own paddings are not read: they follow its geometry, and the layout its minimum.
    Layout.minimumWidth: Math.max(minimumTextWidth,
                                  Math.min(_valueMetrics.advanceWidth + padding * 2
                                           + (showUnits && unitsLabel !== "" ? _unitsMetrics.advanceWidth + padding : 0) + 2,
                                           ScreenTools.implicitTextFieldWidth * 3))
    // The least width the field keeps in a layout whatever its value (an empty text is narrow).
    property real minimumTextWidth: 0
    unitsLabel: fact ? fact.units : ""
    showUnits: true
    showHelp: false
    numericValuesOnly: fact !== null && !fact.typeIsString
    maximumLength: fact && fact.maxStringLength > 0 ? fact.maxStringLength : 32767
    // Keyboards honour the hint only on phones: on the desktop the characters are filtered.
    validator: numericValuesOnly ? _numericCharacters : null

    TextMetrics {
        id: _valueMetrics
        font: control.font
        // The value, not what is being typed: the field keeps its width while it is edited.
        text: control.fact ? control.fact.valueString : ""
    }

    TextMetrics {
        id: _unitsMetrics
        font.family: ScreenTools.normalFontFamily
        font.pointSize: ScreenTools.defaultFontPointSize
        text: control.unitsLabel
    }

    RegularExpressionValidator {
        id: _numericCharacters
        regularExpression: /[-+0-9.,:eE]*/
    }

    onEditingFinished: {
        if (!fact) {
            return
        }
        const errorString = fact.validate(text, false)
        if (errorString === "") {
            clearValidationError()
            fact.value = text
            updated()
        } else {
            showValidationError(errorString, fact.valueString)
        }
    }

    onHelpClicked: _helpDialogFactory.open({ title: qsTr("Value Details"), fact: control.fact })

    OBKPopupDialogFactory {
        id: _helpDialogFactory
        dialogComponent: Component { ParameterEditorDialog { } }
    }
}
