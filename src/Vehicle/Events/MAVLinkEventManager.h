#pragma once

#include "MAVLinkLib.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <map>
#include <memory>

class EventHandler;
class HealthAndArmingCheckReport;
class Vehicle;

namespace events::parser {
class ParsedEvent;
}

// The vehicle's events: one handler per component that sends them, the status texts made from
// them, and the vehicle's health and arming-check report.
class MAVLinkEventManager : public QObject
{
    Q_OBJECT

public:
    explicit MAVLinkEventManager(Vehicle *vehicle, QObject *parent = nullptr);
    ~MAVLinkEventManager() override;

    // EVENT, CURRENT_EVENT_SEQUENCE and RESPONSE_EVENT_ERROR of any component of the vehicle.
    void handleEventMessage(const mavlink_message_t &message);
    // The component's event metadata file, from component information.
    void setMetadata(uint8_t componentId, const QString &path);

    HealthAndArmingCheckReport *healthAndArmingCheckReport() const { return _report; }
    EventHandler *_eventHandlerForCompId(uint8_t componentId);
    // The component's handler if it has sent events or metadata, else null; creates none.
    EventHandler *existingEventHandler(uint8_t componentId) const;
    void _handleEvent(uint8_t componentId, std::unique_ptr<events::parser::ParsedEvent> event);
    void _updateHealthReport(uint8_t componentId);

signals:
    void statusTextMessageFromEvent(uint8_t compid, int severity, QString text, QString description);

private:
    void _sendRequest(const mavlink_request_event_t &request);
    void _flightModeChanged();
    int _modeGroupOf(EventHandler *handler, const QString &flightMode) const;
    uint32_t _currentCustomMode() const;

    Vehicle *_vehicle;
    std::map<uint8_t, std::shared_ptr<EventHandler>> _handlers;
    HealthAndArmingCheckReport *_report;
};
