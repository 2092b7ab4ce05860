#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit request on the main
// thread; a second such signal ends the process at once with status 0.
//
// The signal handler only writes one byte to a pipe (async-signal-safe); a
// socket notifier on the pipe's read end brings the request to the main thread.
class SignalHandler : public QObject
{
    Q_OBJECT

public:
    explicit SignalHandler(QObject *parent = nullptr);
    ~SignalHandler() override;

    void setupSignalHandlers();

private:
    void _onSignalPipeActivated();
    static void _posixSignalHandler(int signalNumber);

    QSocketNotifier *_notifier = nullptr;
    int _pipeRead = -1;
    int _pipeWrite = -1;
    bool _installed = false;
};
