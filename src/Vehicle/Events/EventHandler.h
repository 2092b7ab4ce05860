#pragma once

#include "MAVLinkLib.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace events {
class ArmingCheckCollector;
namespace parser {
class ParsedEvent;
struct Formatters;
}
} // namespace events

// One component's events: the sequence receiver, the component's metadata and its arming-check
// collection. Events that arrive before the metadata wait until it is loaded.
class EventHandler : public QObject
{
    Q_OBJECT

public:
    using HandleEventCallback = std::function<void(std::unique_ptr<events::parser::ParsedEvent>)>;
    using SendRequestCallback = std::function<void(const mavlink_request_event_t &)>;

    EventHandler(QObject *parent, uint8_t componentId, uint8_t ownSystemId, uint8_t targetSystemId,
                 HandleEventCallback handleEventCallback, SendRequestCallback sendRequestCallback);
    ~EventHandler() override;

    void handleEvent(const mavlink_message_t &message);
    void handleCurrentSequence(const mavlink_message_t &message);
    void handleEventError(const mavlink_message_t &message);

    void gotEvent(const mavlink_event_t &event);
    void setMetadata(const QString &path);
    // The smallest mode group of this component that holds the custom mode, or -1.
    int getModeGroup(uint32_t customMode) const;
    const events::ArmingCheckCollector &healthAndArmingCheckResults() const;
    bool healthAndArmingChecksValid() const;
    bool supportsProtocol(const QString &protocol) const;

    // The HTML rendering of event texts: plain text escaped, parameter links, and web links only
    // for http and https (other links stay text).
    static void installFormatters(events::parser::Formatters &formatters);

    // Held back events beyond this many are dropped all at once.
    static constexpr int kMaxPendingEvents = 50;

signals:
    void healthAndArmingChecksUpdated();

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};
