#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <cstdint>

class QTimer;

// Minimal stand-in for start-up order: follow-me's one-time set-up, which ties
// its report timer to the follow-target setting.
class FollowMe : public QObject
{
    Q_OBJECT

public:
    // The ground station's motion as the plug-ins send it to a following vehicle.
    struct GCSMotionReport
    {
        int32_t latInt = 0; // degrees * 1e7
        int32_t lonInt = 0;
        double altMetersAMSL = 0;
        double headingDegrees = 0;
        double vxMetersPerSec = 0;
        double vyMetersPerSec = 0;
        double vzMetersPerSec = 0;
        double posStdDev[3] = {};
    };

    static FollowMe *instance();

    void init();

private:
    explicit FollowMe(QObject *parent);

    void _settingsChanged(const QVariant &value);
    void _sendGCSMotionReport();

    QTimer *_gcsMotionReportTimer = nullptr;
    bool _initialized = false;
};
