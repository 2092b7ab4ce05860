#pragma once

#include <QtCore/QObject>

// A signal the test fires to move a machine along.
class StateMachineTestTrigger : public QObject
{
    Q_OBJECT

signals:
    void fire();
    void other();
};
