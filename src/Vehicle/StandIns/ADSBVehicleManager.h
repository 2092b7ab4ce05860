#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

// Thin stand-in for the process-wide traffic manager until it is built: it takes the
// ADSB_VEHICLE messages the vehicles pass on and keeps nothing yet.
class ADSBVehicleManager : public QObject
{
    Q_OBJECT

public:
    static ADSBVehicleManager *instance();

    void mavlinkMessageReceived(const mavlink_message_t &message);

private:
    explicit ADSBVehicleManager(QObject *parent);
};
