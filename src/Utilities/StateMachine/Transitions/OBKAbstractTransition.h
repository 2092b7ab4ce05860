#pragma once

#include <QtStateMachine/QAbstractTransition>

// Base of the framework's event transitions.
class OBKAbstractTransition : public QAbstractTransition
{
    Q_OBJECT

public:
    explicit OBKAbstractTransition(QState *sourceState = nullptr);
};
