/*
 * Drives a single EventHandler without a vehicle or a link: events are packed as MAVLink messages
 * and handed in directly, and two callbacks record the messages it hands on and the sequences it
 * requests again. Time comes from a manual clock, so intervals are stepped and not waited for. The
 * tests follow an event from its arrival, through the wait for metadata and the check for gaps in
 * the sequence, to the text shown, and also check the HTML made from message tags and the mode
 * groups read from the metadata.
 */
#include "common/OBKTestMain.h"

#include "MAVLink/LibEvents/EventArguments.h"
#include "MAVLink/LibEvents/ParsedEvent.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/Events/EventHandler.h"

#include <QtTest/QTest>

namespace {

constexpr uint8_t kOwnSystem = 255;

// A handler of component 1 of vehicle 1 on a manual clock, recording what it hands on.
struct HandlerFixture
{
    // The order of the members matters: the clock and its scope come before the handler, so the
    // handler is created under the manual clock and destroyed while it is still in place. The two
    // lists also come first, since the callbacks write to them.
    OBKManualClock clock;
    OBKClockScope scope{&clock};
    QList<std::string> messages;
    QList<int> requested;
    // The callbacks hold the address of this fixture, so it must stay where it was constructed.
    EventHandler handler{nullptr, 1, kOwnSystem, 1,
                         [this](std::unique_ptr<events::parser::ParsedEvent> event) {
                             messages.append(event->message());
                         },
                         [this](const mavlink_request_event_t &request) { requested.append(request.first_sequence); }};

    // Event "test2" of the shipped test metadata, carrying its sequence as its first argument.
    void event(int sequence)
    {
        mavlink_message_t message;
        // The component sits in the top eight bits of the ID: (1u << 24) | 2307445 is event
        // 2307445 of component 1. The argument is an int8_t, so sequences up to 127 show
        // unchanged; the largest used here is 52.
        const events::RawEvent raw = EventArguments().add(int8_t(sequence)).raw((1u << 24) | 2307445);
        (void) mavlink_msg_event_pack(1, 1, &message, 0, 0, raw.id, 1000, uint16_t(sequence), 6, raw.arguments);
        handler.handleEvent(message);
    }
};

// The text expected from event(): only the first argument is set there, so the other four show as
// zeros, the last with two decimals.
QString arguments(int first)
{
    return QStringLiteral("Arguments: %1 0 0 0 0.00").arg(first);
}

} // namespace

// One component's events: rendering for the operator, waiting for metadata, re-requests on the clock.
class EventHandlerTest : public QObject
{
    Q_OBJECT

private slots:
    void rendersHtml_data();
    void rendersHtml();
    void eventsWaitForMetadata_data();
    void eventsWaitForMetadata();
    void failedMetadataKeepsEventsWaiting();
    void missingEventRequestedEvery100ms();
    void modeGroups();
};

void EventHandlerTest::rendersHtml_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("rendered");
    QTest::newRow("parameter link") << "Set <param>X</param>" << "Set <a href=\"param://X\">X</a>";
    QTest::newRow("parameter name escaped") << "<param>A\"B</param>" << "<a href=\"param://A&quot;B\">A&quot;B</a>";
    QTest::newRow("plain text escaped") << "a < b & \"c\"" << "a &lt; b &amp; &quot;c&quot;";
    // The message holds one backslash, which makes the tag plain text: it is escaped and the
    // backslash disappears.
    QTest::newRow("escaped tag") << "\\<b>x" << "&lt;b&gt;x";
    QTest::newRow("https link") << "<a href=\"https://x.org/?a=1&b=2\">site</a>"
                                << "<a href=\"https://x.org/?a=1&amp;b=2\">site</a>";
    // Without an href the content serves as the target too, so its quotes are escaped in both
    // places; a bare quote would end the attribute early.
    QTest::newRow("link from the content, quotes escaped")
        << "<a>http://x.org/\"q\"</a>" << "<a href=\"http://x.org/&quot;q&quot;\">http://x.org/&quot;q&quot;</a>";
    // In this row and the next two the scheme is not a web one: the link is dropped and only its
    // text stays, still escaped.
    QTest::newRow("javascript link stays text") << "<a href=\"javascript:alert(1)\">click <me></a>"
                                                << "click &lt;me&gt;";
    QTest::newRow("javascript content stays text") << "<a>javascript:alert(\"x\")</a>"
                                                   << "javascript:alert(&quot;x&quot;)";
    QTest::newRow("file link stays text") << "<a href=\"file:///etc/passwd\">f</a>" << "f";
    // Placeholders count from 1, and the format asks for one decimal and the unit V, so the
    // argument 11.57 shows as "11.6 V".
    QTest::newRow("placeholder") << "{1:.1V} left" << "11.6 V left";
}

