/*
 * Takes each text that the StatusTextHandler reports, filters it, tracks pre-arm errors and speaks
 * it if it matters, then hands it back to the same handler in HTML-escaped form. Error messages
 * arrive by a separate signal and are only shown to the operator. Event texts skip the filter and
 * go straight to the handler. The pre-arm error clears itself through a single-shot timer, which
 * setPrearmError starts.
 */
#include "VehicleStatusTexts.h"

#include "FirmwarePlugin/FirmwarePlugin.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Audio/AudioOutput.h"
#include "Utilities/OBKAppMessages.h"
#include "Utilities/Time/OBKClock.h"
#include "Utilities/Time/OBKTimer.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Events/EventHandler.h"
#include "Vehicle/Events/MAVLinkEventManager.h"
#include "Vehicle/StatusTextHandler.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(VehicleStatusTextsLog, "Vehicle.VehicleStatusTexts")

VehicleStatusTexts::VehicleStatusTexts(Vehicle *vehicle, StatusTextHandler *handler)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _handler(handler)
    , _prearmErrorTimer(new OBKTimer(this))
{
    _prearmErrorTimer->setSingleShot(true);
    _prearmErrorTimer->setInterval(kPrearmErrorClearMsecs);
    (void)connect(_prearmErrorTimer, &OBKTimer::timeout, this, &VehicleStatusTexts::_prearmErrorTimeout);
    (void)connect(_handler, &StatusTextHandler::textMessageReceived, this, &VehicleStatusTexts::_textMessageReceived);
    (void)connect(_handler, &StatusTextHandler::newErrorMessage, this, &VehicleStatusTexts::_errorMessageReceived);
}

void VehicleStatusTexts::setPrearmError(const QString &prearmError)
{
    _prearmError = prearmError;
    emit prearmErrorChanged(_prearmError);
    // The timeout clears the error by calling this with an empty text, which must not arm the
    // timer again, or the clear would repeat every 35 s.
    if (!_prearmError.isEmpty()) {
        _prearmErrorTimer->start();
    }
}

void VehicleStatusTexts::_prearmErrorTimeout()
{
    setPrearmError(QString());
}

bool VehicleStatusTexts::_coveredByEvents(uint8_t componentid) const
{
    // Needs an event manager, a handler that exists already for this component, and that handler's
    // support for arming checks. If one is missing the text is kept, since nothing shows that an
    // event replaces it.
    const MAVLinkEventManager *events = _vehicle->eventManager();
    EventHandler *handler = events ? events->existingEventHandler(componentid) : nullptr;
    return handler && handler->supportsProtocol(QStringLiteral("health_and_arming_check"));
}

void VehicleStatusTexts::_say(const QString &text) const
{
    const FirmwarePlugin *plugin = _vehicle->firmwarePlugin();
    const QString spoken = plugin ? plugin->statusTextForSpeech(text) : text;
    AudioOutput::instance()->say(spoken.toLower());
}

void VehicleStatusTexts::_textMessageReceived(MAV_COMPONENT componentid, MAV_SEVERITY severity, QString text,
                                              const QString &description)
{
    if (_vehicle->firmwareType() == MAV_AUTOPILOT_PX4 && text.endsWith(QLatin1Char('\t'))) {
        qCDebug(VehicleStatusTextsLog) << "Dropping message (expected as event):" << text;
        return;
    }

    bool speak = true;
    // Severity numbers grow as urgency falls, so a preflight text counts from CRITICAL (2) to
    // DEBUG (7) but not as ALERT or EMERGENCY. A PreArm text counts at any severity.
    const bool prearm = text.startsWith(QStringLiteral("PreArm")) ||
                        (text.startsWith(QStringLiteral("preflight"), Qt::CaseInsensitive) &&
                         int(severity) >= MAV_SEVERITY_CRITICAL);
    if (prearm) {
        if (_coveredByEvents(uint8_t(componentid))) {
            qCDebug(VehicleStatusTextsLog) << "Dropping preflight message (expected as event):" << text;
            return;
        }
        const qint64 now = OBKClock::nowMsecs();
        const auto last = _prearmRepeat.constFind(text);
        // A repeat leaves the stored time alone, so the window runs from the last text taken:
        // taken at 0 ms, silent at 4000, taken again at 10000. Silent repeats still go on to the
        // handler but do not restart the clear timer.
        if (last != _prearmRepeat.cend() && now - *last < kPrearmRepeatMsecs) {
            speak = false;
        } else {
            _prearmRepeat.insert(text, now);
            setPrearmError(text);
        }
    }

    // A leading # forces speech at any severity and is cut off before the text is spoken or passed
    // on. Without it INFO (6) and DEBUG (7) stay silent.
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    } else if (int(severity) > MAV_SEVERITY_NOTICE) {
        speak = false;
    }
    if (speak) {
        _say(text);
    }

    // The signal carries the text unescaped; only the handler's copy is escaped.
    emit textMessageReceived(_vehicle->id(), componentid, severity, text, description);
    _handler->handleHTMLEscapedTextMessage(componentid, severity, text.toHtmlEscaped(), description);
}

void VehicleStatusTexts::_errorMessageReceived(const QString &message)
{
    const MultiVehicleManager *manager = MultiVehicleManager::instance();
    if (manager && manager->vehicles() && manager->vehicles()->count() > 1) {
        showCriticalVehicleMessage(tr("Vehicle %1: ").arg(_vehicle->id()) + message);
        return;
    }
    showCriticalVehicleMessage(message);
}

void VehicleStatusTexts::_onStatusTextFromEvent(uint8_t compid, int severity, const QString &text,
                                                const QString &description)
{
    _handler->handleHTMLEscapedTextMessage(MAV_COMPONENT(compid), MAV_SEVERITY(severity), text, description);
}
