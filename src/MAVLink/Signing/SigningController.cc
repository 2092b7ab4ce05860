#include "SigningController.h"

#include "MAVLink/Signing/SigningChannel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QWriteLocker>

#include <algorithm>

OBK_LOGGING_CATEGORY(SigningControllerLog, "MAVLink.SigningController")

SigningController::SigningController(mavlink_channel_t channel, QObject *parent)
    : QObject(parent), _signingChannel(std::make_unique<SigningChannel>(channel)), _channel(channel)
{
    qCDebug(SigningControllerLog) << "SigningController ctor — channel" << channel;
    // Nothing is installed yet: the codec sees no signing record on the channel.
    mavlink_set_channel_signing(channel, nullptr, nullptr);
}

SigningController::~SigningController()
{
    {
        QWriteLocker locker(_signingChannel->lock);
        const mavlink_status_t *status = mavlink_get_channel_status(_channel);
        if (status && status->signing == &_signingChannel->record) {
            mavlink_set_channel_signing(_channel, nullptr, nullptr);
        }
        memset(_signingChannel->record.secret_key, 0, sizeof(_signingChannel->record.secret_key));
        _signingChannel->active = false;
    }
    qCDebug(SigningControllerLog) << "SigningController dtor — channel" << _channel;
}

void SigningController::signOutgoingMessage(mavlink_message_t &message)
{
    QWriteLocker locker(_signingChannel->lock);
    mavlink_signing_t &record = _signingChannel->record;
    if (!_signingChannel->active || !(record.flags & MAVLINK_SIGNING_FLAG_SIGN_OUTGOING)) {
        return;
    }
    // The CRC was computed by the codec with the signed flag set when it finalised the frame.
    record.timestamp = std::max(record.timestamp, SigningChannel::currentTimestamp());
    message.incompat_flags |= MAVLINK_IFLAG_SIGNED;
    message.signature[0] = record.link_id;
    for (int i = 0; i < 6; ++i) {
        message.signature[1 + i] = static_cast<uint8_t>(record.timestamp >> (8 * i));
    }
    mavlink_compute_signature(record.secret_key, &message, &message.signature[7]);
    record.timestamp++;
}
