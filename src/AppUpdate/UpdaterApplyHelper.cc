/*
 * Installs a downloaded package from a separate process. startDetached packs a Request into
 * command-line arguments, and runIfRequested unpacks them in the new process, so the two must
 * agree on the order. That process then runs apply, which waits, verifies, unpacks and switches,
 * logs the outcome, starts the current version if a restart was asked for, and exits. The steps of
 * apply are ordered so that the current link is touched only after the new version folder is
 * complete.
 */
#include "UpdaterApplyHelper.h"

#include "AppUpdate/UpdaterInstallation.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>

OBK_LOGGING_CATEGORY(UpdaterApplyHelperLog, "AppUpdate.UpdaterApplyHelper")

namespace AppUpdate {

namespace {

// How long the helper waits for the program to exit before it gives up.
constexpr int kExitWaitMs = 120000;
constexpr int kExitPollMs = 100;
// An installed tree is far smaller; the bound stops a package that unpacks without end.
constexpr qint64 kMaxUnpackedBytes = qint64(8) * 1024 * 1024 * 1024;

// Stores the error when the caller wants one and returns false, so that a failing step can end
// with a single return.
bool fail(QString *errorOut, const QString &error)
{
    if (errorOut) {
        *errorOut = error;
    }
    return false;
}

// Signal 0 delivers nothing and only probes for the process; EPERM means that it exists but
// belongs to someone else. An id of 0 or less counts as not running, since kill would take it for
// a process group.
bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Returns lower-case hex, or an empty text when the file cannot be opened or read. The file is
// hashed as a stream, not loaded whole.
QString sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return hash.addData(&file) ? QString::fromLatin1(hash.result().toHex()) : QString();
}

// The helper has no console: what it did goes to a log in the installation.
void record(const QString &root, const QString &line)
{
    QFile log(root + QStringLiteral("/update.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        log.write(QStringLiteral("%1 %2\n").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), line).toUtf8());
    }
}

// Reads this process's own arguments from /proc, so it needs neither argc and argv nor an
// application object.
QStringList commandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList arguments;
    for (const QByteArray &part : file.readAll().split('\0')) {
        arguments << QString::fromLocal8Bit(part);
    }
    // Each argument ends with a zero byte, so the split leaves one empty entry at the end. Only
    // that one is dropped; an empty last argument that was really passed stays.
    if (!arguments.isEmpty() && arguments.constLast().isEmpty()) {
        arguments.removeLast();
    }
    return arguments;
}

} // namespace

bool UpdaterApplyHelper::startDetached(const QString &program, const Request &request, QString *errorOut)
{
    // Positions count from 1 in the new process, where entry 0 is the program: kArgument is 1,
    // root 2, and so on to the restart flag at 8. The restart arguments come last because their
    // number varies.
    QStringList arguments{QLatin1String(kArgument), request.root,    QString::number(request.pid),
                          request.packagePath,      request.sha256,  request.version,
                          request.executable,       request.restart ? QStringLiteral("1") : QStringLiteral("0")};
    arguments << request.restartArguments;
    if (!QProcess::startDetached(program, arguments, request.root)) {
        return fail(errorOut, QStringLiteral("cannot start the update helper %1").arg(program));
    }
    return true;
}

// Returns only when this process was not started as the helper; otherwise it ends the process.
void UpdaterApplyHelper::runIfRequested()
{
    const QStringList arguments = commandLine();
    // Nine entries are fixed, 0 to 8; restart arguments may be absent, in which case mid(9) below
    // is empty.
    if (arguments.size() < 9 || arguments.at(1) != QLatin1String(kArgument)) {
        return;
    }
    Request request;
    request.root = arguments.at(2);
    request.pid = arguments.at(3).toLongLong();
    request.packagePath = arguments.at(4);
    request.sha256 = arguments.at(5);
    request.version = arguments.at(6);
    request.executable = arguments.at(7);
    request.restart = arguments.at(8) == QLatin1String("1");
    request.restartArguments = arguments.mid(9);

    QString error;
    const bool applied = apply(request, &error);
    record(request.root, applied ? QStringLiteral("applied %1").arg(request.version)
                                 : QStringLiteral("apply of %1 failed: %2").arg(request.version, error));
    // Runs after a failed apply as well, so the user gets a program back. The apply error is
    // already logged by now, so error can be reused.
    if (request.restart && !startCurrent(request, &error)) {
        record(request.root, error);
    }
    // The exit code tells whether the package was applied; a failed restart does not change it.
    std::exit(applied ? 0 : 1);
}

