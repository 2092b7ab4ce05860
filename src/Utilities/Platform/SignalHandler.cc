#include "SignalHandler.h"

#include "ShutdownWatchdog.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/private/qcoreapplication_p.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

OBK_LOGGING_CATEGORY(SignalHandlerLog, "Utilities.SignalHandler")

namespace SignalHandlerState {
// Read by the signal handler: plain atomics, no locks. The pipe and the
// handlers stay for the whole process, so a signal during the last steps of
// shut-down still ends it in order.
std::atomic<int> readFd{-1};
std::atomic<int> writeFd{-1};
std::atomic<int> signalCount{0};
std::atomic<bool> installed{false};
constexpr int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};
} // namespace SignalHandlerState

SignalHandler::SignalHandler(QObject *parent)
    : QObject(parent)
{
    qCDebug(SignalHandlerLog) << this;
}

SignalHandler::~SignalHandler()
{
    if (_notifier) {
        _notifier->setEnabled(false);
    }
    qCDebug(SignalHandlerLog) << this;
}

void SignalHandler::installProcessHandlers()
{
    if (SignalHandlerState::installed.exchange(true)) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        SignalHandlerState::readFd.store(fds[0]);
        SignalHandlerState::writeFd.store(fds[1]);
    } else {
        // Without the pipe a request is still recorded and honoured at start-up's
        // steps; the running event loop just does not hear of it.
        const char message[] = "OBK: could not create the signal pipe\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof(message) - 1);
    }

    struct sigaction action = {};
    action.sa_handler = &SignalHandler::_posixSignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : SignalHandlerState::handledSignals) {
        ::sigaction(sig, &action, nullptr);
    }
}

bool SignalHandler::quitRequested()
{
    return SignalHandlerState::signalCount.load() > 0;
}

void SignalHandler::setupSignalHandlers()
{
    installProcessHandlers();
    const int readFd = SignalHandlerState::readFd.load();
    if (readFd < 0 || _notifier) {
        return;
    }
    _notifier = new QSocketNotifier(readFd, QSocketNotifier::Read, this);
    (void) connect(_notifier, &QSocketNotifier::activated, this, &SignalHandler::_onSignalPipeActivated);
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
    // Shut-down starts now, wherever the main thread is: from here it has a bound.
    ShutdownWatchdog::arm();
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
    while (::read(SignalHandlerState::readFd.load(), buffer, sizeof(buffer)) > 0) {
    }
    // Only the first signal gets here: a second one has ended the process
    // inside the signal handler.
    qCDebug(SignalHandlerLog) << "Console event\u2014press Ctrl+C again to exit immediately";
    // Outside the application's event loop there is nothing to end: start-up reads
    // the request at its steps, and a shut-down under way goes on (Qt's exit() there
    // would make every later nested loop, such as the wait for the vehicles to go,
    // return at once). In it, every event loop of this thread ends, without the main
    // window's close questions: main then shuts the services down in order.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && static_cast<QCoreApplicationPrivate *>(QObjectPrivate::get(application))->in_exec) {
        QCoreApplication::exit(0);
    }
}
