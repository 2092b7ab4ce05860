/*
 * Ties a TCPConfiguration to a TCPWorker: the constructor starts the worker, the destructor stops
 * it, and errors go out as communicationError with the link's name, host and port added.
 */
#include "TCPLink.h"

#include "Comms/TCPConfiguration.h"
#include "Comms/TCPWorker.h"
#include "Utilities/Network/OBKNetworkHelper.h"

OBK_LOGGING_CATEGORY(TCPLinkLog, "Comms.TCPLink")

TCPLink::TCPLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : ThreadedLink(config, parent), _tcpConfig(qobject_cast<const TCPConfiguration *>(config.get()))
{
    // The worker keeps the raw pointer, so the configuration must outlive it.
    _startWorker(new TCPWorker(_tcpConfig), QStringLiteral("TCP_%1").arg(config->name()));
}

TCPLink::~TCPLink()
{
    if (!_stopWorker(3000)) {
        qCWarning(TCPLinkLog) << "Failed to wait for TCP Thread to close";
    }
}

bool TCPLink::isSecureLink() const
{
    // Nothing of this link is passed in, so the answer does not depend on its host or port.
    return OBKNetworkHelper::isEthernetConnection();
}

void TCPLink::_onErrorOccurred(const QString &errorString)
{
    qCWarning(TCPLinkLog) << "Communication error:" << errorString;
    emit communicationError(tr("TCP Link Error"), tr("Link %1: (Host: %2 Port: %3) %4")
                                                      .arg(_tcpConfig->name(), _tcpConfig->host(),
                                                           QString::number(_tcpConfig->port()), errorString));
}
