#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

// A real Secret Service for the tests: a private D-Bus session with a GNOME keyring, started on
// demand; everything in this process that speaks D-Bus uses that bus from then on.
class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();

    // Empty when the tools are missing (the test should skip).
    static QString missingTools();
    // Starts the bus and the keyring and waits (bounded) until the keyring answers. False with
    // the reason in *error.
    bool start(QString *error);
    // The entry's value as secret-tool reads it back; empty when there is none.
    static QByteArray lookup(const QString &service, const QString &key);

private:
    QTemporaryDir _busDir;
    QProcess _bus;
};
