#pragma once

#include "TestLinkConfiguration.h"

#include "Comms/LinkInterface.h"

#include <QtCore/QByteArrayList>
#include <QtCore/QList>

#include <functional>
#include <memory>

class QTcpSocket;
class QThread;
class QUdpSocket;

// A live link without a worker thread, configured by a TestLinkConfiguration. Without a socket
// it records what it writes (and on which thread) and receives what a test feeds it; with one
// it talks to a peer on 127.0.0.1 over UDP or TCP.
class TestLink : public LinkInterface
{
    Q_OBJECT

public:
    explicit TestLink(const SharedLinkConfigurationPtr &config);
    ~TestLink() override;

    void disconnect() override;
    bool isConnected() const override { return _connected; }

    // What the link manager does with a link, open to tests that use the link on its own.
    bool connectLink() { return _connect(); }
    bool allocateMavlinkChannel() { return _allocateMavlinkChannel(); }
    void freeMavlinkChannel() { _freeMavlinkChannel(); }

    void feed(const QByteArray &bytes) { emit bytesReceived(this, bytes); }

    QByteArrayList written;
    QList<QThread *> writtenOnThreads;
    int disconnectCalls = 0;

protected:
    void _writeBytes(const QByteArray &bytes) override;
    bool _connect() override;

private:
    void _setConnected();
    void _closeSockets();

    TestLinkConfiguration *_config;
    bool _connected = false;
    std::unique_ptr<QUdpSocket> _udp;
    std::unique_ptr<QTcpSocket> _tcp;
};
