/*
 * Runs a dbus-daemon and a Python script as child processes and lets a test talk to the script
 * over its standard input and output. Control goes from startBus, which publishes the bus address
 * in the environment, to startScript, which returns once the script prints READY. After that,
 * sendLine and waitForLine exchange single lines. Failures come back as false with a text in the
 * caller's error string, which is written without a null check.
 */
#include "ScriptedBluez.h"



#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

ScriptedBluez::ScriptedBluez() = default;

ScriptedBluez::~ScriptedBluez()
{
    // The script goes first, so it can finish while its bus still exists; killing the bus first
    // would cut its connection.
    stopScript();
    if (_bus.state() != QProcess::NotRunning) {
        _bus.kill();
        (void)_bus.waitForFinished(5000);
    }
}

bool ScriptedBluez::startBus(QString *error)
{
    _dir = std::make_unique<QTemporaryDir>();
    const QString address = QStringLiteral("unix:path=%1").arg(_dir->filePath(QStringLiteral("bus")));
    _bus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                QStringLiteral("--address=%1").arg(address)});
    if (!_bus.waitForStarted(10000)) {
        *error = QStringLiteral("dbus-daemon did not start: %1").arg(_bus.errorString());
        return false;
    }
    QDeadlineTimer deadline(20000);
    // The wait is kept at 1 ms or more because the deadline may run out between the check and the
    // call.
    while (!_bus.canReadLine() && !deadline.hasExpired()) {
        (void)_bus.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    const QByteArray printed = _bus.readLine().trimmed();
    if (printed.isEmpty()) {
        *error = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    // The variable is read when the system bus connection is opened, so startBus has to run before
    // the first use of Qt Bluetooth.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", printed);
    // Qt cannot ask a bluetoothd binary for its version; name the one the script behaves like.
    qputenv("BLUETOOTH_FORCE_DBUS_LE_VERSION", "5.66");
    return true;
}

bool ScriptedBluez::startScript(const QStringList &arguments, QString *error)
{
    stopScript();
    // Debian's own interpreter: it sees the python3-dbus and python3-gi packages.
    _script.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(OBK_SOURCE_ROOT "/test/peers/bluez_scripted.py")} + arguments);
    if (!_script.waitForStarted(10000)) {
        *error = QStringLiteral("script did not start: %1").arg(_script.errorString());
        return false;
    }
    QDeadlineTimer deadline(20000);
    // A script that exits early ends the wait at once instead of using up the 20 seconds; its
    // error output then becomes the reason.
    while (!_script.canReadLine() && !deadline.hasExpired() && _script.state() == QProcess::Running) {
        (void)_script.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (_script.readLine().trimmed() != "READY") {
        *error = QStringLiteral("script not ready: %1").arg(QString::fromUtf8(_script.readAllStandardError()));
        return false;
    }
    return true;
}

void ScriptedBluez::stopScript()
{
    if (_script.state() == QProcess::NotRunning) {
        return;
    }
    // End of input is the request to quit; the kill follows only after 5 seconds without an exit.
    _script.closeWriteChannel();
    if (!_script.waitForFinished(5000)) {
        _script.kill();
        (void)_script.waitForFinished(5000);
    }
}

void ScriptedBluez::sendLine(const QByteArray &line)
{
    (void)_script.write(line + '\n');
}

QByteArray ScriptedBluez::waitForLine(const QByteArray &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // Buffered lines are read before the deadline and state checks, so a last line printed
        // just before exit is still found, even with a timeout of 0. Lines without the prefix are
        // consumed and lost to later calls.
        while (_script.canReadLine()) {
            const QByteArray line = _script.readLine().trimmed();
            if (line.startsWith(prefix)) {
                return line;
            }
        }
        if (deadline.hasExpired() || _script.state() != QProcess::Running) {
            return {};
        }
        // Lets the test's own event loop run too: the link reports on it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        (void)_script.waitForReadyRead(10);
    }
}
