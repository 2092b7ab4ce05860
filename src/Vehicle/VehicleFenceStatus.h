#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QCoreApplication>

OBK_DECLARE_LOGGING_CATEGORY(VehicleFenceStatusLog)

// Reads a vehicle's fence breaches aloud from its FENCE_STATUS reports: a breach is announced once
// it has been reported for more than kAnnounceQuietMsecs after the last report without one, and
// then at most once per kAnnounceQuietMsecs while it lasts. One per vehicle, so that one
// vehicle's reports never hold back another's warning.
class VehicleFenceStatus
{
    Q_DECLARE_TR_FUNCTIONS(VehicleFenceStatus)

public:
    static constexpr qint64 kAnnounceQuietMsecs = 3000;

    void handleFenceStatus(const mavlink_message_t &message);

private:
    qint64 _lastAnnouncementMsecs = 0;
    bool _announcementTimeSet = false; // nothing heard yet: a first breach is announced at once
};
