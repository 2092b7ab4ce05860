/*
 * Lets a machine react to events told apart by text instead of by a separate event type for each.
 * The poster creates an Event carrying a name, and eventTest() compares it with the name given to
 * the transition.
 */
#pragma once

#include "Utilities/StateMachine/Transitions/OBKAbstractTransition.h"

#include <QtCore/QEvent>
#include <QtCore/QString>

// Taken on a named event posted to the machine:
//   machine->postEvent(new NamedEventTransition::Event("armed"));
class NamedEventTransition : public OBKAbstractTransition
{
    Q_OBJECT

public:
    // Create it with new, since postEvent() takes ownership.
    class Event : public QEvent
    {
    public:
        explicit Event(const QString &name);
        QString name() const { return _name; }
        static QEvent::Type eventType();

    private:
        QString _name;
    };

    NamedEventTransition(const QString &eventName, QAbstractState *target, QState *sourceState = nullptr);

    QString eventName() const { return _eventName; }

protected:
    bool eventTest(QEvent *event) override;
    void onTransition(QEvent *event) override;

private:
    // Compared exactly: armed does not match Armed.
    QString _eventName;
};
