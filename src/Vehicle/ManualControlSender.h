#pragma once

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdint>

class LinkInterface;
class Vehicle;

OBK_DECLARE_LOGGING_CATEGORY(ManualControlSenderLog)

// Composes the joystick's MANUAL_CONTROL and auxiliary RC_CHANNELS_OVERRIDE messages and the RC
// tuning maps (PARAM_MAP_RC), and sends them straight to the vehicle's primary link: nothing is
// queued or repeated. The two joystick sends run on the joystick's own thread: they read only
// what does not change after the vehicle is made, allocate nothing and take no lock.
class ManualControlSender
{
public:
    // Extension values given as NaN are "not given".
    struct Axes
    {
        float roll = 0.0F;
        float pitch = 0.0F;
        float yaw = 0.0F;
        float thrust = 0.0F;
        uint16_t buttons = 0;
        uint16_t buttons2 = 0;
        float pitchExtension = 0.0F;
        float rollExtension = 0.0F;
        std::array<float, 6> aux{};
    };

    explicit ManualControlSender(Vehicle *vehicle);

    void sendJoystickData(const Axes &axes);
    void sendAuxRcOverride(const std::array<uint16_t, 6> &channelValues, const std::array<bool, 6> &channelEnabled,
                           bool active);
    void sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID, double minValue,
                        double maxValue);
    void clearAllParamMapRC();

private:
    void _sendRcOverride(LinkInterface *link, const std::array<uint16_t, 6> &channelValues, const std::array<bool, 6> &channelEnabled,
                         bool override);

    // The overrides being sent (low bits), whether one went out with no release after it, and
    // whether a stop came while one was being sent: the release is then owed after it, and the
    // last override to finish sends it. One word, so each step is one compare-and-exchange.
    static constexpr uint32_t kInFlightMask = 0xFFFFU;
    static constexpr uint32_t kOverrideSent = 1U << 16;
    static constexpr uint32_t kReleaseOwed = 1U << 17;

    Vehicle *_vehicle = nullptr;
    std::atomic<uint32_t> _overrideState{0};
};
