#pragma once

#include "Comms/ThreadedLink.h"

#include <memory>

class UDPConfiguration;
class UDPDirectSender;

// A live UDP link: its UDPWorker owns the socket on the thread "UDP_<name>". Datagrams go out
// on the sending thread itself whenever the worker has published its targets.
class UDPLink : public ThreadedLink
{
    Q_OBJECT

public:
    UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~UDPLink() override;

    bool isSecureLink() const override;

protected:
    bool _writeBytesOnCallingThread(const char *bytes, qsizetype length) override;

protected slots:
    void _writeBytes(const QByteArray &bytes) override;
    void _onErrorOccurred(const QString &errorString) override;

private:
    const UDPConfiguration *_udpConfig = nullptr;
    std::shared_ptr<UDPDirectSender> _directSender;
};
