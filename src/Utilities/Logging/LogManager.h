#pragma once

#include <QtCore/QObject>
#include <QtCore/QtMessageHandler>

// Minimal stand-in for start-up order: the process message sink with its
// console echo; the in-app model and the disk log arrive with the real class.
class LogManager : public QObject
{
    Q_OBJECT

public:
    LogManager();
    ~LogManager() override;

    static LogManager *instance();

    // The command line's "log-output": every message is echoed to standard error.
    static void setLogOutput(bool enabled);

    // Installs _messageHandler, keeping the previous handler; every message
    // reaches that one first.
    static void installMessageHandler();
    static void _messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    static void applyEnvironmentLogLevel();

    void setupDiskLogging();
};
