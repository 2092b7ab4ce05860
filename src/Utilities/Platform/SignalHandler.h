#pragma once

#include <QtCore/QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into an orderly quit on the main thread; a
// second such signal ends the process at once with status 0.
//
// The process handlers go in at the first line of main, long before an event
// loop exists: the signal handler only records the request, arms the shut-down
// watchdog and writes one byte to a pipe (all async-signal-safe). Start-up reads
// the record at its steps and never enters the event loop once it is set; a
// socket notifier on the pipe's read end brings a request that comes later to
// the running loop.
//
// A quit by signal never asks the operator anything: nobody may be there to
// answer, and a desktop log-out or a service manager waits for the process to end.
class SignalHandler : public QObject
{
    Q_OBJECT

public:
    explicit SignalHandler(QObject *parent = nullptr);
    ~SignalHandler() override;

    // Installs the process handlers and the pipe, once; from then on until the
    // process ends, a first signal is a quit request and never the default death.
    static void installProcessHandlers();
    // True once the first signal has arrived. Safe on any thread.
    static bool quitRequested();

    // Brings requests to this thread's event loop (installs the process handlers
    // first when main has not).
    void setupSignalHandlers();

private:
    void _onSignalPipeActivated();
    static void _posixSignalHandler(int signalNumber);

    QSocketNotifier *_notifier = nullptr;
};
