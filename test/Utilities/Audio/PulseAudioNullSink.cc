/*
 * Runs a private pulseaudio daemon with a null sink, which gives a test a sound device that makes
 * no sound. start() launches it with its own runtime folder and returns Running once its socket
 * exists there. Clients connect through serverAddress(), which is built from the same path that
 * start() waits for. The destructor ends the daemon.
 */
#include "PulseAudioNullSink.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

namespace {
// Generous: the machine may be busy.
constexpr int kStartTimeoutMs = 60000;
}

PulseAudioNullSink::PulseAudioNullSink() = default;

PulseAudioNullSink::~PulseAudioNullSink()
{
    // Asks the daemon to end first and kills it only if it does not. The wait after kill() makes
    // sure the process is gone before _daemon is destroyed.
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(kStartTimeoutMs)) {
            _daemon.kill();
            _daemon.waitForFinished(kStartTimeoutMs);
        }
    }
}

QString PulseAudioNullSink::_socketPath() const
{
    return _runtimeDir.filePath(QStringLiteral("pulse/native"));
}

QString PulseAudioNullSink::serverAddress() const
{
    return QStringLiteral("unix:") + _socketPath();
}

PulseAudioNullSink::Start PulseAudioNullSink::start(QString &why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        why = QStringLiteral("pulseaudio is not installed");
        return Start::CannotRun;
    }
    if (!_runtimeDir.isValid()) {
        why = QStringLiteral("no private runtime folder: ") + _runtimeDir.errorString();
        return Start::CannotRun;
    }
    // Owner-only access, as is required of an XDG runtime folder.
    QFile::setPermissions(_runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtimeDir.path());
    // An inherited address would point to some other sound server.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    _daemon.setProcessEnvironment(environment);
    // Error output is merged in, so readAll() below can put the daemon's own messages into why.
    _daemon.setProcessChannelMode(QProcess::MergedChannels);

    // The socket appears in <runtime>/pulse, which the daemon creates first.
    QFileSystemWatcher watcher({_runtimeDir.path()});
    // Watcher and spy exist before the daemon starts, so no early change is missed.
    QSignalSpy changed(&watcher, &QFileSystemWatcher::directoryChanged);
    // With -n the default setup is not loaded, leaving just the two modules named here. An idle
    // time of -1 keeps the daemon running without clients, and without daemonizing it stays the
    // child process that _daemon can watch and end.
    _daemon.start(program, {QStringLiteral("-n"), QStringLiteral("--load=module-null-sink"),
                            QStringLiteral("--load=module-native-protocol-unix"), QStringLiteral("--exit-idle-time=-1"),
                            QStringLiteral("--daemonize=no")});
    if (!_daemon.waitForStarted(kStartTimeoutMs)) {
        why = QStringLiteral("pulseaudio does not start: ") + _daemon.errorString();
        return Start::CannotRun;
    }

    const QString pulseDir = QFileInfo(_socketPath()).path();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!QFileInfo::exists(_socketPath())) {
        if (_daemon.state() == QProcess::NotRunning) {
            why = QStringLiteral("pulseaudio ended at start: ") + QString::fromLocal8Bit(_daemon.readAll());
            return Start::CannotRun;
        }
        // The watcher takes only existing paths and does not look into subfolders, so the inner
        // folder is added once it appears.
        if (QFileInfo::exists(pulseDir) && !watcher.directories().contains(pulseDir)) {
            watcher.addPath(pulseDir);
            continue; // the socket may have come before the watch
        }
        // A change already recorded is used without waiting. The waits share one deadline, so
        // together they stay within the timeout.
        if (changed.isEmpty() && !changed.wait(int(deadline.remainingTime()))) {
            why = QStringLiteral("no pulseaudio socket within %1 ms: ").arg(kStartTimeoutMs)
                  + QString::fromLocal8Bit(_daemon.readAll());
            return Start::NoSocket;
        }
        // Cleared before the socket is looked for again: a change after this point is recorded and
        // wakes the next round.
        changed.clear();
    }
    return Start::Running;
}
