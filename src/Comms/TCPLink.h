#pragma once

#include "Comms/ThreadedLink.h"

class TCPConfiguration;

// A live TCP link, a client of one server: its TCPWorker owns the socket on the thread
// "TCP_<name>".
class TCPLink : public ThreadedLink
{
    Q_OBJECT

public:
    TCPLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~TCPLink() override;

    bool isSecureLink() const override;

protected slots:
    void _onErrorOccurred(const QString &errorString) override;

private:
    const TCPConfiguration *_tcpConfig = nullptr;
};
