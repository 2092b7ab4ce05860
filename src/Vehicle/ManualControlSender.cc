/*
 * Packs joystick axes, auxiliary RC overrides and parameter-to-knob mappings into MAVLink messages
 * and sends them over the vehicle's primary link. Each public call takes its own shared pointer to
 * that link and gives up with a debug message if there is none. Stick and override traffic is also
 * withheld from high-latency links, while the parameter mappings are not. Between calls the class
 * tracks overrides in the atomic _overrideState, which combines a count of sends in progress with
 * flags for an override sent and a release owed, so that calls from different threads agree on who
 * sends the release.
 */
#include "ManualControlSender.h"

#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <cmath>
#include <cstring>

OBK_LOGGING_CATEGORY(ManualControlSenderLog, "Vehicle.ManualControlSender")

namespace {

// MAVLink gives these values different meanings by channel. On channels 1 to 8, 0 releases and
// UINT16_MAX leaves the channel alone; from channel 9 on, 0 also means leave alone, so a release
// needs UINT16_MAX - 1.
constexpr uint16_t kChannelIgnore = UINT16_MAX;
constexpr uint16_t kChannelRelease = 0;
constexpr uint16_t kChannelReleaseHigh = UINT16_MAX - 1;
constexpr uint8_t kAutopilotComponent = MAV_COMP_ID_AUTOPILOT1;

int16_t scaled(float value)
{
    // Truncates toward zero: 0.5 becomes 500 and 0.1234 becomes 123. The product has to fit
    // int16_t, and NaN must not get here, because converting either is undefined.
    return int16_t(value * 1000.0F);
}

// Manual input over a high-latency link would arrive far too late to fly by.
bool isHighLatency(const LinkInterface *link)
{
    // A link without a configuration counts as a normal one.
    const SharedLinkConfigurationPtr config = link->linkConfiguration();
    return config && config->highLatency();
}

} // namespace

// The vehicle is kept as a raw pointer and used without a null check, so it must be valid and
// outlive this object.
ManualControlSender::ManualControlSender(Vehicle *vehicle)
    : _vehicle(vehicle)
{
}

void ManualControlSender::sendJoystickData(const Axes &axes)
{
    // Holding the shared pointer keeps the link alive until the call returns, even if it is
    // dropped elsewhere meanwhile.
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(ManualControlSenderLog) << "sendJoystickDataThreadSafe: primary link gone!";
        return;
    }
    if (isHighLatency(link.get())) {
        return;
    }

    mavlink_manual_control_t control{};
    control.x = scaled(axes.pitch);
    control.y = scaled(axes.roll);
    control.z = scaled(axes.thrust);
    control.r = scaled(axes.yaw);
    control.buttons = axes.buttons;
    control.buttons2 = axes.buttons2;
    control.target = uint8_t(_vehicle->id());

    // NaN marks an axis as absent: its field stays 0 and its bit stays clear, so the receiver can
    // tell it from a centred axis.
    const auto extension = [&control](float value, int bit, int16_t *field) {
        if (!std::isnan(value)) {
            *field = scaled(value);
            control.enabled_extensions |= uint8_t(1U << bit);
        }
    };
    extension(axes.pitchExtension, 0, &control.s);
    extension(axes.rollExtension, 1, &control.t);
    int16_t *auxFields[6] = {&control.aux1, &control.aux2, &control.aux3, &control.aux4, &control.aux5, &control.aux6};
    for (int i = 0; i < 6; ++i) {
        // The auxiliary axes take bits 2 to 7, after pitch and roll. If only the third is present,
        // i is 2, bit 4 is set and enabled_extensions becomes 16.
        extension(axes.aux[size_t(i)], i + 2, auxFields[i]);
    }

    // Encoding for the link's own channel uses that channel's sequence counter, so the receiver
    // sees no false gaps. The send result is dropped, so callers are not told of a failure.
    mavlink_message_t message;
    (void) mavlink_msg_manual_control_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                  uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                  &message, &control);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void ManualControlSender::sendAuxRcOverride(const std::array<uint16_t, 6> &channelValues,
                                            const std::array<bool, 6> &channelEnabled, bool active)
{
    // Both early returns come before _overrideState is touched. A stop that finds no link
    // therefore leaves the sent flag set, and a later stop can still send the release.
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(ManualControlSenderLog) << "sendJoystickAuxRcOverrideThreadSafe: primary link gone!";
        return;
    }
    if (isHighLatency(link.get())) {
        return;
    }

    bool anyEnabled = false;
    for (const bool enabled : channelEnabled) {
        anyEnabled = anyEnabled || enabled;
    }
    // An active call with no channel enabled has nothing to override and is handled as a stop. For
    // a real override, the count is raised before sending so that a concurrent stop sees it in
    // progress and leaves the release to it.
    if (active && anyEnabled) {
        (void) _overrideState.fetch_add(1, std::memory_order_acq_rel);
        _sendRcOverride(link.get(), channelValues, channelEnabled, true);
        uint32_t state = _overrideState.load(std::memory_order_acquire);
        uint32_t next = 0;
        bool release = false;
        // A failed exchange reloads state, so next and release have to be worked out afresh on
        // each pass. With two sends in progress and a release owed, the first to finish only
        // lowers the count from 2 to 1; the second brings it to 0, clears the debt and sends the
        // release.
        do {
            next = state - 1;
            release = false;
            if ((next & kReleaseOwed) == 0) {
                next |= kOverrideSent;
            } else if ((next & kInFlightMask) == 0) {
                next &= ~kReleaseOwed;
                release = true;
            }
        } while (!_overrideState.compare_exchange_weak(state, next, std::memory_order_acq_rel));
        if (release) {
            // A stop came while this override was on its way: its release goes after it.
            _sendRcOverride(link.get(), channelValues, channelEnabled, false);
        }
        return;
    }

    // Only the call that clears the flag releases, so stops racing each other or the
    // joystick's last call still give one release, and never one ahead of an override.
    uint32_t state = _overrideState.load(std::memory_order_acquire);
    uint32_t next = 0;
    do {
        if (state & kInFlightMask) {
            // The sent flag is cleared along with recording the debt, so a further stop after that
            // release finds nothing left to do.
            next = (state | kReleaseOwed) & ~kOverrideSent;
        } else if (state & kOverrideSent) {
            next = state & ~kOverrideSent;
        } else {
            // No override is outstanding, so repeated stops send nothing.
            return;
        }
    } while (!_overrideState.compare_exchange_weak(state, next, std::memory_order_acq_rel));
    // If a release is owed, the last override still in progress will send it, and sending here as
    // well would duplicate it.
    if ((next & kReleaseOwed) == 0) {
        _sendRcOverride(link.get(), channelValues, channelEnabled, false);
    }
}

