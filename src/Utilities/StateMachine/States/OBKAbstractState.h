#pragma once

#include <QtStateMachine/QState>

#include <functional>

class Vehicle;
class OBKStateMachine;

// A state with entry and exit callbacks, an optional event handler and the two
// result signals on which machine owners wire their transitions. States never
// choose their successor.
class OBKAbstractState : public QState
{
    Q_OBJECT

public:
    OBKAbstractState(const QString &name, QState *parent);

    // "Machine:State" inside an OBKStateMachine, else the object name.
    QString stateName() const;
    OBKStateMachine *obkMachine() const;
    Vehicle *vehicle() const;

    void setOnEntry(std::function<void()> callback);
    void setOnExit(std::function<void()> callback);
    void setEventHandler(std::function<bool(QEvent *)> handler);

signals:
    void advance();
    void error();

protected:
    bool event(QEvent *event) override;
    void onEntry(QEvent *event) override;
    void onExit(QEvent *event) override;

    virtual void onEnter();
    virtual void onLeave();

    // True from the start of the entry until the exit; unlike active() it is
    // already set while the entry actions run.
    bool isEntered() const { return _entered; }
    // Runs the call from the event loop, but only if the state has not been
    // left (or left and entered again) in between: a queued step of an old
    // entry must never act on a later one.
    void queueInEntry(std::function<void()> call);

private:
    std::function<void()> _onEntry;
    std::function<void()> _onExit;
    std::function<bool(QEvent *)> _eventHandler;
    bool _entered = false;
    quint64 _entryCount = 0;
};
