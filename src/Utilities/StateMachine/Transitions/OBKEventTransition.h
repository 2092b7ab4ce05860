#pragma once

#include <QtStateMachine/QEventTransition>

// Base of the framework's transitions on events of another object.
class OBKEventTransition : public QEventTransition
{
    Q_OBJECT

public:
    using QEventTransition::QEventTransition;
};
