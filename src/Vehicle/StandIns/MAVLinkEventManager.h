#pragma once

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for events and arming checks, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class MAVLinkEventManager : public QObject
{
    Q_OBJECT

public:
    // A component's event handler, as far as the vehicle asks it.
    class EventHandler
    {
    public:
        // The protocols the component's event metadata declares.
        QSet<QString> supportedProtocols() const { return {}; }
    };

    explicit MAVLinkEventManager(Vehicle *vehicle, QObject *parent = nullptr);

    // EVENT, CURRENT_EVENT_SEQUENCE and RESPONSE_EVENT_ERROR of any component.
    void handleEventMessage(const mavlink_message_t &message);
    // Null while no component has described its events, which is always so here.
    EventHandler *_eventHandlerForCompId(uint8_t compid) const;

signals:
    void statusTextMessageFromEvent(uint8_t compid, int severity, const QString &text, const QString &description);

private:
    Vehicle *_vehicle = nullptr;
};
