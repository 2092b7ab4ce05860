/*
 * Fetches the autopilot's flight modes one at a time and hands the finished list to the firmware
 * plugin. A fetch starts at index 1, and each accepted reply adds a mode and asks for the next
 * until the reported total is reached. A request made while a reply is awaited only sets a flag,
 * and that reply then restarts the fetch. A changed monitor sequence number starts a fetch the
 * same way.
 */
#include "StandardModes.h"

#include "Vehicle/RequestMessageCoordinator.h"
#include "Vehicle/Vehicle.h"

#include "MAVLinkLib.h"

#include <cstring>

OBK_LOGGING_CATEGORY(StandardModesLog, "Vehicle.StandardModes")

namespace {

constexpr int kAutopilotComponent = MAV_COMP_ID_AUTOPILOT1;

struct StandardModeName
{
    uint8_t standardMode;
    // Untranslated source text; tr() looks it up when a reply is read, so the context in the table
    // must stay the class name.
    const char *name;
    bool cannotBeSet;
};

// Standard modes keep one name whatever the autopilot calls them; an orbit needs a centre and
// a radius, which a plain mode change cannot give.
constexpr StandardModeName kStandardModeNames[] = {
    {MAV_STANDARD_MODE_POSITION_HOLD, QT_TRANSLATE_NOOP("StandardModes", "Position"), false},
    {MAV_STANDARD_MODE_ORBIT, QT_TRANSLATE_NOOP("StandardModes", "Orbit"), true},
    {MAV_STANDARD_MODE_CRUISE, QT_TRANSLATE_NOOP("StandardModes", "Cruise"), false},
    {MAV_STANDARD_MODE_ALTITUDE_HOLD, QT_TRANSLATE_NOOP("StandardModes", "Altitude"), false},
    {MAV_STANDARD_MODE_SAFE_RECOVERY, QT_TRANSLATE_NOOP("StandardModes", "Safe Recovery"), false},
    {MAV_STANDARD_MODE_MISSION, QT_TRANSLATE_NOOP("StandardModes", "Mission"), false},
    {MAV_STANDARD_MODE_LAND, QT_TRANSLATE_NOOP("StandardModes", "Land"), false},
    {MAV_STANDARD_MODE_TAKEOFF, QT_TRANSLATE_NOOP("StandardModes", "Takeoff"), false},
};

} // namespace

StandardModes::StandardModes(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

void StandardModes::request()
{
    if (_requestActive) {
        // Several calls during one wait collapse into a single restart.
        _wantReset = true;
        return;
    }
    qCDebug(StandardModesLog) << "Requesting available modes";
    _modes.clear();
    _requestModeIndex(1);
}

void StandardModes::_requestModeIndex(int index)
{
    // Raised before the call, so a result delivered from inside it would still leave the flag
    // cleared.
    _requestActive = true;
    // The handler is a static function, so `this` travels along as its data pointer.
    _vehicle->requestMessageCoordinator()->requestMessage(
        &StandardModes::_requestMessageResultHandler, this, kAutopilotComponent, MAVLINK_MSG_ID_AVAILABLE_MODES, float(index));
}

void StandardModes::_requestMessageResultHandler(void *resultHandlerData, MAV_RESULT result,
                                                 VehicleTypes::RequestMessageResultHandlerFailureCode_t failureCode,
                                                 const mavlink_message_t &message)
{
    Q_UNUSED(failureCode)
    static_cast<StandardModes *>(resultHandlerData)->gotMessage(result, message);
}

void StandardModes::gotMessage(MAV_RESULT result, const mavlink_message_t &message)
{
    // Must be cleared before the restart below, or request() would only set _wantReset again.
    _requestActive = false;
    // Tested before the result, so a failed reply also restarts the fetch when one is wanted.
    if (_wantReset) {
        _wantReset = false;
        request();
        return;
    }
    if (result != MAV_RESULT_ACCEPTED) {
        qCDebug(StandardModesLog) << "Failed to retrieve available modes - REQUEST_MESSAGE:MAV_RESULT" << result;
        // A failure ends the fetch without modesUpdated; the plugin is not given the partial list.
        emit requestCompleted();
        return;
    }

    // Zero-filled decoding, so a truncated payload reads its missing fields as 0.
    mavlink_available_modes_t availableModes{};
    mavlink_msg_available_modes_decode(&message, &availableModes);
    // A name that fills the whole field arrives without a terminator, so the last byte is forced
    // to zero.
    availableModes.mode_name[sizeof(availableModes.mode_name) - 1] = '\0';

    QString name = QString::fromUtf8(availableModes.mode_name,
                                     qsizetype(strnlen(availableModes.mode_name, sizeof(availableModes.mode_name))));
    bool cannotBeSet = availableModes.properties & MAV_MODE_PROPERTY_NOT_USER_SELECTABLE;
    const bool advanced = availableModes.properties & MAV_MODE_PROPERTY_ADVANCED;
    // A mode that matches no entry keeps the autopilot's own name and flag.
    for (const StandardModeName &standard : kStandardModeNames) {
        if (standard.standardMode == availableModes.standard_mode) {
            name = tr(standard.name);
            // The table can only forbid setting a mode, not allow one the autopilot marks as not
            // selectable.
            cannotBeSet = cannotBeSet || standard.cannotBeSet;
            break;
        }
    }

    qCDebug(StandardModesLog) << "Available mode received - name:" << name << "index:" << availableModes.mode_index
                              << "standard_mode:" << availableModes.standard_mode << "advanced:" << advanced
                              << "cannotBeSet:" << cannotBeSet << "custom_mode:" << availableModes.custom_mode;

    FirmwareFlightMode mode;
    mode.modeName = name;
    mode.standardMode = availableModes.standard_mode;
    mode.customMode = availableModes.custom_mode;
    mode.canBeSet = !cannotBeSet;
    mode.advanced = advanced;
    // Each mode is offered for both airframe kinds, with no filtering by vehicle type.
    mode.fixedWing = true;
    mode.multiRotor = true;
    _modes.append(mode);

    // Indexes run from 1 to number_modes: with 3 modes, replies 1 and 2 request 2 and 3, and reply
    // 3 falls through to the end.
    if (availableModes.mode_index < availableModes.number_modes) {
        _requestModeIndex(availableModes.mode_index + 1);
        return;
    }

    qCDebug(StandardModesLog) << "Completed, num modes:" << availableModes.number_modes;
    // Renaming comes before the hand-over, so the plugin receives the numbered names.
    _makeNamesUnique(_modes);
    _vehicle->firmwarePlugin()->updateAvailableFlightModes(_modes);
    emit modesUpdated();
    emit requestCompleted();
}

// Numbers later repeats of a name and leaves the first as it is: three modes called "Hold" become
// "Hold", "Hold (1)" and "Hold (2)".
void StandardModes::_makeNamesUnique(FlightModeList &modes)
{
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const QString name = modes.at(i).modeName;
        int count = 0;
        for (qsizetype j = i + 1; j < modes.size(); ++j) {
            if (modes.at(j).modeName == name) {
                modes[j].modeName += QStringLiteral(" (%1)").arg(++count);
            }
        }
    }
}

void StandardModes::availableModesMonitorReceived(uint8_t seq)
{
    // The monitor may repeat the same number; only a different one means the mode list changed.
    if (seq == _lastSeq) {
        return;
    }
    qCDebug(StandardModesLog) << "Available modes changed, re-requesting";
    _lastSeq = seq;
    request();
}
