#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

#include "MAVLink/MAVLinkCodec.h"

class LinkInterface;
class QGeoCoordinate;
class Vehicle;

// Keeps the vehicle's own state in step with the messages that describe it as a whole:
// arming, base and custom mode, sensor health, flying and landing, home, control status,
// operator-control requests, PING answers and battery alerts. The state itself stays in
// the vehicle, which publishes it; this class only decides when it changes.
class VehicleCoreStateHandler : public QObject
{
    Q_OBJECT

public:
    // Speaks one alert; lower case by then.
    using Speaker = std::function<void(const QString &text)>;

    explicit VehicleCoreStateHandler(Vehicle *vehicle);

    // The first five take only messages of the vehicle's default component.
    void handleHeartbeat(const mavlink_message_t &message);
    void handleSysStatus(const mavlink_message_t &message);
    void handleExtendedSysState(const mavlink_message_t &message);
    void handleHomePosition(const mavlink_message_t &message);
    void handleCurrentMode(const mavlink_message_t &message);
    void handleControlStatus(const mavlink_message_t &message);
    void handleCommandLong(const mavlink_message_t &message);
    void handleBatteryStatus(const mavlink_message_t &message);
    // Answers a PING request on the link it came on.
    void handlePing(LinkInterface *link, const mavlink_message_t &message);

    void setArmed(bool armed);
    void setFlying(bool flying);
    void setLanding(bool landing);
    void setHomePosition(const QGeoCoordinate &homeCoord);
    void setCapabilities(quint64 capabilityBits);
    // True only when "ARMING_REQUIRE" exists on the default component and is 0.
    bool armingNotRequired() const;

    static QString uidString(quint64 uid);

    // Alerts go to the application's audio output unless a test listens instead.
    void setSpeaker(Speaker speaker) { _speaker = std::move(speaker); }

private:
    bool _fromDefaultComponent(const mavlink_message_t &message) const;
    bool _armedFromSysStatus() const;
    void _say(const QString &text) const;

    Vehicle *_vehicle = nullptr;
    // Per battery id, the worst charge state already announced.
    QHash<uint8_t, uint8_t> _announcedChargeStates;
    uint8_t _controlStatusFlags = 0;
    Speaker _speaker;
};
