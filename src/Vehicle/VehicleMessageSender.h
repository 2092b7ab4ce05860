#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

#include <atomic>

#include "MAVLink/MAVLinkCodec.h"

class LinkInterface;
class QEvent;
class OBKTimer;
class Vehicle;

// The vehicle's outgoing path for messages that are not commands: the one send call every
// thread uses, the list that repeats data-stream requests, the ground station's time, and
// the RC channel values coming back (their contiguity rule guards the radio pages).
class VehicleMessageSender : public QObject
{
    Q_OBJECT

public:
    // Each entry of the send-multiple list goes out this many times, one per tick.
    static constexpr int kSendMultipleCount = 5;
    static constexpr int kSendMultipleIntervalMsecs = 500;

    // `startTimer` is false for the offline-editing vehicle, which never sends.
    VehicleMessageSender(Vehicle *vehicle, bool startTimer);
    ~VehicleMessageSender() override;

    // Any thread. False when the link is missing or not connected; the counter then stays.
    bool sendMessageOnLinkThreadSafe(LinkInterface *link, mavlink_message_t message);
    quint32 messagesSent() const { return _messagesSent.load(std::memory_order_relaxed); }
    void resetMessagesSent() { _messagesSent.store(0, std::memory_order_relaxed); }

    void requestDataStream(int stream, quint16 rateHz);
    void sendTimeToVehicle();
    void handleRCChannels(const mavlink_message_t &message);
    // SET_GPS_GLOBAL_ORIGIN on the primary link; the time is sent as unknown (0).
    void sendGpsGlobalOrigin(double latitude, double longitude, double altitudeMeters);

    int rcRSSI() const { return _rcRSSI; }
    qsizetype pendingSendMultiple() const { return _sendMultiple.size(); }

    // One tick of the send-multiple list.
    void sendMessageMultipleNext();
    // The vehicle has stopped talking to its links: the list stops ticking.
    void stopSendMultiple();

signals:
    void rcRSSIChanged(int rssi);

protected:
    bool event(QEvent *event) override;

private:
    struct SendMultipleEntry
    {
        mavlink_message_t message;
        int remainingSends = kSendMultipleCount;
    };

    void _notifySent();

    Vehicle *_vehicle = nullptr;
    OBKTimer *_sendMultipleTimer = nullptr;
    QList<SendMultipleEntry> _sendMultiple;
    qsizetype _nextSendMultiple = 0;
    std::atomic<quint32> _messagesSent{0};
    // Posted from another thread to notify the vehicle's thread; allocated ahead there, so the
    // sending thread does not. Null while one is on its way.
    std::atomic<QEvent *> _spareNotifyEvent{nullptr};
    int _rcRSSI = 0;
};
