/*
 * Runs a D-Bus daemon on a socket in the object's temporary folder, points this process's
 * DBUS_SESSION_BUS_ADDRESS at it, then unlocks a GNOME keyring there and polls until the secrets
 * service is registered. The keyring and secret-tool are child processes that find the bus through
 * that inherited variable, so start() has to succeed before lookup() can read from this keyring.
 */
#include "PrivateKeyring.h"

#include "common/OBKTestHelpers.h"

#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QTest>

// This body runs before the members are destroyed, so the bus gets up to five seconds to end while
// the folder with its socket still exists.
PrivateKeyring::~PrivateKeyring()
{
    if (_bus.state() != QProcess::NotRunning) {
        _bus.terminate();
        _bus.waitForFinished(5000);
    }
}

QString PrivateKeyring::missingTools()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
        return QStringLiteral("No Secret Service to test against: dbus-daemon, gnome-keyring-daemon or secret-tool is "
                              "missing (Debian packages dbus, gnome-keyring, libsecret-tools)");
    }
    return QString();
}

bool PrivateKeyring::start(QString *error)
{
    const QString busAddress = QStringLiteral("unix:path=%1/bus").arg(_busDir.path());
    _bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                               QStringLiteral("--address=%1").arg(busAddress),
                                               QStringLiteral("--print-address=1")});
    // The bus prints its address once it listens.
    if (OBKTest::waitForPeerLine(_bus, "unix:", OBKTest::peerStartMs, error).isEmpty()) {
        return false;
    }
    // Set before the keyring starts, because a child process gets its copy of the environment at
    // its start.
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());

    // The keyring daemonises once it is ready; it ends with the bus.
    QProcess keyring;
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!keyring.waitForStarted(OBKTest::peerStartMs)) {
        *error = QStringLiteral("gnome-keyring-daemon did not start");
        return false;
    }
    keyring.write("test-password");
    // With --unlock the daemon reads the password up to the end of its input, so it would keep
    // waiting if the channel stayed open.
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(OBKTest::peerStartMs)) {
        *error = QStringLiteral("gnome-keyring-daemon did not get ready");
        return false;
    }

    // A connection of its own name, apart from the shared session bus connection. Without a
    // connection the && skips the polling, which would otherwise call through a null interface().
    QDBusConnection probe = QDBusConnection::connectToBus(busAddress, QStringLiteral("obk-keyring-probe"));
    const bool registered = probe.isConnected() && QTest::qWaitFor(
                                                       [&probe] {
                                                           return probe.interface()->isServiceRegistered(
                                                               QStringLiteral("org.freedesktop.secrets"));
                                                       },
                                                       OBKTest::peerStartMs);
    QDBusConnection::disconnectFromBus(QStringLiteral("obk-keyring-probe"));
    if (!registered) {
        *error = QStringLiteral("the keyring never registered on the bus");
    }
    return registered;
}

QByteArray PrivateKeyring::lookup(const QString &service, const QString &key)
{
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), key});
    // A tool that did not start, ran past ten seconds or exited with an error gives the same empty
    // result as a missing entry.
    if (!lookup.waitForFinished(10000) || lookup.exitCode() != 0) {
        return QByteArray();
    }
    return lookup.readAllStandardOutput();
}
