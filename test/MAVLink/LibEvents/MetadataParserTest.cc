/*
 * Loads event metadata from shipped files, temporary files and inline JSON, then looks at what the
 * parser kept. Three outcomes are told apart: the whole load fails, the load succeeds but leaves
 * out an unusable part, or a part is refused with a warning. Definitions stay in the parser from
 * one load to the next and the first one for an id wins, so tests use a fresh parser unless
 * accumulation is the subject. Some tests also parse an event, to see that a definition works and
 * not only that it is stored.
 */
#include "common/OBKTestMain.h"

#include "EventArguments.h"
#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"

#include <nlohmann/json.hpp>

#include <QtTest/QTest>

using events::parser::MetadataParser;

namespace {

// The number is cut to 24 bits, and a component above 255 loses its high bits in the shift. This
// is the form in which the parser stores its ids.
constexpr uint32_t eventId(uint32_t component, uint32_t number)
{
    return (component << 24) | (number & 0xffffff);
}

// nlohmann's parse() throws on malformed text, so the JSON given here has to be well formed.
// Broken JSON is tested through loadFile() instead.
bool parse(MetadataParser &parser, const char *json)
{
    return parser.parseJson(nlohmann::json::parse(json));
}

} // namespace

// Reading event metadata files into definitions.
class MetadataParserTest : public QObject
{
    Q_OBJECT

private slots:
    void readsTheShippedFiles();
    void versionAndComponents_data();
    void versionAndComponents();
    void failedLoadKeepsWhatWasRead();
    void resolvesArgumentTypes();
    void definitionsOnlyAccumulate();
    void componentIdsAndModeGroups();
    void profileSelection();
    void outOfRangeNumbersAreRefused_data();
    void outOfRangeNumbersAreRefused();
    void longTextsAreRefused();
};

void MetadataParserTest::readsTheShippedFiles()
{
    MetadataParser parser;
    QVERIFY(parser.loadFile(autopilotDataFile("mavlink-libevents/test.json").toStdString()));
    // A second load into the same parser adds to the first, so the lookups below find definitions
    // of both files.
    QVERIFY(parser.loadFile(autopilotDataFile("mavlink-libevents/common.json").toStdString()));
    QVERIFY(parser.hasDefinitions());

    const events::parser::EventSpec *test2 = parser.eventSpec(eventId(1, 2307445));
    QVERIFY(test2);
    QCOMPARE(test2->name, "test2");
    QCOMPARE(test2->group, "default");
    QCOMPARE(test2->arguments.size(), 5u);
    QCOMPARE(int(test2->arguments[4].baseType), int(events::parser::BaseType::Float));

    // An argument typed with another component's enumeration takes its base type.
    const events::parser::EventSpec *bitfield = parser.eventSpec(eventId(1, 2307043));
    QVERIFY(bitfield);
    // Compares pointers: the argument refers to the very enumeration that findEnum() returns, not
    // to a copy.
    QCOMPARE(bitfield->arguments[0].enumSpec, parser.findEnum("test2", "enum_bitfield_t"));
    QCOMPARE(bitfield->arguments[0].enumSpec->separator, "/ ");
    QVERIFY(bitfield->arguments[0].enumSpec->isBitfield);

    const events::parser::EventSpec *summary = parser.eventSpec(eventId(0, 11047904));
    QVERIFY(summary);
    QCOMPARE(summary->type, "summary");
    QCOMPARE(summary->group, "arming_check");
    QVERIFY(parser.findEnum("common", "calibration_type_t"));
    // A plain name is searched only in the given namespace. With the prefix "test2::", the same
    // starting namespace leads to the other component's enumeration.
    QVERIFY(!parser.findEnum("test", "enum_t"));
    QCOMPARE(parser.findEnum("test", "test2::enum_t"), parser.findEnum("test2", "enum_t"));

    // A new parser, because component 1 already has definitions in the first one and those would
    // take precedence.
    MetadataParser px4;
    QVERIFY(px4.loadFile(autopilotDataFile("px4/events.json").toStdString()));
    QVERIFY(px4.protocolsOf(1).count("health_and_arming_check"));
    QCOMPARE(px4.modeGroupsOf(1).at(0), std::set<uint32_t>{65536});
    QCOMPARE(px4.modeGroupsOf(1).size(), 27u);
    // A component without mode groups gives an empty result, not an error.
    QVERIFY(px4.modeGroupsOf(0).empty());

    QVERIFY(!px4.loadFile(autopilotDataFile("px4/no-such-file.json").toStdString()));
}

