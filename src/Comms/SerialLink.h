#pragma once

#include "Comms/ThreadedLink.h"

class SerialConfiguration;

// A live serial link: its SerialWorker owns the port on the thread "Serial_<name>".
class SerialLink : public ThreadedLink
{
    Q_OBJECT

public:
    SerialLink(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);
    ~SerialLink() override;

    // An autopilot on its own USB port.
    bool isSecureLink() const override;

protected slots:
    void _onErrorOccurred(const QString &errorString) override;

private:
    const SerialConfiguration *_serialConfig = nullptr;
};
