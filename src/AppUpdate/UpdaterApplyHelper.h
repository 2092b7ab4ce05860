#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace AppUpdate {

// Applies a downloaded package after the program has exited. It runs as a
// detached copy of the program started with kArgument; vpkc_app_run hands
// such a start to runIfRequested before anything else happens.
class UpdaterApplyHelper
{
public:
    struct Request
    {
        QString root;
        qint64 pid = 0;
        QString packagePath;
        QString sha256;
        QString version;
        // The executable's path inside a version folder.
        QString executable;
        bool restart = false;
        QStringList restartArguments;
    };

    static constexpr const char *kArgument = "--obk-apply-update";

    static bool startDetached(const QString &program, const Request &request, QString *errorOut);
    // When this process is the helper: applies, starts what should run next, and exits.
    static void runIfRequested();

    // Waits for request.pid to exit, checks the package's digest again, unpacks it
    // into a new version folder and switches the installation to it. On any
    // failure the installation stays as it was.
    static bool apply(const Request &request, QString *errorOut);
    // Starts the installation's current version; after a failed apply that is the old one.
    static bool startCurrent(const Request &request, QString *errorOut);
};

} // namespace AppUpdate
