#pragma once

#include "common/OBKTestHelpers.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <memory>

#include <csignal>

// Runs the built orbisk executable the way a user would, but in a private HOME
// (settings, caches, documents, runtime and temporary folders) under the
// offscreen platform. Several runs may share one Home, as two instances of the
// program on one desktop do. Header-only: the API and Utilities tests use it.
class OrbiskProcess
{
public:
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitized, the program takes a minute or more on a busy machine to start and as long to
    // quit; every wait ends as soon as the program has done what it waits for.
    static constexpr int kTimeoutMs = 240000;
#else
    // A start on a busy machine has taken nearly half a minute.
    static constexpr int kTimeoutMs = 90000;
#endif

    class Home
    {
    public:
        Home()
            : _dir(std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orbisk-home-XXXXXX")))
        {
            for (const char *sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/runtime", "/tmp"}) {
                QDir().mkpath(path() + QLatin1String(sub));
            }
            // The runtime folder must be private, or Qt refuses it.
            QFile::setPermissions(path() + QStringLiteral("/runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }

        QString path() const { return _dir->path(); }
        QString settingsFile() const { return path() + QStringLiteral("/.config/Tollmark/OBK-Brakka-Mod.ini"); }
        QString tempDir() const { return path() + QStringLiteral("/tmp"); }

        QProcessEnvironment environment() const
        {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), path());
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/.local/share"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/.cache"));
            env.insert(QStringLiteral("XDG_STATE_HOME"), path() + QStringLiteral("/.local/state"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path() + QStringLiteral("/runtime"));
            env.insert(QStringLiteral("TMPDIR"), tempDir());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
            // The main window shows the map: its tiles are never asked of an outside host.
            env.insert(QStringLiteral("OBK_MAP_ORIGINS"),
                       OBKTest::localMapOrigins(env.value(QStringLiteral("OBK_MAP_ORIGINS"))));
            // The program's own bound on its shut-down, two thirds of this side's wait: a slow but
            // orderly quit on a loaded machine (half a minute and more) still ends by itself, and a
            // hung one is cut short, and says so, before this side gives up on it.
            env.insert(QStringLiteral("OBK_SHUTDOWN_TIMEOUT"), QString::number(kTimeoutMs * 2 / 3 / 1000));
            env.remove(QStringLiteral("OBK_LOG_LEVEL"));
            env.remove(QStringLiteral("QT_LOGGING_RULES"));
            // GStreamer's plug-in registry, Mesa's shader cache and the QML disk cache come from the
            // test process: one each for the whole build tree (see OBKTestMain), not rebuilt in each
            // fresh home. A run that checks the caches the program keeps for itself calls
            // useProgramsOwnCaches().
            return env;
        }

    private:
        std::shared_ptr<QTemporaryDir> _dir;
    };

    explicit OrbiskProcess(const Home &home)
    {
        _process.setProcessEnvironment(home.environment());
        _process.setWorkingDirectory(home.path());
        _process.setProcessChannelMode(QProcess::MergedChannels);
    }

    ~OrbiskProcess()
    {
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(kTimeoutMs);
        }
    }

    void setEnvironmentVariable(const QString &name, const QString &value)
    {
        QProcessEnvironment env = _process.processEnvironment();
        env.insert(name, value);
        _process.setProcessEnvironment(env);
    }

    void unsetEnvironmentVariable(const QString &name)
    {
        QProcessEnvironment env = _process.processEnvironment();
        env.remove(name);
        _process.setProcessEnvironment(env);
    }

    // For a run that checks the caches the program keeps for itself: the plug-in registry, the
    // shader cache and the compiled QML go to the program's own folders in its home, not to the
    // ones every test of the build tree shares.
    void useProgramsOwnCaches()
    {
        for (const char *shared : {"GST_REGISTRY", "MESA_SHADER_CACHE_DIR", "QML_DISK_CACHE_PATH"}) {
            unsetEnvironmentVariable(QLatin1String(shared));
        }
    }

    // For a run that checks what the program does rather than its memory: in the address-checked
    // build it skips the leak scan at exit and the full stack unwinding on every allocation that
    // only the leak report needs. Together they take more than half of each start and quit there.
    void skipLeakChecks()
    {
#if defined(__SANITIZE_ADDRESS__)
        QStringList options = _process.processEnvironment().value(QStringLiteral("ASAN_OPTIONS")).split(
            QLatin1Char(':'), Qt::SkipEmptyParts);
        options << QStringLiteral("detect_leaks=0") << QStringLiteral("fast_unwind_on_malloc=1");
        setEnvironmentVariable(QStringLiteral("ASAN_OPTIONS"), options.join(QLatin1Char(':')));
#endif
    }

    bool start(const QStringList &arguments)
    {
        _process.start(QStringLiteral(OBK_ORBISK_EXECUTABLE), arguments);
        return _process.waitForStarted(kTimeoutMs);
    }

    // Starts, waits for the end and returns whether the process ended by itself.
    bool run(const QStringList &arguments) { return start(arguments) && waitForFinished(); }

    bool waitForOutput(const QString &text, int timeoutMs = kTimeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!output().contains(text)) {
            if (_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
                return output().contains(text);
            }
            _process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return true;
    }

    bool waitForFinished(int timeoutMs = kTimeoutMs)
    {
        const bool finished = _process.state() == QProcess::NotRunning || _process.waitForFinished(timeoutMs);
        (void) output();
        return finished;
    }

    // Asks the program to quit as the desktop does (SIGTERM) and waits for it. True only when it
    // ended by itself with exit code 0: a crash, a hang or a sanitizer report in the program (the
    // thread checker's exit code) fails the caller's check.
    bool quit(int timeoutMs = kTimeoutMs)
    {
        // A program that never started has no pid: kill(0) would end the test's whole process group.
        const qint64 id = _process.processId();
        if (id > 0) {
            ::kill(pid_t(id), SIGTERM);
        } else if (_process.error() == QProcess::FailedToStart) {
            return false;
        }
        return waitForFinished(timeoutMs) && _process.exitStatus() == QProcess::NormalExit && _process.exitCode() == 0;
    }

    // How the process ended and the last of its output, for a failed check: a check's message is
    // cut after about a thousand characters, so the whole output would lose the end, which is where
    // a crash or a checker's report is.
    QString endReport()
    {
        const QString ending = _process.state() != QProcess::NotRunning ? QStringLiteral("still running")
            : _process.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                           : QStringLiteral("exit code %1").arg(_process.exitCode());
        return QStringLiteral("%1; output ends:\n%2").arg(ending, output().right(700));
    }

    // Everything the process wrote so far (standard output and error merged).
    QString output()
    {
        _output += QString::fromUtf8(_process.readAll());
        return _output;
    }

    qint64 pid() const { return _process.processId(); }
    int exitCode() const { return _process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

private:
    QProcess _process;
    QString _output;
};