void ManualControlSender::_sendRcOverride(LinkInterface *link, const std::array<uint16_t, 6> &channelValues,
                                          const std::array<bool, 6> &channelEnabled, bool override)
{
    mavlink_rc_channels_override_t rc{};
    rc.target_system = uint8_t(_vehicle->id());
    rc.target_component = uint8_t(_vehicle->defaultComponentId());
    // The first four channels are left to whoever controls them. Channels from 11 on keep the 0
    // from initialisation, which for them also means ignore.
    rc.chan1_raw = rc.chan2_raw = rc.chan3_raw = rc.chan4_raw = kChannelIgnore;
    uint16_t *auxChannels[6] = {&rc.chan5_raw, &rc.chan6_raw, &rc.chan7_raw, &rc.chan8_raw, &rc.chan9_raw, &rc.chan10_raw};
    for (size_t i = 0; i < 6; ++i) {
        // Indexes 0 to 3 are channels 5 to 8 and indexes 4 and 5 are channels 9 and 10, hence the
        // two release values. A disabled channel is released even while others are overridden, and
        // with override false all six are, whatever channelEnabled says.
        const uint16_t release = i < 4 ? kChannelRelease : kChannelReleaseHigh;
        *auxChannels[i] = override && channelEnabled[i] ? channelValues[i] : release;
    }

    mavlink_message_t message;
    (void) mavlink_msg_rc_channels_override_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                        uint8_t(MAVLinkProtocol::componentId()),
                                                        link->mavlinkChannel(), &message, &rc);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link, message);
}

void ManualControlSender::sendParamMapRC(const QString &paramName, double scale, double centerValue, int tuningID,
                                         double minValue, double maxValue)
{
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(ManualControlSenderLog) << "sendParamMapRC: primary link gone!";
        return;
    }
    mavlink_param_map_rc_t map{};
    // The receiver maps knob travel from -1 to 1 around this value: with a centre of 0.2 and a
    // scale of 0.1, full travel gives 0.3, limited by the minimum and maximum below.
    map.param_value0 = float(centerValue);
    map.scale = float(scale);
    map.param_value_min = float(minValue);
    map.param_value_max = float(maxValue);
    // An index of -1 tells the vehicle to find the parameter by param_id.
    map.param_index = -1;
    map.target_system = uint8_t(_vehicle->id());
    map.target_component = kAutopilotComponent;
    // param_id holds 16 characters and needs no terminator when full; longer names are cut, and
    // shorter ones end in the zeros from initialisation.
    const QByteArray name = paramName.toLatin1().left(int(sizeof(map.param_id)));
    std::memcpy(map.param_id, name.constData(), size_t(name.size()));
    // Narrowed to 8 bits. clearAllParamMapRC() covers only indexes 0 to 2, so a mapping made with
    // a higher one stays in place after it.
    map.parameter_rc_channel_index = uint8_t(tuningID);

    mavlink_message_t message;
    (void) mavlink_msg_param_map_rc_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                &message, &map);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

void ManualControlSender::clearAllParamMapRC()
{
    const SharedLinkInterfacePtr link = _vehicle->primaryLink();
    if (!link) {
        qCDebug(ManualControlSenderLog) << "clearAllParamMapRC: primary link gone!";
        return;
    }
    for (uint8_t channel = 0; channel < 3; ++channel) {
        mavlink_param_map_rc_t map{};
        // An index of -2 removes the mapping of the given knob, so no parameter name is filled in.
        map.param_index = -2;
        map.target_system = uint8_t(_vehicle->id());
        map.target_component = kAutopilotComponent;
        map.parameter_rc_channel_index = channel;
        mavlink_message_t message;
        (void) mavlink_msg_param_map_rc_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                    uint8_t(MAVLinkProtocol::componentId()), link->mavlinkChannel(),
                                                    &message, &map);
        (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
    }
}
