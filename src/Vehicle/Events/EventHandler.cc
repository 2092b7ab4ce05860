/*
 * Feeds one component's MAVLink event messages to a receiver, which calls back with events to
 * deliver, requests to send and timer changes. A delivered event reaches gotEvent, which queues it
 * while the parser has no definitions and otherwise parses it, offers it to the arming-check
 * collector and then hands it to the owner's callback. setMetadata loads the definitions and
 * replays the queue through that same path. Receiver, timer, parser, collector and queue live
 * together in Impl, and the receiver's callbacks tie them to each other.
 */
#include "EventHandler.h"

#include "MAVLink/LibEvents/ArmingCheckCollector.h"
#include "MAVLink/LibEvents/EventReceiver.h"
#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Time/OBKTimer.h"

#include <QtCore/QList>

#include <cstring>
#include <utility>

OBK_LOGGING_CATEGORY(EventHandlerLog, "MAVLink.LibEvents.EventHandler")

namespace {

std::string htmlEscaped(const std::string &text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A link from the vehicle becomes a link only for the schemes the operator may follow; anything
// else (javascript:, file:, ...) stays text.
std::string linkHtml(const std::string &content, const std::string &link)
{
    const QString lowered = QString::fromStdString(link).toLower();
    if (!lowered.startsWith(QLatin1String("http://")) && !lowered.startsWith(QLatin1String("https://")) &&
        !lowered.startsWith(QLatin1String("param://"))) {
        return content;
    }
    // The link is escaped because a quote in it would otherwise end the href attribute; the
    // content is inserted as given, so callers must pass it escaped.
    return "<a href=\"" + htmlEscaped(link) + "\">" + content + "</a>";
}

} // namespace

class EventHandler::Impl
{
public:
    Impl(EventHandler *owner, uint8_t componentId, uint8_t ownSystemId, uint8_t targetSystemId)
        : owner(owner)
        , componentId(componentId)
        , receiver(
              events::EventReceiver::Callbacks{
                  [this](int count) {
                      qCWarning(EventHandlerLog) << "Events got lost:" << count << "comp_id:" << this->componentId;
                      // After a gap the collected checks may be incomplete, so collection starts
                      // over instead of mixing results from before and after the loss.
                      collector.restart();
                  },
                  [this](const mavlink_request_event_t &request) {
                      if (sendRequestCallback) {
                          sendRequestCallback(request);
                      }
                  },
                  [this](const mavlink_event_t &event) { this->owner->gotEvent(event); },
                  [this](int msecs) {
                      // A negative interval stands for stop; zero or more starts the single-shot
                      // timer, and its timeout goes to the receiver's onTimeout.
                      if (msecs < 0) {
                          timer.stop();
                      } else {
                          timer.start(msecs);
                      }
                  }},
              ownSystemId, events::EventReceiver::kOwnComponentId, targetSystemId, componentId)
        , timer(owner)
    {
        timer.setSingleShot(true);
        EventHandler::installFormatters(parser.formatters());
        parser.selectProfile("dev");
    }

