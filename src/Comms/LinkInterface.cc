/*
 * Runs the part of a link that does not depend on its transport: it takes and returns the MAVLink
 * channel, ties a signing controller to it, and passes outgoing data to the derived class. A
 * message is signed, serialised into a stack buffer and offered to _writeBytesOnCallingThread; if
 * that declines, the bytes are copied and reach _writeBytes through _queueWrite. Already framed
 * bytes take the same path without the signing step. A channel must be allocated before messages
 * can be signed, because the controller is created together with it.
 */
#include "LinkInterface.h"

#include "Comms/LinkRegistry.h"
#include "Comms/MAVLinkProtocol.h"
#include "MAVLink/Signing/SigningController.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>

OBK_LOGGING_CATEGORY(LinkInterfaceLog, "Comms.LinkInterface")

LinkInterface::LinkInterface(const SharedLinkConfigurationPtr &config, QObject *parent)
    : QObject(parent), _config(config)
{
    // QML shows links but never owns them: the link manager's shared pointers do.
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

LinkInterface::~LinkInterface()
{
    if (_vehicleReferenceCount != 0) {
        qCWarning(LinkInterfaceLog) << "still have vehicle references:" << _vehicleReferenceCount;
    }
    _config.reset();
    _signingController.reset();
}

uint8_t LinkInterface::mavlinkChannel() const
{
    // A caller that comes too early gets a log entry and the value 255, not a failure it could
    // test for, so check mavlinkChannelIsSet() first.
    if (!mavlinkChannelIsSet()) {
        qCWarning(LinkInterfaceLog) << "mavlinkChannelIsSet() == false";
    }
    return _mavlinkChannel;
}

void LinkInterface::addVehicleReference()
{
    ++_vehicleReferenceCount;
}

void LinkInterface::removeVehicleReference()
{
    // Without this guard an extra call would take the count to -1, and the next added vehicle
    // would bring it to 0 instead of 1.
    if (_vehicleReferenceCount == 0) {
        qCWarning(LinkInterfaceLog) << "called with no vehicle references";
        return;
    }
    // A link that no vehicle uses any more closes itself.
    if (--_vehicleReferenceCount == 0) {
        disconnect();
    }
}

bool LinkInterface::_allocateMavlinkChannel()
{
    // A second call keeps the channel and controller already in place and counts as success.
    if (mavlinkChannelIsSet()) {
        qCWarning(LinkInterfaceLog) << "already have" << _mavlinkChannel;
        return true;
    }
    LinkRegistry *registry = LinkRegistry::instance();
    // A missing registry and a registry with no channel to give both end up as 255, so one test
    // covers the two failures.
    const uint8_t channel = registry ? registry->allocateMavlinkChannel() : _invalidChannel;
    if (channel == _invalidChannel) {
        qCWarning(LinkInterfaceLog) << "failed";
        return false;
    }
    _mavlinkChannel = channel;
    // Every link sends MAVLink 2.
    mavlink_set_proto_version(channel, 2);
    _signingController = std::make_unique<SigningController>(static_cast<mavlink_channel_t>(channel));
    // Frames signed under a newly recognised key start sequence tracking afresh.
    (void)connect(_signingController.get(), &SigningController::keyAutoDetected, this,
                  [this] { MAVLinkProtocol::instance()->resetMetadataForLink(this); });
    qCDebug(LinkInterfaceLog) << "SigningController created for channel" << channel
                              << (isSecureLink() ? "(secure)" : "(will auto-detect)");
    return true;
}

void LinkInterface::_freeMavlinkChannel()
{
    if (!mavlinkChannelIsSet()) {
        return;
    }
    // The controller works on this channel, so it goes first. The number goes back to the registry
    // after signing and parser status are cleared, because another link may be given it from then
    // on and must not inherit either.
    _signingController.reset();
    mavlink_set_channel_signing(_mavlinkChannel, nullptr, nullptr);
    mavlink_reset_channel_status(_mavlinkChannel);
    if (LinkRegistry *registry = LinkRegistry::instance()) {
        registry->freeMavlinkChannel(_mavlinkChannel);
    }
    _mavlinkChannel = _invalidChannel;
}

void LinkInterface::writeMessage(mavlink_message_t message)
{
    // Signing changes the message, so it comes before serialising; the message was passed by value
    // and the caller's copy stays as it was.
    if (_signingController) {
        _signingController->signOutgoingMessage(message);
    }
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    if (_writeBytesOnCallingThread(reinterpret_cast<const char *>(buffer), length)) {
        return;
    }
    // Calls from one thread keep their order whichever way the bytes travel.
    _queueWrite(QByteArray(reinterpret_cast<const char *>(buffer), length));
}

void LinkInterface::writeRawBytesThreadSafe(const char *bytes, int length)
{
    if (_writeBytesOnCallingThread(bytes, length)) {
        return;
    }
    // The bytes are copied because the write may run after this call has returned and the caller's
    // buffer is gone.
    _queueWrite(QByteArray(bytes, length));
}

void LinkInterface::_queueWrite(const QByteArray &bytes)
{
    // A hop through the link's thread would put a busy main loop between a joystick and its link.
    if (_writeBytesFromAnyThread() || QThread::currentThread() == thread()) {
        _writeBytes(bytes);
        return;
    }
    (void)QMetaObject::invokeMethod(this, [this, bytes] { _writeBytes(bytes); }, Qt::QueuedConnection);
}

void LinkInterface::reportMavlinkV1Traffic()
{
    if (_mavlinkV1TrafficReported || _mavlink2Seen) {
        return;
    }
    const qint64 now = OBKClock::nowMsecs();
    // The first MAVLink 1 frame starts the wait. If it arrives at 5000 ms, a frame at 14999 ms is
    // still ignored and the first one at 15000 ms or later raises the warning, unless a MAVLink 2
    // frame has been seen by then.
    if (_mavlinkV1TimerStart < 0) {
        _mavlinkV1TimerStart = now;
    }
    if (now - _mavlinkV1TimerStart < _mavlinkV1WarningDelayMs) {
        return;
    }
    _mavlinkV1TrafficReported = true;
    const QString linkName = _config ? _config->name() : QStringLiteral("unknown");
    qCWarning(LinkInterfaceLog) << "MAVLink v1 traffic detected on link" << linkName;
    showAppMessage(tr("MAVLink v1 traffic detected on link '%1'. %2 only supports MAVLink v2. Please ensure your "
                      "vehicle is configured to use MAVLink v2.")
                       .arg(linkName, QCoreApplication::applicationName()),
                   QString());
}

// QML shows links and their configurations but never creates them.
static void obkRegisterLinkQmlTypes()
{
    qmlRegisterUncreatableType<LinkInterface>("OBK", 1, 0, "LinkInterface",
                                              QStringLiteral("Links are created by the link manager"));
    qmlRegisterUncreatableType<LinkConfiguration>("OBK", 1, 0, "LinkConfiguration",
                                                  QStringLiteral("Link configurations are created by the link manager"));
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterLinkQmlTypes)
