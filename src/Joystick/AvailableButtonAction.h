#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One action a button can be assigned: its literal name and what a press, a release and a repeat
// do. An empty callable means the event does nothing of its own.
class AvailableButtonAction : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")

    Q_PROPERTY(QString action READ action CONSTANT)
    Q_PROPERTY(bool canRepeat READ canRepeat CONSTANT)

public:
    using Callable = std::function<void()>;

    // The parent is not used: the joystick's list deletes its entries.
    AvailableButtonAction(const QString &action, Callable press = {}, Callable release = {}, Callable repeat = {},
                          QObject *parent = nullptr);

    QString action() const { return _action; }
    bool canRepeat() const { return static_cast<bool>(_repeat); }

    const Callable &press() const { return _press; }
    const Callable &release() const { return _release; }
    const Callable &repeat() const { return _repeat; }

private:
    QString _action;
    Callable _press;
    Callable _repeat;
    Callable _release;
};
