#pragma once

#include <QtCore/QObject>

class QTimer;

// Minimal stand-in for start-up order: the vehicle manager's one-time set-up
// with its 1000 ms ground-station heartbeat timer.
class MultiVehicleManager : public QObject
{
    Q_OBJECT

public:
    static MultiVehicleManager *instance();

    void init();

private:
    explicit MultiVehicleManager(QObject *parent);

    QTimer *_gcsHeartbeatTimer = nullptr;
};
