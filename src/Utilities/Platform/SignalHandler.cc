#include "SignalHandler.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

OBK_LOGGING_CATEGORY(SignalHandlerLog, "Utilities.SignalHandler")

namespace SignalHandlerState {
// Read by the signal handler: plain atomics, no locks.
std::atomic<int> writeFd{-1};
std::atomic<int> signalCount{0};
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
} // namespace SignalHandlerState

SignalHandler::SignalHandler(QObject *parent)
    : QObject(parent)
{
    qCDebug(SignalHandlerLog) << this;
}

SignalHandler::~SignalHandler()
{
    if (_installed) {
        struct sigaction action = {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (int sig : SignalHandlerState::handledSignals) {
            ::sigaction(sig, &action, nullptr);
        }
    }
    if (_notifier) {
        _notifier->setEnabled(false);
    }
    SignalHandlerState::writeFd.store(-1);
    if (_pipeRead >= 0) {
        ::close(_pipeRead);
    }
    if (_pipeWrite >= 0) {
        ::close(_pipeWrite);
    }
    qCDebug(SignalHandlerLog) << this;
}

void SignalHandler::setupSignalHandlers()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(SignalHandlerLog) << "Could not create the signal pipe:" << qt_error_string(errno);
        return;
    }
    _pipeRead = fds[0];
    _pipeWrite = fds[1];
    SignalHandlerState::signalCount.store(0);
    SignalHandlerState::writeFd.store(_pipeWrite);

    _notifier = new QSocketNotifier(_pipeRead, QSocketNotifier::Read, this);
    (void) connect(_notifier, &QSocketNotifier::activated, this, &SignalHandler::_onSignalPipeActivated);

    struct sigaction action = {};
    action.sa_handler = &SignalHandler::_posixSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : SignalHandlerState::handledSignals) {
        ::sigaction(sig, &action, nullptr);
    }
    _installed = true;
}

void SignalHandler::_posixSignalHandler(int)
{
    const int savedErrno = errno;
    // The second signal ends the process here, in the handler, so it works even
    // when the main thread is busy or blocked.
    if (SignalHandlerState::signalCount.fetch_add(1) >= 1) {
        static const char message[] = "Caught second SIGINT\xe2\x80\x94" "exiting immediately\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
        ::_exit(0);
    }
    const int fd = SignalHandlerState::writeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void SignalHandler::_onSignalPipeActivated()
{
    char buffer[16];
    while (::read(_pipeRead, buffer, sizeof(buffer)) > 0) {
    }
    // Only the first signal gets here: a second one has ended the process
    // inside the signal handler.
    qCDebug(SignalHandlerLog) << "Console event\u2014press Ctrl+C again to exit immediately";
    QCoreApplication::quit();
}
