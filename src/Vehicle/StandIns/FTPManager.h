#pragma once

#include <QtCore/QObject>

typedef struct __mavlink_message mavlink_message_t;

class Vehicle;

// Thin stand-in for the vehicle's MAVLink FTP client, until it is built: it exists in the vehicle's creation order
// and takes the calls the vehicle makes, doing nothing with them.
class FTPManager : public QObject
{
    Q_OBJECT

public:
    explicit FTPManager(Vehicle *vehicle, QObject *parent = nullptr);

    void _mavlinkMessageReceived(const mavlink_message_t &message);

private:
    Vehicle *_vehicle = nullptr;
};
