/*
 * Routes the vehicle's event messages to one handler per component, created on first use, and
 * turns what the handlers return into status texts and the health report. A parsed event comes
 * back through the callback into _handleEvent, while a change in the checks comes back as a signal
 * into _updateHealthReport. A flight mode change also refreshes the report, since its content
 * depends on the mode's group. Groups are found in the handler's metadata, so setMetadata loads
 * that first and looks them up afterwards.
 */
#include "MAVLinkEventManager.h"

#include "Comms/LinkInterface.h"
#include "Comms/MAVLinkProtocol.h"
#include "EventHandler.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "HealthAndArmingCheckReport.h"
#include "MAVLink/LibEvents/ArmingCheckCollector.h"
#include "MAVLink/LibEvents/EventReceiver.h"
#include "MAVLink/LibEvents/ParsedEvent.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Vehicle/MavCommandQueue.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QStringList>

#include <array>
#include <cstring>
#include <utility>

OBK_LOGGING_CATEGORY(EventManagerLog, "MAVLink.LibEvents.EventManager")

MAVLinkEventManager::MAVLinkEventManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _report(new HealthAndArmingCheckReport(vehicle))
{
    (void) connect(_vehicle, &Vehicle::flightModeChanged, this, &MAVLinkEventManager::_flightModeChanged);
}

MAVLinkEventManager::~MAVLinkEventManager()
{
    delete _report;
}

void MAVLinkEventManager::handleEventMessage(const mavlink_message_t &message)
{
    EventHandler *handler = _eventHandlerForCompId(message.compid);
    switch (message.msgid) {
    case MAVLINK_MSG_ID_EVENT: handler->handleEvent(message); break;
    case MAVLINK_MSG_ID_CURRENT_EVENT_SEQUENCE: handler->handleCurrentSequence(message); break;
    case MAVLINK_MSG_ID_RESPONSE_EVENT_ERROR: handler->handleEventError(message); break;
    default: break;
    }
}

EventHandler *MAVLinkEventManager::_eventHandlerForCompId(uint8_t componentId)
{
    const auto found = _handlers.find(componentId);
    if (found != _handlers.end()) {
        return found->second.get();
    }
    // Built without a Qt parent because the shared pointer in the map owns it. The callbacks
    // capture the manager, which outlives its handlers as it holds the map; the component id is
    // copied into them since the handler does not pass it along.
    auto handler = std::make_shared<EventHandler>(
        nullptr, componentId, uint8_t(MAVLinkProtocol::getSystemId()), uint8_t(_vehicle->id()),
        [this, componentId](std::unique_ptr<events::parser::ParsedEvent> event) {
            _handleEvent(componentId, std::move(event));
        },
        [this](const mavlink_request_event_t &request) { _sendRequest(request); });
    (void) connect(handler.get(), &EventHandler::healthAndArmingChecksUpdated, this,
                   [this, componentId]() { _updateHealthReport(componentId); });
    _handlers.emplace(componentId, handler);
    return handler.get();
}

EventHandler *MAVLinkEventManager::existingEventHandler(uint8_t componentId) const
{
    const auto found = _handlers.find(componentId);
    return found != _handlers.end() ? found->second.get() : nullptr;
}

void MAVLinkEventManager::_sendRequest(const mavlink_request_event_t &request)
{
    // The shared pointer keeps the link alive until the message is handed over; with no link the
    // request is dropped here.
    const std::shared_ptr<LinkInterface> link = _vehicle->primaryLink();
    if (!link) {
        return;
    }
    mavlink_message_t message;
    (void) mavlink_msg_request_event_encode_chan(uint8_t(MAVLinkProtocol::getSystemId()),
                                                 events::EventReceiver::kOwnComponentId, link->mavlinkChannel(),
                                                 &message, &request);
    (void) _vehicle->sendMessageOnLinkThreadSafe(link.get(), message);
}

int MAVLinkEventManager::_modeGroupOf(EventHandler *handler, const QString &flightMode) const
{
    uint8_t baseMode = 0;
    uint32_t customMode = 0;
    // Here setFlightMode is asked only for the custom mode number behind the name, which it writes
    // into a local. An empty name, no plugin or a refusal gives -1.
    if (flightMode.isEmpty() || !_vehicle->firmwarePlugin() ||
        !_vehicle->firmwarePlugin()->setFlightMode(flightMode, &baseMode, &customMode)) {
        return -1;
    }
    const int group = handler->getModeGroup(customMode);
    if (group == -1) {
        qCDebug(EventManagerLog) << "Failed to get mode group for mode" << flightMode << "(Might not be in metadata)";
    }
    return group;
}