// `loads` and `hasDefinitions` are separate because a load can succeed without leaving any usable
// definition.
void MetadataParserTest::versionAndComponents_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("hasDefinitions");

    // One valid component, shared by the version rows, so that only the version decides their
    // result.
    const QString event = R"("components": {"1": {"namespace": "n", "event_groups": {"default": {"events": {"5": {"name": "e", "message": "m"}}}}}})";
    QTest::newRow("version 1") << QString(R"({"version": 1, %1})").arg(event) << true << true;
    QTest::newRow("version 0") << QString(R"({"version": 0, %1})").arg(event) << false << false;
    QTest::newRow("negative version") << QString(R"({"version": -2, %1})").arg(event) << false << false;
    QTest::newRow("no version") << QString(R"({%1})").arg(event) << false << false;
    // A number in quotes is not converted.
    QTest::newRow("version as text") << QString(R"({"version": "2", %1})").arg(event) << false << false;
    QTest::newRow("no components") << R"({"version": 2})" << true << false;
    // A component without a namespace is passed over and the load goes on, in contrast to the rows
    // below, where a faulty event or group fails the load.
    QTest::newRow("component without namespace")
        << R"({"version": 2, "components": {"1": {"event_groups": {"default": {"events": {"5": {"name": "e", "message": "m"}}}}}}})"
        << true << false;
    QTest::newRow("event without message")
        << R"({"version": 2, "components": {"1": {"namespace": "n", "event_groups": {"default": {"events": {"5": {"name": "e"}}}}}}})"
        << false << false;
    QTest::newRow("event number not a number")
        << R"({"version": 2, "components": {"1": {"namespace": "n", "event_groups": {"default": {"events": {"x5": {"name": "e", "message": "m"}}}}}}})"
        << false << false;
    QTest::newRow("group without events")
        << R"({"version": 2, "components": {"1": {"namespace": "n", "event_groups": {"default": {}}}}})" << false << false;
    // Only the event is lost. It was the only one, so nothing is defined although the load
    // succeeds.
    QTest::newRow("argument of unknown type is dropped quietly")
        << R"({"version": 2, "components": {"1": {"namespace": "n", "event_groups": {"default": {"events": {"5": {"name": "e", "message": "m", "arguments": [{"name": "a", "type": "n::nothing"}]}}}}}}})"
        << true << false;
    QTest::newRow("no JSON") << "{\"version\": 2," << false << false;
}

void MetadataParserTest::versionAndComponents()
{
    QFETCH(QString, json);
    QFETCH(bool, loads);
    QFETCH(bool, hasDefinitions);

    // A real file is used because loadFile() also has to turn unreadable JSON into a false result.
    // The directory removes itself at the end of the test.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    // Closing flushes the text to disk before the parser opens the file.
    file.close();

    MetadataParser parser;
    QCOMPARE(parser.loadFile(path.toStdString()), loads);
    QCOMPARE(parser.hasDefinitions(), hasDefinitions);
    QVERIFY(parser.modeGroupsOf(1).empty());
}

// The entry of "bad" has no description, which fails the load. Nothing is rolled back, so a caller
// that gets false may still hold definitions from the components read before.
void MetadataParserTest::failedLoadKeepsWhatWasRead()
{
    MetadataParser parser;
    // Component "1" sorts before "2": its enumeration is stored before "2"'s entry fails the load.
    QVERIFY(!parse(parser, R"({"version": 1, "components": {
        "1": {"namespace": "a", "enums": {"good": {"type": "uint8_t", "entries": {"1": {"name": "x", "description": "X"}}}}},
        "2": {"namespace": "b", "enums": {"bad": {"type": "uint8_t", "entries": {"1": {"name": "y"}}}}}}})"));
    QVERIFY(parser.findEnum("a", "good"));
    QVERIFY(!parser.findEnum("b", "bad"));
}

void MetadataParserTest::resolvesArgumentTypes()
{
    MetadataParser parser;
    // Component 1 uses an enumeration of component 2, which is read after it. The types can only
    // be resolved once the enumerations of every component are known.
    QVERIFY(parse(parser, R"({"version": 1, "components": {
        "1": {"namespace": "a", "event_groups": {"default": {"events": {
            "1": {"name": "other", "message": "m", "arguments": [{"name": "x", "type": "b::mode_t"}]},
            "2": {"name": "own", "message": "m", "arguments": [{"name": "x", "type": "mode_t"}]},
            "3": {"name": "typed", "message": "m", "arguments": [{"name": "x", "type": "int16_t"}, {"name": "y", "type": "b::odd_t"}]}}}}},
        "2": {"namespace": "b", "enums": {
            "mode_t": {"type": "uint16_t", "entries": {"3": {"name": "three", "description": "Three"}}},
            "odd_t": {"type": "double", "entries": {}}}}}})"));
    const events::parser::EventSpec *other = parser.eventSpec(eventId(1, 1));
    QVERIFY(other);
    // The argument's size in the message follows from the enumeration's base type, here uint16_t.
    QCOMPARE(int(other->arguments[0].baseType), int(events::parser::BaseType::UInt16));
    QCOMPARE(other->arguments[0].enumSpec->entries.at(3).name, "three");
    // A plain name is looked up in the event's own namespace only; an enumeration of an unknown
    // base type is dropped, and so is every event that uses it.
    QVERIFY(!parser.eventSpec(eventId(1, 2)));
    QVERIFY(!parser.eventSpec(eventId(1, 3)));
    QVERIFY(!parser.findEnum("b", "odd_t"));
}

