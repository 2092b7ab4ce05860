#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QObject>

#include <memory>

struct SigningChannel;

// The signing controller of one link's MAVLink channel. This is the part that the link core
// relies on: it owns the channel's signing state (installed into the codec's channel status
// while a key is set) and signs the link's outgoing frames. Key installation, detection and the
// enable/disable handshake with a vehicle are added by the signing work.
class SigningController : public QObject
{
    Q_OBJECT

public:
    explicit SigningController(mavlink_channel_t channel, QObject *parent = nullptr);
    ~SigningController() override;

    mavlink_channel_t channel() const { return _channel; }

    // Signs a finalised outgoing frame when a key is installed and set to sign outgoing frames.
    // Callable from any thread: it works under the channel's write lock.
    void signOutgoingMessage(mavlink_message_t &message);

private:
    std::unique_ptr<SigningChannel> _signingChannel;
    mavlink_channel_t _channel;
};