void MAVLinkEventManager::setMetadata(uint8_t componentId, const QString &path)
{
    EventHandler *handler = _eventHandlerForCompId(componentId);
    handler->setMetadata(path);

    FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    const int takeoffGroup = plugin ? _modeGroupOf(handler, plugin->takeoffFlightMode()) : -1;
    const int missionGroup = plugin ? _modeGroupOf(handler, plugin->missionFlightMode()) : -1;
    _report->setModeGroups(takeoffGroup, missionGroup);

    // The autopilot reports its pre-arm checks again, now that they can be read.
    if (MavCommandQueue *queue = _vehicle->mavCommandQueue()) {
        queue->sendCommand(_vehicle->defaultComponentId(), MAV_CMD_RUN_PREARM_CHECKS, false);
    }
}

uint32_t MAVLinkEventManager::_currentCustomMode() const
{
    // A current-mode value of 0 counts as not known, so the custom mode from the heartbeat is
    // used: 0 and 65536 give 65536.
    if (_vehicle->haveCurrentModeCustomMode() && _vehicle->currentModeCustomMode() != 0) {
        return _vehicle->currentModeCustomMode();
    }
    return _vehicle->heartbeatCustomMode();
}

void MAVLinkEventManager::_updateHealthReport(uint8_t componentId)
{
    const auto found = _handlers.find(componentId);
    if (found == _handlers.end()) {
        return;
    }
    EventHandler &handler = *found->second;
    _report->update(componentId, handler, handler.getModeGroup(_currentCustomMode()));
}

void MAVLinkEventManager::_flightModeChanged()
{
    for (const auto &[componentId, handler] : _handlers) {
        // Skips handlers whose collector has not yet completed a set of checks, so a mode change
        // cannot mark the report as supported too early.
        if (handler->healthAndArmingChecksValid()) {
            _updateHealthReport(componentId);
        }
    }
}

void MAVLinkEventManager::_handleEvent(uint8_t componentId, std::unique_ptr<events::parser::ParsedEvent> event)
{
    const int level = events::externalLogLevel(event->logLevels());
    // Levels up to 6 pass as they are; level 7 and above become -1, which drops the event below.
    const int severity = level <= 6 ? level : -1;

    const std::string &group = event->group();
    // These events reach the user through the report and would otherwise appear a second time as
    // texts.
    if (group == "health" || group == "arming_check") {
        return;
    }
    if (group == "calibration") {
        qCDebug(EventManagerLog) << "Calibration Event Receieved";
        return;
    }
    if (group != "default" || severity == -1) {
        return;
    }

    QString message = QString::fromStdString(event->message());
    const QString description = QString::fromStdString(event->description());

    if (event->type() == "append_health_and_arming_messages" && event->numArguments() > 0) {
        // The first argument carries the custom mode in its first four bytes, copied with memcpy
        // because the byte array has no alignment for a direct 32-bit read.
        const std::array<uint8_t, 8> bytes = event->argumentBytes(0);
        uint32_t customMode = 0;
        std::memcpy(&customMode, bytes.data(), sizeof(customMode));
        EventHandler *handler = _eventHandlerForCompId(componentId);
        const int modeGroup = handler->getModeGroup(customMode);
        QStringList collected;
        if (modeGroup != -1) {
            const std::vector<events::CheckEntry> checks =
                handler->healthAndArmingCheckResults().checksForModeGroup(modeGroup);
            for (const events::CheckEntry &check : checks) {
                // First choice are the checks at warning level or worse; only if there are none
                // does the list fall back to all checks of the group.
                if (events::externalLogLevel(check.logLevels) <= 4) {
                    collected.append(QString::fromStdString(check.message));
                }
            }
            if (collected.isEmpty()) {
                for (const events::CheckEntry &check : checks) {
                    collected.append(QString::fromStdString(check.message));
                }
            }
        }
        if (!message.isEmpty() && !collected.isEmpty()) {
            message += QLatin1Char('\n');
        }
        // One check follows the message on its own line, as in "Arming denied" and below it "No
        // GPS". Several become a list with "- " before each and a line break after each, the last
        // included; with none the loop leaves the message alone.
        if (collected.size() == 1) {
            message += collected.first();
        } else {
            for (const QString &line : std::as_const(collected)) {
                message += QStringLiteral("- ") + line + QLatin1Char('\n');
            }
        }
    }

    if (message.isEmpty()) {
        return;
    }
    if (_vehicle->px4Firmware() && message.startsWith(QLatin1String("[cal]"))) {
        return;
    }
    emit statusTextMessageFromEvent(componentId, severity, message, description);
}
