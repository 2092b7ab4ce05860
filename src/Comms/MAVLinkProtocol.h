#pragma once

#include "MAVLink/MAVLinkCodec.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <memory>

class LinkInterface;
class TelemetryLog;

OBK_DECLARE_LOGGING_CATEGORY(MAVLinkProtocolLog)

// The one object through which all received MAVLink passes. For each link's bytes it runs
// the parser on the link's channel, drops MAVLink 1 other than HEARTBEAT and RADIO_STATUS,
// keeps the loss statistics of each channel, forwards frames to the forwarding links, writes
// the telemetry log and emits heartbeats and messages, synchronously, so that every consumer
// has handled a message before the next byte is parsed. It also gives the ground station's
// own MAVLink identity.
class MAVLinkProtocol : public QObject
{
    Q_OBJECT

public:
    // One per program, reached through instance(); tests make their own.
    explicit MAVLinkProtocol(QObject *parent = nullptr);
    ~MAVLinkProtocol() override;

    // The current protocol object, created on first use and destroyed with the application.
    static MAVLinkProtocol *instance();

    // The ground station's system id, read anew from the MAVLink settings on every call.
    static int getSystemId();
    static constexpr int componentId() { return 190; }

    // Forgets the (system, component) pairs heard on the link's channel and their sequence
    // numbers: the next frame of every pair counts as a first frame. The totals stay.
    void resetMetadataForLink(const LinkInterface *link);
    // Zeroes the received and lost counts and the loss percent of a channel (new links).
    void resetChannelTotals(uint8_t channel);

    uint64_t totalReceived(uint8_t channel) const;
    uint64_t totalLoss(uint8_t channel) const;
    float runningLossPercent(uint8_t channel) const;

    // Start-up: saves the telemetry logs that earlier runs left behind.
    void checkForLostLogFiles();
    void setLoggingSuspendedForReplay(bool suspended);
    TelemetryLog *telemetryLog() const { return _telemetryLog; }

signals:
    void vehicleHeartbeatInfo(LinkInterface *link, int vehicleId, int componentId, int vehicleFirmwareType,
                              int vehicleType);
    void messageReceived(LinkInterface *link, const mavlink_message_t &message);
    void mavlinkMessageStatus(int sysid, quint64 totalSent, quint64 totalReceived, quint64 totalLoss,
                              float lossPercent);

public slots:
    void receiveBytes(LinkInterface *link, const QByteArray &data);
    void logSentBytes(const LinkInterface *link, const QByteArray &data);
    void deleteTempLogFiles();
    // The vehicle side calls this when its last vehicle is gone: the telemetry log closes.
    void lastVehicleRemoved();

private:
    struct Statistics;

    void _handleFrame(LinkInterface *link, uint8_t channel, const mavlink_message_t &message);
    void _updateLossStatistics(uint8_t channel, const mavlink_message_t &message);
    void _forward(const mavlink_message_t &message);

    TelemetryLog *_telemetryLog = nullptr;
    std::unique_ptr<Statistics> _statistics;
};