void MetadataParserTest::definitionsOnlyAccumulate()
{
    MetadataParser parser;
    QVERIFY(parse(parser, R"({"version": 1, "components": {"1": {"namespace": "a",
        "event_groups": {"default": {"events": {"7": {"name": "first", "message": "one"}}}},
        "navigation_mode_groups": {"groups": {"2": [10]}}}}})"));
    QVERIFY(parse(parser, R"({"version": 1, "components": {"1": {"namespace": "a",
        "event_groups": {"default": {"events": {"7": {"name": "second", "message": "two"}, "8": {"name": "new", "message": "m"}}}},
        "navigation_mode_groups": {"groups": {"2": [11], "3": [12.9, true]}}}}})"));
    // The second load changes neither event 7 nor group 2: the earlier entries stay and mode 11 is
    // not merged in. Only ids and groups not seen before are added.
    QCOMPARE(parser.eventSpec(eventId(1, 7))->name, "first");
    QCOMPARE(parser.eventSpec(eventId(1, 8))->name, "new");
    QCOMPARE(parser.modeGroupsOf(1).at(2), std::set<uint32_t>{10});
    // Modes are converted to integers: 12.9 is cut to 12 and true counts as 1. The set then sorts
    // them.
    QCOMPARE(parser.modeGroupsOf(1).at(3), (std::set<uint32_t>{1, 12}));
}

void MetadataParserTest::componentIdsAndModeGroups()
{
    MetadataParser parser;
    // 257 is 256 + 1 and 16777217 is 2^24 + 1, so both are reduced to 1 and the event can be found
    // under component 1, number 1.
    QVERIFY(parse(parser, R"({"version": 1, "components": {
        "257": {"namespace": "a", "event_groups": {"default": {"events": {"16777217": {"name": "e", "message": "m"}}}}},
        "3": {"namespace": "c", "navigation_mode_groups": {}}}})"));
    // Only the low 8 bits of the component and the low 24 bits of the number make the id.
    QVERIFY(parser.eventSpec(eventId(1, 1)));
    QCOMPARE(parser.parseEvent(EventArguments().raw(eventId(1, 1)))->name(), "e");
    // An event without a definition gives a null pointer, which callers have to check.
    QVERIFY(!parser.parseEvent(EventArguments().raw(eventId(2, 1))));
    QVERIFY(parser.modeGroupsOf(3).empty());
}

void MetadataParserTest::profileSelection()
{
    MetadataParser parser;
    QCOMPARE(parser.profile(), "dev");
    parser.selectProfile("normal");
    QCOMPARE(parser.profile(), "normal");
    // An unknown profile is ignored and the current one stays.
    parser.selectProfile("release");
    QCOMPARE(parser.profile(), "normal");
    parser.selectProfile("dev");
    QCOMPARE(parser.profile(), "dev");
}

// Each mode list also holds one valid mode that ends up as 7, so a single expected set serves
// every row and shows that the refused number did not take its neighbour with it.
void MetadataParserTest::outOfRangeNumbersAreRefused_data()
{
    QTest::addColumn<QString>("modes");
    QTest::addColumn<QString>("instanceIndex");
    QTest::addColumn<QStringList>("refused");

    // The expected text shows the number as the JSON library prints it after parsing, not as it
    // was written: 5.2e20 becomes 5.2e+20.
    const QString modeKey = QStringLiteral("components/1/navigation_mode_groups/groups/2: mode number ");
    const QString indexKey = QStringLiteral("components/1/event_groups/default/events/5/instance_arg_index: index ");
    QTest::newRow("mode 5.2e20") << "[7, 5.2e20]" << "0" << QStringList{modeKey + "5.2e+20"};
    QTest::newRow("mode -1") << "[-1, 7]" << "0" << QStringList{modeKey + "-1"};
    // 2^32 is one more than a 32-bit mode number can hold. The 7.5 beside it is cut to 7.
    QTest::newRow("mode 2^32") << "[4294967296, 7.5]" << "0" << QStringList{modeKey + "4294967296"};
    QTest::newRow("mode 2^64") << "[18446744073709551615, 7]" << "0" << QStringList{modeKey + "18446744073709551615"};
    QTest::newRow("instance index 1e20") << "[7]" << "1e20" << QStringList{indexKey + "1e+20"};
    // -3e9 lies below the smallest 32-bit integer, -2147483648. The event's warning comes before
    // that of the mode groups.
    QTest::newRow("both") << "[7, -1e300]" << "-3e9" << QStringList{indexKey + "-3000000000.0", modeKey + "-1e+300"};
}

