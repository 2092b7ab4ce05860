#pragma once

// The scripted vehicle (node, test/peers/vehicle.js) on loopback UDP and the program's link to it,
// for the benchmarks that time a transfer against it; with the event-loop wait and the CPU clock
// they time it by.

#include "Comms/LinkInterface.h"
#include "Comms/LinkManager.h"
#include "Comms/MAVLinkProtocol.h"
#include "Comms/UDPConfiguration.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <utility>

// This process's CPU time (user and system), in seconds.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until `done` holds or the bound passes. processEvents with a time bound
// polls without sleeping and its CPU would count against the figures; a coarse wake-up keeps the
// bound while the loop blocks for events.
template <typename Done>
bool spin(Done done, int boundMsecs)
{
    QTimer wake;
    wake.start(50);
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMsecs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return done();
}

// Made once the settings are in: the protocol reads them.
class PeerLink
{
public:
    ~PeerLink()
    {
        _peer.closeWriteChannel();
        (void) _peer.waitForFinished(5000);
    }

    // Starts the peer with `config` and a link that sends to it. The peer's report lines go to
    // `onReport` (unread without one: its pipe must not fill up). False, said on stderr, when either
    // does not come up.
    bool start(const QJsonObject &config, std::function<void(const QJsonObject &)> onReport = {})
    {
        auto *udp = new UDPConfiguration(QStringLiteral("Bench"));
        udp->setLocalPort(0);
        const SharedLinkConfigurationPtr shared = LinkManager::instance()->addConfiguration(udp);

        const QDir peers = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../test/peers"));
        _peer.setWorkingDirectory(peers.path());
        _peer.start(QStringLiteral("node"), {peers.filePath(QStringLiteral("vehicle.js")),
                                             QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
        if (!_peer.waitForReadyRead(30000)) {
            std::fprintf(stderr, "the scripted vehicle did not start\n");
            return false;
        }
        const QJsonObject listening = QJsonDocument::fromJson(_peer.readLine()).object();
        udp->addHost(QStringLiteral("127.0.0.1"), quint16(listening.value("port").toInt()));
        LinkManager::instance()->createConnectedLink(shared);
        _link = shared->link();
        if (!_link || !spin([this] { return _link->isConnected(); }, 5000)) {
            std::fprintf(stderr, "no link\n");
            return false;
        }
        QObject::connect(&_peer, &QProcess::readyReadStandardOutput, &_peer, [this, onReport = std::move(onReport)] {
            if (!onReport) {
                (void) _peer.readAllStandardOutput();
                return;
            }
            while (_peer.canReadLine()) {
                onReport(QJsonDocument::fromJson(_peer.readLine()).object());
            }
        });
        return true;
    }

    // A command line to the peer; it reads commands between datagrams.
    void command(const QJsonObject &command)
    {
        _peer.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        (void) _peer.waitForBytesWritten(1000);
    }

    MAVLinkProtocol &protocol() { return _protocol; }
    LinkInterface *link() const { return _link; }

private:
    MAVLinkProtocol _protocol;
    QProcess _peer;
    LinkInterface *_link = nullptr;
};