// Builds metadata with a single event whose text is the message of the row, then parses one event
// against it. The argument 11.57 is passed in each row, though only the placeholder row shows it.
void EventHandlerTest::rendersHtml()
{
    QFETCH(QString, message);
    QFETCH(QString, rendered);
    std::unique_ptr<events::parser::MetadataParser> parser = singleEventParser(message, {"float"});
    QVERIFY(parser);
    EventHandler::installFormatters(parser->formatters());
    const std::unique_ptr<events::parser::ParsedEvent> event =
        parser->parseEvent(EventArguments().add(11.57f).raw(kSingleEventId));
    QVERIFY(event);
    QCOMPARE(QString::fromStdString(event->message()), rendered);
}

void EventHandlerTest::eventsWaitForMetadata_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstShown");
    QTest::addColumn<int>("shownCount");
    QTest::newRow("three, in order") << 3 << 0 << 3;
    QTest::newRow("51 kept") << 51 << 0 << 51;
    // The 52nd empties the queue before it is queued itself.
    QTest::newRow("52nd empties the queue") << 52 << 51 << 1;
}

void EventHandlerTest::eventsWaitForMetadata()
{
    QFETCH(int, count);
    QFETCH(int, firstShown);
    QFETCH(int, shownCount);
    HandlerFixture f;
    for (int sequence = 0; sequence < count; ++sequence) {
        f.event(sequence);
    }
    QVERIFY(f.messages.isEmpty());
    // The waiting events are handed on within this call, so the messages can be compared right
    // away.
    f.handler.setMetadata(autopilotDataFile("mavlink-libevents/test.json"));
    QCOMPARE(f.messages.size(), shownCount);
    for (int i = 0; i < shownCount; ++i) {
        QCOMPARE(QString::fromStdString(f.messages[i]), arguments(firstShown + i));
    }
    // From now on events are handed on as they come.
    f.event(count);
    QCOMPARE(QString::fromStdString(f.messages.last()), arguments(count));
}

void EventHandlerTest::failedMetadataKeepsEventsWaiting()
{
    HandlerFixture f;
    f.event(0);
    // Must be set up before the call that warns. The test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to load events JSON metadata file"));
    f.handler.setMetadata(autopilotDataFile("mavlink-libevents/missing.json"));
    QVERIFY(f.messages.isEmpty());
    // A failed load leaves the queue alone, so a later good file still brings out event 0.
    f.handler.setMetadata(autopilotDataFile("mavlink-libevents/test.json"));
    QCOMPARE(f.messages.size(), 1);
}

void EventHandlerTest::missingEventRequestedEvery100ms()
{
    HandlerFixture f;
    f.handler.setMetadata(autopilotDataFile("mavlink-libevents/test.json"));
    // The first event only sets the starting point, so 0 to 2 are not taken as missing. The jump
    // from 3 to 5 then leaves 4 open, which is requested at once.
    f.event(3);
    f.event(5);
    QCOMPARE(f.requested, QList<int>{4});
    // 99 ms bring no new request; one more completes the 100 ms and repeats it.
    f.clock.advance(99);
    QCOMPARE(f.requested.size(), 1);
    f.clock.advance(1);
    QCOMPARE(f.requested, (QList<int>{4, 4}));
    f.clock.advance(100);
    QCOMPARE(f.requested.size(), 3);
    f.event(4);
    f.clock.advance(1000);
    QCOMPARE(f.requested.size(), 3);
    // Events 3 and 4 were handed on. Event 5 came ahead of the gap and was not kept, so it would
    // have to be sent again.
    QCOMPARE(f.messages.size(), 2);
}

void EventHandlerTest::modeGroups()
{
    HandlerFixture f;
    f.handler.setMetadata(autopilotDataFile("px4/events.json"));
    QCOMPARE(f.handler.getModeGroup(65536), 0);
    QCOMPARE(f.handler.getModeGroup(131072), 1);
    // A mode that the metadata does not list gives -1, which cannot be mistaken for group 0.
    QCOMPARE(f.handler.getModeGroup(12345), -1);
    QVERIFY(f.handler.supportsProtocol(QStringLiteral("health_and_arming_check")));
    // Loading metadata makes the protocol known, but no report has come in yet, so there is
    // nothing valid to show.
    QVERIFY(!f.handler.healthAndArmingChecksValid());
}

OBK_REGISTER_TEST(EventHandlerTest);
#include "EventHandlerTest.moc"