// A vehicle's metadata with numbers that fit no integer: each is refused with a warning naming the
// file and key, and everything else loads. An event's precision is cut to what a human reads.
void MetadataParserTest::outOfRangeNumbersAreRefused()
{
    QFETCH(QString, modes);
    QFETCH(QString, instanceIndex);
    QFETCH(QStringList, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Both values go in with one arg() call, so inserted text is not searched for markers again.
    // %2 stands before %1 in the text, but the numbers decide which value goes where.
    file.write(QStringLiteral(R"({"version": 1, "components": {"1": {"namespace": "n",
        "event_groups": {"default": {"events": {"5": {"name": "e", "message": "v={1:.10000000}",
            "instance_arg_index": %2, "arguments": [{"name": "a", "type": "float"}]}}}},
        "navigation_mode_groups": {"groups": {"2": %1, "3": [9]}}}}})")
                   .arg(modes, instanceIndex)
                   .toUtf8());
    file.close();

    MetadataParser parser;
    // Refused numbers do not fail the load.
    QVERIFY(parser.loadFile(path.toStdString()));
    // at() throws if the group is absent, so this also shows that group 2 survived the refusal.
    QCOMPARE(parser.modeGroupsOf(1).at(2), std::set<uint32_t>{7});
    QCOMPARE(parser.modeGroupsOf(1).at(3), std::set<uint32_t>{9});
    const std::unique_ptr<events::parser::ParsedEvent> event = parser.parseEvent(EventArguments().add(2.5f).raw(eventId(1, 5)));
    QVERIFY(event);
    // The message asks for ten million digits after the point and gets only a few. 2.5 is exact as
    // a float, so the digits after the 5 are zeros.
    QCOMPARE(event->message(), "v=2.500000000000000");

    QStringList warnings;
    for (const std::string &warning : parser.takeWarnings()) {
        warnings.append(QString::fromStdString(warning));
    }
    // Comparing the sizes first keeps the indexes in the loop within both lists.
    QCOMPARE(warnings.size(), refused.size());
    for (int i = 0; i < refused.size(); ++i) {
        // Warnings of loadFile() start with the file's path; those of parseJson(), which knows no
        // file, start with the key.
        QCOMPARE(warnings.at(i), path + ": " + refused.at(i) + " out of range, refused");
    }
    // takeWarnings() hands the warnings over and empties the parser's list, so each is reported
    // once.
    QVERIFY(parser.takeWarnings().empty());
}

// An event whose message or description runs past kMaxTextBytes is refused with a warning naming
// its key; its neighbours load. (A message of 100,000 '<' took minutes to render.)
void MetadataParserTest::longTextsAreRefused()
{
    // A text of exactly the limit is still accepted; one byte more is not.
    const std::string limit(MetadataParser::kMaxTextBytes, 'a');
    nlohmann::json events;
    // Message and description are measured separately: each may reach the limit in the same event.
    events["1"] = {{"name", "atLimit"}, {"message", limit}, {"description", limit}};
    events["2"] = {{"name", "longMessage"}, {"message", std::string(100000, '<')}};
    events["3"] = {{"name", "longDescription"}, {"message", "m"}, {"description", limit + "b"}};
    nlohmann::json root;
    root["version"] = 1;
    root["components"]["1"]["namespace"] = "n";
    root["components"]["1"]["event_groups"]["g"]["events"] = events;
    MetadataParser parser;
    // Refusing two of the three events still counts as a successful load.
    QVERIFY(parser.parseJson(root));
    QVERIFY(parser.eventSpec(eventId(1, 1)));
    QVERIFY(!parser.eventSpec(eventId(1, 2)));
    QVERIFY(!parser.eventSpec(eventId(1, 3)));
    const std::vector<std::string> warnings = parser.takeWarnings();
    QCOMPARE(warnings.size(), size_t(2));
    // The object's keys are sorted, so event 2 is reported before event 3.
    QCOMPARE(QString::fromStdString(warnings.at(0)),
             QStringLiteral("components/1/event_groups/g/events/2/message: text of 100000 bytes, longer than 4096, "
                            "event refused"));
    QCOMPARE(QString::fromStdString(warnings.at(1)),
             QStringLiteral("components/1/event_groups/g/events/3/description: text of 4097 bytes, longer than 4096, "
                            "event refused"));
}

OBK_REGISTER_TEST(MetadataParserTest);
#include "MetadataParserTest.moc"
