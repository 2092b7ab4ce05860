#include "AppUpdate/UpdaterLibrary.h"
#include "OBKApplication.h"
#include "Utilities/Logging/LogManager.h"
#include "Utilities/OBKCommandLineParser.h"
#include "Utilities/Platform/DisplayLoss.h"
#include "Utilities/Platform/FaultHooks.h"
#include "Utilities/Platform/RunGuard.h"
#include "Utilities/Platform/ShutdownWatchdog.h"
#include "Utilities/Platform/SignalHandler.h"
#include "Utilities/Platform/TestHold.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // From the first line on, SIGTERM and SIGINT are quit requests that start-up honours at its
    // steps, never the default death; the watchdog bounds the way out once one has come.
    SignalHandler::installProcessHandlers();
    ShutdownWatchdog::start();
    TestHold::at("main");

    // The updater's hooks come next, before any other work.
    vpkc_app_run(nullptr);

    OBKCommandLineParser::CommandLineParseResult args;
    {
        // A throw-away core application only to read the command line; the
        // parser's version output uses its name and version.
        QCoreApplication preApp(argc, argv);
        QCoreApplication::setApplicationName(QString::fromLatin1(OBKApplication::kApplicationName));
        QCoreApplication::setApplicationVersion(QStringLiteral(OBK_APP_VERSION));
        args = OBKCommandLineParser::parseCommandLineArgs(QCoreApplication::arguments());
    }

    if (args.statusCode == OBKCommandLineParser::CommandLineParseResult::Status::Error) {
        OBKCommandLineParser::showMessageAndExit(true, args.errorMessage.value_or(QStringLiteral("Unknown error")), 1);
    }
    // Nothing has been made yet that needs undoing.
    if (SignalHandler::quitRequested()) {
        return 0;
    }

    if (!args.allowMultiple) {
        static RunGuard runGuard(QStringLiteral("%1 RunGuardKey").arg(QLatin1String(OBKApplication::kApplicationName)));
        if (!runGuard.tryToRun()) {
            const QString text = QCoreApplication::translate("main", "A second instance of %1 is already running. "
                                                                     "Please close the other instance and try again.")
                                     .arg(QLatin1String(OBKApplication::kApplicationName));
            // No display is needed to tell the operator: the text goes to standard error.
            std::fprintf(stderr, "Error: %s\n", text.toLocal8Bit().constData());
            return -1;
        }
    }

    // Direct3D 12 does not exist on this platform; the default graphics API stays.
    if (qEnvironmentVariable("QSG_RHI_BACKEND").compare(QLatin1String("d3d12"), Qt::CaseInsensitive) == 0) {
        qCWarning(MainLog) << "QSG_RHI_BACKEND=d3d12: Direct3D 12 is unavailable on this platform; using the default graphics API";
        qunsetenv("QSG_RHI_BACKEND");
    }

    FaultHooks::install();
    // "no-windows-assert-ui" only concerns the Windows run-time's dialogs:
    // aborts and assertions already report on standard error here.

    if (args.softwareRendering) {
        // Through the environment rather than QQuickWindow::setGraphicsApi: the
        // API call would start the scene graph's set-up before the pipeline-cache
        // choices are made (they are read once, at that moment).
        qputenv("QSG_RHI_BACKEND", "opengl");
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents);

    OBKApplication app(argc, argv, args);

    auto *logManager = new LogManager();
    LogManager::setLogOutput(args.logOutput);
    qSetMessagePattern(QStringLiteral("%{time process}%{if-warning} Warning:%{endif}%{if-critical} Critical:%{endif} "
                                      "%{message} - %{category} - (%{function}:%{line})"));
    LogManager::installMessageHandler();

    // Losing the X display ends the program from here, without its window: what can be saved is,
    // and no exit routine runs under the threads still at work.
    // The display can also be lost after the log manager is gone, as the application object closes
    // its connection: the manager is looked up, not captured.
    DisplayLoss::install([&app] {
        app.endWithoutDisplay();
        if (LogManager *logManager = LogManager::instance()) {
            logManager->flush();
        }
        std::fflush(nullptr);
        ::_exit(1);
    });

    auto *signalHandler = new SignalHandler(&app);
    signalHandler->setupSignalHandlers();
    TestHold::at("application");

    // A quit requested during start-up stops it at its next step (see OBKApplication::init).
    app.init();
    DisplayLoss::holdRendering(app.mainWindow());

    int exitCode = 0;
    TestHold::at("event-loop");
    if (SignalHandler::quitRequested()) {
        // The event loop would not hear a request that came before it started.
        qCInfo(MainLog) << "Quit requested during start-up: the event loop is not started";
    } else if (args.simpleBootTest) {
        if (app.bootTestPassed()) {
            qCInfo(MainLog) << "Simple boot test completed";
        } else {
            qCCritical(MainLog) << "Simple boot test failed";
            exitCode = 1;
        }
    } else {
        qCInfo(MainLog) << "Starting application event loop";
        exitCode = app.exec();
    }

    // The event loop has ended (a signal, the main window's close, the boot test): from here the
    // way out is bounded.
    ShutdownWatchdog::arm();
    app.shutdown();
    qCInfo(MainLog) << "Exiting main";
    delete logManager;
    if (ShutdownWatchdog::workAbandoned()) {
        // A step gave up on work that still runs: the application object's destructor and the
        // process's exit routines would wait for it or destroy what it uses.
        std::fflush(nullptr);
        ::_exit(exitCode);
    }
    ShutdownWatchdog::leaving(exitCode);
    return exitCode;
}