bool UpdaterApplyHelper::apply(const Request &request, QString *errorOut)
{
    // Polls every 100 ms and gives up after 1200 sleeps, about two minutes. A process that is
    // already gone costs no wait.
    for (int waited = 0; processRunning(request.pid); waited += kExitPollMs) {
        if (waited >= kExitWaitMs) {
            return fail(errorOut, QStringLiteral("the program (process %1) did not exit").arg(request.pid));
        }
        QThread::msleep(kExitPollMs);
    }
    const UpdaterInstallation installation = UpdaterInstallation::atRoot(request.root);
    if (!installation.isValid()) {
        return fail(errorOut, installation.errorString());
    }
    // The version becomes part of a path that may be deleted recursively further down, so it must
    // be a single folder name.
    if (!UpdaterInstallation::isPlainName(request.version)) {
        return fail(errorOut, QStringLiteral("the version %1 cannot name a folder").arg(request.version));
    }
    // The package may have changed since the program checked it.
    const QString digest = sha256OfFile(request.packagePath);
    // The empty digest is tested on its own: an unreadable file would otherwise match a request
    // whose sha256 is empty too.
    if (digest.isEmpty() || digest.compare(request.sha256, Qt::CaseInsensitive) != 0) {
        return fail(errorOut, QStringLiteral("SHA-256 mismatch for %1: expected %2, found %3")
                                  .arg(request.packagePath, request.sha256, digest));
    }
    const QString target = installation.versionDir(request.version);
    // Two paths that do not exist both have an empty canonical path and would compare equal, hence
    // the check that target exists. The current version must be refused here, because the failure
    // paths below delete target.
    if (QFileInfo(installation.currentLink()).canonicalFilePath() == QFileInfo(target).canonicalFilePath()
        && QFileInfo::exists(target)) {
        return fail(errorOut, QStringLiteral("version %1 is the one installed").arg(request.version));
    }
    if (!OBKCompression::extractArchiveAtomic(request.packagePath, target, {}, kMaxUnpackedBytes)) {
        return fail(errorOut, QStringLiteral("cannot unpack %1: %2")
                                  .arg(request.packagePath, OBKCompression::lastErrorString()));
    }
    // The safe extraction keeps no execute bits: the one program the installation starts gets them
    // back, when it is a plain file of the new tree (never a link that could lead elsewhere).
    const QString executable = QDir(target).filePath(request.executable);
    // The name check also refuses a path that ends in a slash, whose file name is empty. Any two
    // dots in a row are refused, even inside a name such as a..b.
    const QFileInfo executableInfo(executable);
    const bool plainFile = UpdaterInstallation::isPlainName(executableInfo.fileName())
                           && !request.executable.contains(QLatin1String("..")) && !executableInfo.isSymLink()
                           && executableInfo.isFile();
    if (!plainFile
        || !QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
        // Removes the new folder again, so that no version without a startable program is left
        // behind.
        QDir(target).removeRecursively();
        return fail(errorOut, QStringLiteral("the package of %1 has no executable %2").arg(request.version, request.executable));
    }
    QString error;
    if (!installation.switchTo(request.version, &error)) {
        QDir(target).removeRecursively();
        return fail(errorOut, error);
    }
    // Deleted only after the switch, so a failed apply keeps the package. A failure to delete it
    // is ignored, as the update is already in place.
    QFile::remove(request.packagePath);
    return true;
}

// Goes through the current link, so the link alone decides which version starts. The program gets
// the installation root as its working directory.
bool UpdaterApplyHelper::startCurrent(const Request &request, QString *errorOut)
{
    const QString program = QDir(request.root + QStringLiteral("/current")).filePath(request.executable);
    if (!QProcess::startDetached(program, request.restartArguments, request.root)) {
        return fail(errorOut, QStringLiteral("cannot start %1").arg(program));
    }
    return true;
}

} // namespace AppUpdate
