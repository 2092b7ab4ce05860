#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include "mavlink_enums.h"

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for the vehicle's status texts, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class StatusTextHandler : public QObject
{
    Q_OBJECT

public:
    explicit StatusTextHandler(Vehicle *vehicle, QObject *parent = nullptr);

    void mavlinkMessageReceived(const mavlink_message_t &message);
    void handleHTMLEscapedTextMessage(MAV_COMPONENT compId, MAV_SEVERITY severity, const QString &text,
                                      const QString &description)
    {
        Q_UNUSED(compId) Q_UNUSED(severity) Q_UNUSED(text) Q_UNUSED(description)
    }
    uint32_t messageCount() const { return 0; }
    bool messageTypeNone() const { return true; }
    bool messageTypeNormal() const { return false; }
    bool messageTypeWarning() const { return false; }
    bool messageTypeError() const { return false; }
    QString formattedMessages() const { return {}; }

private:
    Vehicle *_vehicle = nullptr;
};
