#include "DisplayLoss.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

#include <X11/Xlib.h>

#include <atomic>

#include <unistd.h>

OBK_LOGGING_CATEGORY(DisplayLossLog, "Utilities.DisplayLoss")

namespace DisplayLoss {
namespace {

std::function<void()> endProgram;
// Read by the handler on any thread that logs.
std::atomic<QtMessageHandler> previousHandler{nullptr};
std::atomic<bool> ending{false};
std::atomic<bool> lost{false};

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The process is ended by the main thread (or the shut-down watchdog); nothing here comes back.
[[noreturn]] void waitForTheEnd()
{
    for (;;) {
        ::pause();
    }
}

void endOnMainThread()
{
    if (!ending.exchange(true) && endProgram) {
        endProgram();
    }
}

int ioError(Display *)
{
    lost = true;
    static const char line[] = "Critical: the connection to the X display is lost - Utilities.DisplayLoss\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof(line) - 1);
    return 0;
}

// Called by Xlib after ioError, in place of its exit(). Another thread's failing call simply
// returns (the display stays marked broken, so later calls fail at once): the main thread meets
// the broken connection soon after and ends the program there.
void ioErrorExit(Display *, void *)
{
    if (onMainThread()) {
        endOnMainThread();
    }
}

void holdIfLost()
{
    if (lost.load()) {
        waitForTheEnd();
    }
}

// Qt's X11 platform says this on the main thread just before it calls exit().
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler previous = previousHandler.load()) {
        previous(type, context, message);
    }
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")) && onMainThread()) {
        lost = true;
        endOnMainThread();
    }
}

} // namespace

void install(std::function<void()> end)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) {
        qCWarning(DisplayLossLog) << "No X display to watch";
        return;
    }
    endProgram = std::move(end);
    (void) XSetIOErrorHandler(&ioError);
    XSetIOErrorExitHandler(display, &ioErrorExit, nullptr);
    // The handler to forward to is known before ours is in place: a thread's message that met ours
    // first would otherwise read it as it is written, and be lost.
    previousHandler.store(qInstallMessageHandler(nullptr));
    qInstallMessageHandler(&messageHandler);
}

void holdRendering(QQuickWindow *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    QObject::connect(window, &QQuickWindow::afterRendering, window, &holdIfLost, Qt::DirectConnection);
}

} // namespace DisplayLoss
