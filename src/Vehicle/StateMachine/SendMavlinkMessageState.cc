#include "SendMavlinkMessageState.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleLinkManager.h"

OBK_LOGGING_CATEGORY(SendMavlinkMessageStateLog, "Utilities.StateMachine.SendMavlinkMessageState")

SendMavlinkMessageState::SendMavlinkMessageState(QState *parent, Encoder encoder)
    : OBKState(QStringLiteral("SendMavlinkMessageState"), parent)
    , _encoder(std::move(encoder))
{
    (void)connect(this, &QAbstractState::entered, this, &SendMavlinkMessageState::_sendMessage);
}

void SendMavlinkMessageState::_sendMessage()
{
    // Every failing step ends the state here: nothing after it may run on a failed entry.
    if (++_sendCount > _retryLimit + 1) {
        qCDebug(SendMavlinkMessageStateLog).noquote() << "Exceeded maximum retries" << stateName();
        emit error();
        return;
    }
    if (!_encoder) {
        qCDebug(SendMavlinkMessageStateLog).noquote() << "No MAVLink message encoder configured" << stateName();
        emit error();
        return;
    }
    Vehicle *const vehicle = this->vehicle();
    const VehicleLinkManager *linkManager = vehicle ? vehicle->vehicleLinkManager() : nullptr;
    const SharedLinkInterfacePtr link = linkManager ? linkManager->primaryLink() : SharedLinkInterfacePtr();
    if (!link) {
        qCWarning(SendMavlinkMessageStateLog).noquote()
            << "No active link available to send MAVLink message" << stateName();
        emit error();
        return;
    }

    mavlink_message_t message{};
    _encoder(uint8_t(MAVLinkProtocol::getSystemId()), link->mavlinkChannel(), &message);
    if (!vehicle->sendMessageOnLinkThreadSafe(link.get(), message)) {
        qCWarning(SendMavlinkMessageStateLog).noquote() << "Failed to send MAVLink message" << stateName();
        emit error();
        return;
    }
    emit advance();
}
