#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Captures the framework's log output while alive: switches the debug output
// of its categories on and keeps every message, by category and level.
class StateMachineLogCapture
{
public:
    StateMachineLogCapture();
    ~StateMachineLogCapture();
    StateMachineLogCapture(const StateMachineLogCapture &) = delete;
    StateMachineLogCapture &operator=(const StateMachineLogCapture &) = delete;

    QStringList messages(const QString &category, QtMsgType type) const;
    QStringList messages(const QString &category) const;

private:
    struct Line
    {
        QtMsgType type;
        QString category;
        QString message;
    };
    static void _handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    static StateMachineLogCapture *s_current;

    QtMessageHandler _previous = nullptr;
    QList<Line> _lines;
};
