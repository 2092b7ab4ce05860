/*
 * Ties an action type and its label to a list model that starts empty and has the group as its
 * parent, and supplies the translated text for each type.
 */
#include "ActuatorActionGroup.h"

#include "QmlControls/QmlObjectListModel.h"

#include <QtCore/QCoreApplication>

namespace ActuatorActions {

ActionGroup::ActionGroup(QObject *parent, const QString &label, ActionType type)
    : QObject(parent)
    , _label(label)
    , _actions(new QmlObjectListModel(this))
    , _type(type)
{
}

QString ActionGroup::typeLabel(ActionType type)
{
    // Without a default case the compiler can warn about an enumerator that is missing here; a
    // value outside the enum falls through to the empty string. The translation context is the
    // literal "ActuatorAction", so translated entries must use that name.
    switch (type) {
    case ActionType::Beep:
        return QCoreApplication::translate("ActuatorAction", "Beep");
    case ActionType::ThreeDModeOn:
        return QCoreApplication::translate("ActuatorAction", "3D mode: On");
    case ActionType::ThreeDModeOff:
        return QCoreApplication::translate("ActuatorAction", "3D mode: Off");
    case ActionType::SpinDirection1:
        return QCoreApplication::translate("ActuatorAction", "Set Spin Direction 1");
    case ActionType::SpinDirection2:
        return QCoreApplication::translate("ActuatorAction", "Set Spin Direction 2");
    }
    return QString();
}

} // namespace ActuatorActions
