#pragma once

#include <QtCore/QObject>

// Minimal stand-in for start-up order: the MAVLink protocol's one-time set-up
// and the recovery of telemetry logs left by an earlier run.
class MAVLinkProtocol : public QObject
{
    Q_OBJECT

public:
    static MAVLinkProtocol *instance();

    void init();
    void checkForLostLogFiles();

private:
    explicit MAVLinkProtocol(QObject *parent);
};
