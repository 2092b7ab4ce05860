/*
 * Joins a UDP link's two send paths: the calling thread sends through UDPDirectSender when it can,
 * and otherwise the bytes are queued to the UDPWorker. Link and worker share one sender object,
 * which is how the targets the worker publishes reach other threads.
 */
#include "UDPLink.h"

#include "Comms/UDPConfiguration.h"
#include "Comms/UDPDirectSender.h"
#include "Comms/UDPWorker.h"
#include "Utilities/Network/OBKNetworkHelper.h"

OBK_LOGGING_CATEGORY(UDPLinkLog, "Comms.UDPLink")

UDPLink::UDPLink(const SharedLinkConfigurationPtr &config, QObject *parent)
    : ThreadedLink(config, parent),
      _udpConfig(qobject_cast<const UDPConfiguration *>(config.get())),
      _directSender(std::make_shared<UDPDirectSender>())
{
    _startWorker(new UDPWorker(_udpConfig, _directSender), QStringLiteral("UDP_%1").arg(config->name()));
}

UDPLink::~UDPLink()
{
    if (!_stopWorker(-1)) {
        qCWarning(UDPLinkLog) << "Failed to wait for UDP Thread to close";
    }
}

bool UDPLink::_writeBytesOnCallingThread(const char *bytes, qsizetype length)
{
    if (!_directSender->trySend(bytes, length)) {
        return false;
    }
    // Reported even where a sendto failed, as trySend returns true once it has tried its targets.
    _reportSentFromAnyThread(bytes, length);
    return true;
}

// Raises the count by one for each datagram; UDPWorker::writeData lowers it after the write. A
// count left above zero would keep trySend returning false.
void UDPLink::_writeBytes(const QByteArray &bytes)
{
    // Counted before the hand-over: until the worker has written it, this thread's next
    // datagram waits behind it rather than overtaking it on the socket.
    _directSender->queuedToWorker();
    ThreadedLink::_writeBytes(bytes);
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
