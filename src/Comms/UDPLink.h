#pragma once

#include "Comms/ThreadedLink.h"

class UDPConfiguration;

// A live UDP link: its UDPWorker owns the socket on the thread "UDP_<name>".
class UDPLink : public ThreadedLink
{
    Q_OBJECT

public:
    UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~UDPLink() override;

    bool isSecureLink() const override;

protected slots:
    void _onErrorOccurred(const QString &errorString) override;

private:
    const UDPConfiguration *_udpConfig = nullptr;
};
