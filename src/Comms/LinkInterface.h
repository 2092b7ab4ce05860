#pragma once

#include "Comms/LinkConfiguration.h"
#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>

#include <functional>
#include <memory>

class LinkManager;
class SigningController;

// The base of every live link. A link carries its configuration, owns one MAVLink channel and,
// while it has one, that channel's signing controller; it counts the vehicles that use it,
// reports received and sent bytes, and accepts outgoing bytes and messages from any thread,
// handing them to its own thread.
class LinkInterface : public QObject
{
    Q_OBJECT

    // The link manager allocates and frees the channel and asks the link to connect.
    friend class LinkManager;

public:
    ~LinkInterface() override;

    SharedLinkConfigurationPtr linkConfiguration() const { return _config; }

    // The channel every sender packs this link's messages with; 255 before one is allocated.
    uint8_t mavlinkChannel() const;
    bool mavlinkChannelIsSet() const { return _mavlinkChannel != _invalidChannel; }

    SigningController *signingController() const { return _signingController.get(); }

    void addVehicleReference();
    void removeVehicleReference();
    int vehicleReferenceCount() const { return _vehicleReferenceCount; }

    // Callable from any thread. The message is already finalised on this link's channel; it is
    // signed when the channel signs outgoing frames.
    void writeMessage(mavlink_message_t message);
    // Callable from any thread: already framed bytes (forwarding).
    void writeRawBytesThreadSafe(const char *bytes, int length);

    // Called for every MAVLink 1 frame dropped from this link; warns the user once.
    void reportMavlinkV1Traffic();
    // Set by the receive path when a MAVLink 2 frame was decoded on this link; never cleared.
    bool mavlink2Seen() const { return _mavlink2Seen; }
    void setMavlink2Seen() { _mavlink2Seen = true; }

    Q_INVOKABLE virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isLogReplay() const { return false; }
    virtual bool isSecureLink() const { return false; }

signals:
    void bytesReceived(LinkInterface *link, const QByteArray &data);
    void bytesSent(LinkInterface *link, const QByteArray &data);
    void connected();
    void disconnected();
    void communicationError(const QString &title, const QString &error);

protected:
    LinkInterface(const SharedLinkConfigurationPtr &config, QObject *parent = nullptr);

    virtual bool _allocateMavlinkChannel();
    virtual void _freeMavlinkChannel();

protected slots:
    virtual void _writeBytes(const QByteArray &bytes) = 0;

protected:
    // True when _writeBytes may run on any thread because all it does is post the bytes to a
    // worker thread; writes then go there straight instead of through this link's own thread.
    virtual bool _writeBytesFromAnyThread() const { return false; }
    // Any thread, before anything else: a link that can put the bytes on the wire right here
    // does so and returns true (no copy, no hand-over); false leaves them to _writeBytes.
    virtual bool _writeBytesOnCallingThread(const char *bytes, qsizetype length)
    {
        Q_UNUSED(bytes)
        Q_UNUSED(length)
        return false;
    }

protected:
    virtual bool _connect() = 0;

private:
    // Direct on the link's own thread or when the link posts to its worker itself; queued
    // through the link's thread otherwise.
    void _queueWrite(const QByteArray &bytes);

    static constexpr uint8_t _invalidChannel = 255;
    static constexpr qint64 _mavlinkV1WarningDelayMs = 10000;

    SharedLinkConfigurationPtr _config;
    uint8_t _mavlinkChannel = _invalidChannel;
    int _vehicleReferenceCount = 0;
    bool _mavlinkV1TrafficReported = false;
    bool _mavlink2Seen = false;
    qint64 _mavlinkV1TimerStart = -1;
    std::unique_ptr<SigningController> _signingController;
};
