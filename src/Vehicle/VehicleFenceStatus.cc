/*
 * Decodes each fence report, decides from the time of the last quiet report or announcement
 * whether to speak, and then names the kind of breach aloud. Both cases share one timestamp, which
 * is what makes a short breach stay silent and a lasting one repeat at intervals.
 */
#include "VehicleFenceStatus.h"

#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/Time/OBKClock.h"

#include "MAVLinkLib.h"

OBK_LOGGING_CATEGORY(VehicleFenceStatusLog, "Vehicle.VehicleFenceStatus")

void VehicleFenceStatus::handleFenceStatus(const mavlink_message_t &message)
{
    // Decoding zero-fills a payload cut short by MAVLink 2.
    mavlink_fence_status_t fenceStatus{};
    mavlink_msg_fence_status_decode(&message, &fenceStatus);
    qCDebug(VehicleFenceStatusLog) << "_handleFenceStatus breach_status" << fenceStatus.breach_status;

    const qint64 now = OBKClock::nowMsecs();
    if (fenceStatus.breach_status != 1) {
        _lastAnnouncementMsecs = now;
        _announcementTimeSet = true;
        return;
    }
    // With a quiet report at 10000 ms, a breach at 13000 is still silent, as 3000 is not above the
    // limit; one at 13001 is spoken and restarts the wait.
    if (_announcementTimeSet && now - _lastAnnouncementMsecs <= kAnnounceQuietMsecs) {
        return;
    }
    _lastAnnouncementMsecs = now;
    _announcementTimeSet = true;

    QString breach;
    switch (fenceStatus.breach_type) {
    case FENCE_BREACH_NONE:
        return;
    case FENCE_BREACH_MINALT:
        breach = tr("minimum altitude");
        break;
    case FENCE_BREACH_MAXALT:
        breach = tr("maximum altitude");
        break;
    case FENCE_BREACH_BOUNDARY:
        breach = tr("boundary");
        break;
    default:
        break;
    }
    AudioOutput::instance()->say((breach + QLatin1Char(' ') + tr("fence breached")).toLower());
}
