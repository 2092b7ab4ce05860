#include "UDPLink.h"

#include "Comms/UDPConfiguration.h"
#include "Comms/UDPWorker.h"
#include "Utilities/Network/OBKNetworkHelper.h"

OBK_LOGGING_CATEGORY(UDPLinkLog, "Comms.UDPLink")

UDPLink::UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : ThreadedLink(config, parent), _udpConfig(qobject_cast<const UDPConfiguration *>(config.get()))
{
    _startWorker(new UDPWorker(_udpConfig), QStringLiteral("UDP_%1").arg(config->name()));
}

UDPLink::~UDPLink()
{
    if (!_stopWorker(-1)) {
        qCWarning(UDPLinkLog) << "Failed to wait for UDP Thread to close";
    }
}

bool UDPLink::isSecureLink() const
{
    return OBKNetworkHelper::isEthernetConnection();
}

void UDPLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(UDPLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("UDP Link Error"), tr("Link %1: %2").arg(linkConfiguration()->name(), errorString));
}
