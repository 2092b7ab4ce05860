#pragma once

#include "MissionManager/PlanManager.h"

class QGeoCoordinate;

OBK_DECLARE_LOGGING_CATEGORY(MissionManagerLog)

// The mission's transfer engine (plan type 0). It also follows the item the vehicle flies
// (MISSION_CURRENT and the high-latency reports) and the item it flew last in mission mode, from
// which a mission can be resumed, and sends ArduPilot's guided-mode go-to item.
class MissionManager : public PlanManager
{
    Q_OBJECT

public:
    explicit MissionManager(Vehicle *vehicle);
    ~MissionManager() override;

    // Uploads the plan items from `resumeIndex` on, with the camera, speed and takeoff items that
    // must still hold there. Refused (with a message to the operator) for missions with a
    // DO_JUMP, and for those with nothing to resume.
    void generateResumeMission(int resumeIndex);

    // One MISSION_ITEM with current 2 (3 with `altChangeOnly`) to the vehicle's own component.
    // False, with the reason shown, when it did not go out: another transfer runs, or there is
    // no link. The vehicle's refusal or silence is reported through error().
    bool writeArduPilotGuidedMissionItem(const QGeoCoordinate &gotoCoord, bool altChangeOnly);

private slots:
    void _mavlinkMessageReceived(const mavlink_message_t &message);

private:
    void _handleHeartbeat();
    void _updateMissionIndex(int index);

    int _cachedLastCurrentIndex = -1;
};