    EventHandler *owner;
    const uint8_t componentId;
    events::EventReceiver receiver;
    OBKTimer timer;
    events::parser::MetadataParser parser;
    events::ArmingCheckCollector collector;
    // Turns true the first time the collector's handleEvent returns true and stays so.
    bool healthAndArmingChecksValid = false;
    // Events in arrival order that wait for definitions; empty again once setMetadata has replayed
    // them.
    QList<mavlink_event_t> pending;
    HandleEventCallback handleEventCallback;
    SendRequestCallback sendRequestCallback;
};

EventHandler::EventHandler(QObject *parent, uint8_t componentId, uint8_t ownSystemId, uint8_t targetSystemId,
                           HandleEventCallback handleEventCallback, SendRequestCallback sendRequestCallback)
    : QObject(parent)
    , _impl(std::make_unique<Impl>(this, componentId, ownSystemId, targetSystemId))
{
    _impl->handleEventCallback = std::move(handleEventCallback);
    _impl->sendRequestCallback = std::move(sendRequestCallback);
    (void) connect(&_impl->timer, &OBKTimer::timeout, this, [this]() { _impl->receiver.onTimeout(); });
}

EventHandler::~EventHandler() = default;

void EventHandler::installFormatters(events::parser::Formatters &formatters)
{
    // The content arrives escaped already, so it goes into the link as it is.
    formatters.param = [](const std::string &content) {
        return "<a href=\"param://" + content + "\">" + content + "</a>";
    };
    formatters.url = [](const std::string &content, const std::string &link) { return linkHtml(content, link); };
    formatters.escape = [](const std::string &text) { return htmlEscaped(text); };
}

void EventHandler::handleEvent(const mavlink_message_t &message)
{
    _impl->receiver.processEvent(message);
}

void EventHandler::handleCurrentSequence(const mavlink_message_t &message)
{
    _impl->receiver.processCurrentSequence(message);
}

void EventHandler::handleEventError(const mavlink_message_t &message)
{
    _impl->receiver.processEventError(message);
}

void EventHandler::gotEvent(const mavlink_event_t &event)
{
    if (!_impl->parser.hasDefinitions()) {
        // The check runs before the append: with 51 events waiting the list is emptied, and the
        // new event becomes the only one waiting.
        if (_impl->pending.size() > kMaxPendingEvents) {
            _impl->pending.clear();
        }
        qCDebug(EventHandlerLog) << "No metadata, queuing event, ID:" << event.id
                                 << "num pending:" << _impl->pending.size();
        _impl->pending.append(event);
        return;
    }

    events::RawEvent raw;
    raw.id = event.id;
    raw.logLevels = event.log_levels;
    // Copies as many bytes as the raw event holds, so the MAVLink argument array must be at least
    // that long.
    std::memcpy(raw.arguments, event.arguments, sizeof(raw.arguments));
    std::unique_ptr<events::parser::ParsedEvent> parsed = _impl->parser.parseEvent(raw);
    if (!parsed) {
        qCWarning(EventHandlerLog) << "Got Event w/o known metadata: ID:" << event.id << "comp id:"
                                   << _impl->componentId;
        return;
    }
    qCDebug(EventHandlerLog) << "Got Event: ID:" << parsed->id()
                             << "namespace:" << QString::fromStdString(parsed->eventNamespace())
                             << "name:" << QString::fromStdString(parsed->name())
                             << "msg:" << QString::fromStdString(parsed->message());

    // The collector sees the event before the callback does because the callback takes ownership;
    // parsed is null after the move.
    if (_impl->collector.handleEvent(*parsed)) {
        _impl->healthAndArmingChecksValid = true;
        emit healthAndArmingChecksUpdated();
    }
    if (_impl->handleEventCallback) {
        _impl->handleEventCallback(std::move(parsed));
    }
}

void EventHandler::setMetadata(const QString &path)
{
    const bool loaded = _impl->parser.loadFile(path.toStdString());
    for (const std::string &warning : _impl->parser.takeWarnings()) {
        qCWarning(EventHandlerLog) << "Events metadata:" << QString::fromStdString(warning);
    }
    if (!loaded) {
        qCWarning(EventHandlerLog) << "Failed to load events JSON metadata file" << path;
        return;
    }
    // A file can load and still bring no definitions; the events then go on waiting.
    if (!_impl->parser.hasDefinitions()) {
        return;
    }
    // The queue is taken out before the replay, so the member is already empty and the loop walks
    // a list that nothing called from gotEvent can change. Events keep their arrival order.
    const QList<mavlink_event_t> pending = std::exchange(_impl->pending, {});
    for (const mavlink_event_t &event : pending) {
        gotEvent(event);
    }
}

int EventHandler::getModeGroup(uint32_t customMode) const
{
    // The first group holding the mode ends the search, so the container's order decides between
    // several.
    for (const auto &[group, modes] : _impl->parser.modeGroupsOf(_impl->componentId)) {
        if (modes.count(customMode)) {
            return group;
        }
    }
    return -1;
}

const events::ArmingCheckCollector &EventHandler::healthAndArmingCheckResults() const
{
    return _impl->collector;
}

bool EventHandler::healthAndArmingChecksValid() const
{
    return _impl->healthAndArmingChecksValid;
}

bool EventHandler::supportsProtocol(const QString &protocol) const
{
    return _impl->parser.protocolsOf(_impl->componentId).count(protocol.toStdString()) > 0;
}
