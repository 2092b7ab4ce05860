#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <memory>

// The real peers of the firmware upgrade tests: the scripted bootloader (test/peers/bootloader.py)
// on one end of a socat pseudo-terminal pair, the program on the other; firmware files written by
// test/peers/make_firmware.py; and python's http.server serving a folder on 127.0.0.1.
namespace FirmwarePeers {

class BootloaderPeer
{
public:
    BootloaderPeer();
    ~BootloaderPeer();

    // Starts socat and the peer with the given options (see bootloader.py); false with *error.
    bool start(const QStringList &options, QString *error);
    // The end the program opens.
    QString programEnd() const { return _programEnd; }
    // The flash the peer wrote when it was told to reboot.
    QString dumpPath() const { return _dir.filePath(QStringLiteral("flash.dump")); }
    // Waits until the peer printed "rebooted".
    bool waitForReboot();
    QByteArray output() const { return _output; }

private:
    QTemporaryDir _dir;
    QProcess _socat;
    QProcess _peer;
    QString _programEnd;
    QString _peerEnd;
    QByteArray _output;
};

class HttpServer
{
public:
    HttpServer();
    ~HttpServer();
    bool start(const QString &folder, QString *error);
    QString origin() const;
    quint16 port() const { return _port; }

private:
    QProcess _server;
    quint16 _port = 0;
};

QString peerScript(const QString &name);
// Runs make_firmware.py with the arguments; false with *error when it failed.
bool makeFirmware(const QStringList &arguments, QString *error = nullptr);
// The bytes make_firmware.py writes for an image of that size and seed.
QByteArray imageBytes(int size, int seed = 1);

} // namespace FirmwarePeers
