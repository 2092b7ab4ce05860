#pragma once

#include "ActuatorAction.h"

#include <QtCore/QObject>

class QmlObjectListModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

namespace ActuatorActions {

// One button of the page: every action of one type.
class ActionGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QmlObjectListModel *actions READ actions CONSTANT)

public:
    ActionGroup(QObject *parent, const QString &label, ActionType type);

    QString label() const { return _label; }
    QmlObjectListModel *actions() const { return _actions; }
    ActionType type() const { return _type; }

    // The group label of a type, as the page shows it.
    static QString typeLabel(ActionType type);

private:
    QString _label;
    QmlObjectListModel *_actions = nullptr;
    ActionType _type = ActionType::Beep;
};

} // namespace ActuatorActions
