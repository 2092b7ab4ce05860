#pragma once

#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

// A private message bus with test/peers/bluez_scripted.py owning "org.bluez" on it, set as the
// process's system bus so Qt's Bluetooth talks to it. The bus lives as long as this object
// (Qt keeps its system-bus connection for the whole process); the script can be restarted.
class ScriptedBluez
{
public:
    ScriptedBluez();
    ~ScriptedBluez();

    // Starts the bus; false with the reason in `error` when it cannot.
    bool startBus(QString *error);
    // (Re)starts the script with these arguments and waits for it to own the name.
    bool startScript(const QStringList &arguments, QString *error);
    void stopScript();

    // A command to the script (see the script's header).
    void sendLine(const QByteArray &line);
    // The next line the script prints that starts with `prefix`; empty when none comes within
    // `timeoutMs`.
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs);

private:
    std::unique_ptr<QTemporaryDir> _dir;
    QProcess _bus;
    QProcess _script;
};
