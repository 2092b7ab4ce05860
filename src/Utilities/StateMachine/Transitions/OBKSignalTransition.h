#pragma once

#include <QtStateMachine/QSignalTransition>

// Base of the framework's signal transitions.
class OBKSignalTransition : public QSignalTransition
{
    Q_OBJECT

public:
    using QSignalTransition::QSignalTransition;
};
