/*
 * Implements the setters of a tool strip button's description and registers it, together with its
 * list type, for QML. Apart from the drop panel, a setter stores and signals only when the value
 * differs, and the signal carries the new value. Registration runs as the application object is
 * constructed, ahead of any page that declares these types.
 */
#include "ToolStripAction.h"

#include "ToolStripActionList.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(ToolStripActionLog, "QmlControls.ToolStripAction")

ToolStripAction::ToolStripAction()
    : QObject(nullptr)
{
}

void ToolStripAction::setEnabled(bool enabled)
{
    // The comparison keeps QML bindings quiet when the same value is written again; the setters
    // below follow the same pattern.
    if (_enabled != enabled) {
        _enabled = enabled;
        emit enabledChanged(enabled);
    }
}

void ToolStripAction::setVisible(bool visible)
{
    if (_visible != visible) {
        _visible = visible;
        emit visibleChanged(visible);
    }
}

void ToolStripAction::setCheckable(bool checkable)
{
    if (_checkable != checkable) {
        _checkable = checkable;
        emit checkableChanged(checkable);
    }
}

void ToolStripAction::setChecked(bool checked)
{
    // This property is written from both sides, by the page and by the strip's button. Signalling
    // only real changes stops the two from triggering each other without end: setting true twice
    // emits once.
    if (_checked != checked) {
        _checked = checked;
        // Emitted after the member is stored, so a handler that reads checked() gets the new
        // state.
        emit checkedChanged(checked);
    }
}

void ToolStripAction::setShowAlternateIcon(bool showAlternateIcon)
{
    if (_showAlternateIcon != showAlternateIcon) {
        _showAlternateIcon = showAlternateIcon;
        emit showAlternateIconChanged(showAlternateIcon);
    }
}

void ToolStripAction::setBiColorIcon(bool biColorIcon)
{
    if (_biColorIcon != biColorIcon) {
        _biColorIcon = biColorIcon;
        emit biColorIconChanged(biColorIcon);
    }
}

void ToolStripAction::setFullColorIcon(bool fullColorIcon)
{
    if (_fullColorIcon != fullColorIcon) {
        _fullColorIcon = fullColorIcon;
        emit fullColorIconChanged(fullColorIcon);
    }
}

void ToolStripAction::setNonExclusive(bool nonExclusive)
{
    if (_nonExclusive != nonExclusive) {
        _nonExclusive = nonExclusive;
        emit nonExclusiveChanged(nonExclusive);
    }
}

void ToolStripAction::setToolStripIndex(int toolStripIndex)
{
    // The index is taken as given, with no range check; -1 is the value before the first call.
    if (_toolStripIndex != toolStripIndex) {
        _toolStripIndex = toolStripIndex;
        emit toolStripIndexChanged(toolStripIndex);
    }
}

void ToolStripAction::setText(const QString &text)
{
    if (_text != text) {
        _text = text;
        emit textChanged(text);
    }
}

void ToolStripAction::setIconSource(const QString &iconSource)
{
    if (_iconSource != iconSource) {
        _iconSource = iconSource;
        emit iconSourceChanged(iconSource);
    }
}

void ToolStripAction::setAlternateIconSource(const QString &alternateIconSource)
{
    if (_alternateIconSource != alternateIconSource) {
        _alternateIconSource = alternateIconSource;
        emit alternateIconSourceChanged(alternateIconSource);
    }
}

void ToolStripAction::setDropPanelComponent(QQmlComponent *dropPanelComponent)
{
    // Keeps the bare pointer and takes no ownership of the component.
    _dropPanelComponent = dropPanelComponent;
    emit dropPanelComponentChanged();
}

void ToolStripAction::registerQmlTypes()
{
    // Both types are registered together, since a page declares the actions inside a list.
    qmlRegisterType<ToolStripAction>("OBK", 1, 0, "ToolStripAction");
    qmlRegisterType<ToolStripActionList>("OBK", 1, 0, "ToolStripActionList");
}

// Registered when the application object is created, like the other QML types.
static void toolStripActionRegisterQmlTypes()
{
    ToolStripAction::registerQmlTypes();
}
Q_COREAPP_STARTUP_FUNCTION(toolStripActionRegisterQmlTypes)
