/*
 * Builds event metadata and packed argument bytes, lets a MetadataParser turn them into a
 * ParsedEvent, and compares its texts and numbers with fixed expectations. The table in
 * renders_data() pairs a message template and argument types with bytes, a profile and the
 * expected text. renders() makes a new parser for each row, so rows share no state. The other two
 * tests read arguments as numbers and render events from a metadata file on disk.
 */
#include "common/OBKTestMain.h"

#include "EventArguments.h"
#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"

#include <QtTest/QTest>

using events::parser::MetadataParser;

// Decoding the packed arguments and rendering the texts of an event.
class ParsedEventTest : public QObject
{
    Q_OBJECT

private slots:
    void renders_data();
    void renders();
    void argumentValues();
    void shippedTestEvents();
};

// Qt Test calls this once and then runs renders() for each row. A row's arguments must fill the
// whole argument area, because renders() copies that many bytes whatever the row holds.
void ParsedEventTest::renders_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("rendered");

    // Packs with id 0, since only the argument area is kept; renders() sets the id. The full area
    // is copied, including the bytes behind the last argument.
    const auto bytes = [](const EventArguments &arguments) {
        const events::RawEvent raw = arguments.raw(0);
        return QByteArray(reinterpret_cast<const char *>(raw.arguments), sizeof(raw.arguments));
    };
    const QStringList oneFloat{"float"};
    // 11.57 rounds to 11.6 at one decimal. The template has no space before the unit, so the one
    // in the result comes from the renderer.
    QTest::newRow("float with decimals and unit") << "Battery {1:.1V}" << oneFloat << bytes(EventArguments().add(11.57f))
                                                  << "dev" << "Battery 11.6 V";
    // Without a precision a float gets six significant digits and no trailing zeros: 2/3 gives
    // 0.666667, while 2.5 stays 2.5.
    QTest::newRow("float, six digits") << "{1}" << oneFloat << bytes(EventArguments().add(2.0f / 3.0f)) << "dev"
                                       << "0.666667";
    QTest::newRow("float 2.50 m") << "{1:.2m}" << oneFloat << bytes(EventArguments().add(2.5f)) << "dev" << "2.50 m";
    // The precision comes from the vehicle's metadata: far past what anyone reads, it is cut to 15.
    QTest::newRow("precision ten million") << "{1:.10000000}" << oneFloat << bytes(EventArguments().add(2.5f)) << "dev"
                                           << "2.500000000000000";
    // The digits overflow any integer type, yet the precision still ends at 15 and the letter
    // after them is still read as the unit.
    QTest::newRow("precision past long") << "{1:.99999999999999999999999m}" << oneFloat
                                         << bytes(EventArguments().add(0.25f)) << "dev" << "0.250000000000000 m";
    // A negative precision counts as none, so the default format applies, and "-3" does not turn
    // into a unit.
    QTest::newRow("negative precision") << "{1:.-3}" << oneFloat << bytes(EventArguments().add(2.5f)) << "dev" << "2.5";
    QTest::newRow("m_v shows as m") << "{1:.0m_v}" << oneFloat << bytes(EventArguments().add(3.0f)) << "dev" << "3 m";
    QTest::newRow("unit without colon") << "{1m}" << QStringList{"int8_t"} << bytes(EventArguments().add(int8_t(-4)))
                                        << "dev" << "-4 m";
    // An 8-bit value must come out as digits, not as the character with that code.
    QTest::newRow("uint8 as a number") << "{1}" << QStringList{"uint8_t"} << bytes(EventArguments().add(uint8_t(200)))
                                       << "dev" << "200";
    QTest::newRow("uint16 with unit") << "{1:m}" << QStringList{"uint16_t"}
                                      << bytes(EventArguments().add(uint16_t(300))) << "dev" << "300 m";
    // Placeholder indexes start at 1 and may be hexadecimal. The value -70000 does not fit 16
    // bits, so the result is right only when all four bytes are read from behind the uint8_t.
    QTest::newRow("second argument, hexadecimal index")
        << "{0x2}" << QStringList{"uint8_t", "int32_t"} << bytes(EventArguments().add(uint8_t(1)).add(int32_t(-70000)))
        << "dev" << "-70000";
    // The largest 64-bit value, 2^64 - 1; it would show as -1 if it passed through a signed type.
    QTest::newRow("uint64 past int64") << "{1}" << QStringList{"uint64_t"}
                                       << bytes(EventArguments().add(uint64_t(18446744073709551615ull))) << "dev"
                                       << "18446744073709551615";
    // 5 is binary 101, so the bits worth 1 and 4 are set, and their names are joined with the
    // separator. The next row sets the bit worth 2, which has no name and is shown by its value.
    QTest::newRow("bitfield 5") << "{1}" << QStringList{"bits"} << bytes(EventArguments().add(uint8_t(5))) << "dev"
                                << "A|B";
    QTest::newRow("bitfield bit without entry") << "{1}" << QStringList{"bits"}
                                                << bytes(EventArguments().add(uint8_t(2))) << "dev" << "(unknown: 2)";
    // No set bit gives an empty text; the brackets show that the placeholder was replaced.
    QTest::newRow("bitfield 0") << "[{1}]" << QStringList{"bits"} << bytes(EventArguments().add(uint8_t(0))) << "dev"
                                << "[]";
    QTest::newRow("enum drops the unit") << "{1:.1m}" << QStringList{"kind"} << bytes(EventArguments().add(uint8_t(1)))
                                         << "dev" << "one";
    QTest::newRow("enum value without entry") << "{1}" << QStringList{"kind"}
                                              << bytes(EventArguments().add(uint8_t(3))) << "dev" << "(unknown: 3)";
    // With two arguments the valid indexes are 1 and 2, so both {3} and {0} are out of range and
    // stay as written.
    QTest::newRow("placeholder past the arguments stays")
        << "{1} {3} {0}" << QStringList{"uint8_t", "uint8_t"} << bytes(EventArguments().add(uint8_t(1)).add(uint8_t(2)))
        << "dev" << "1 {3} {0}";
    QTest::newRow("placeholder without closing brace") << "{1" << QStringList{"uint8_t"} << QByteArray(40, 0) << "dev"
                                                       << "{1";
    QTest::newRow("profile dev kept under dev")
        << "a<profile name=\"dev\"> b</profile>" << QStringList() << QByteArray(40, 0) << "dev" << "a b";
    QTest::newRow("profile !dev removed under dev")
        << "a<profile name=\"!dev\"> b</profile>" << QStringList() << QByteArray(40, 0) << "dev" << "a";
    QTest::newRow("profile dev removed under normal")
        << "a<profile name=\"dev\"> b</profile>" << QStringList() << QByteArray(40, 0) << "normal" << "a";
    QTest::newRow("profile !dev kept under normal")
        << "a<profile name=\"!dev\"> b</profile>" << QStringList() << QByteArray(40, 0) << "normal" << "a b";
    QTest::newRow("kept profile content is rendered")
        << "<profile name=\"dev\">v={1}</profile>" << QStringList{"uint8_t"}
        << bytes(EventArguments().add(uint8_t(8))) << "dev" << "v=8";
    // An unknown tag goes together with its content, unlike a kept profile, of which only the tags
    // go.
    QTest::newRow("unknown tag removed") << "x<b>bold</b>y" << QStringList() << QByteArray(40, 0) << "dev" << "xy";
    QTest::newRow("unclosed tag is text") << "a <b c" << QStringList() << QByteArray(40, 0) << "dev" << "a <b c";
    QTest::newRow("backslash escapes") << "\\<b>\\{1\\}\\\\" << QStringList{"uint8_t"} << QByteArray(40, 0) << "dev"
                                       << "<b>{1}\\";
    QTest::newRow("trimmed") << " \n\t text \r\n" << QStringList() << QByteArray(40, 0) << "dev" << "text";
    // What a kept profile's content holds is read on with the text after its closing tag, which is
    // gone: a comparison inside stays text, an inner profile closes at the next closing tag.
    QTest::newRow("less-than sign in kept content")
        << "<profile name=\"dev\">a < b</profile> c" << QStringList() << QByteArray(40, 0) << "dev" << "a < b c";
    // The outer tag pairs with the first closing tag, which leaves the inner opening tag and x.
    // Read on, that inner tag pairs with the second closing tag, giving x and then y.
    QTest::newRow("profile in kept profile")
        << "<profile name=\"dev\"><profile name=\"dev\">x</profile></profile>y" << QStringList() << QByteArray(40, 0)
        << "dev" << "xy";
    QTest::newRow("placeholder across a removed closing tag")
        << "<profile name=\"dev\">{</profile>1}" << QStringList{"uint8_t"} << bytes(EventArguments().add(uint8_t(6)))
        << "dev" << "6";
    // Runs that cost a rescan per character: each renders as the text it is.
    QTest::newRow("1000 less-than signs") << QString(1000, '<') << QStringList() << QByteArray(40, 0) << "dev"
                                          << QString(1000, '<');
    QTest::newRow("unclosed tags in a row") << QStringLiteral("<a >").repeated(1000) + "x" << QStringList()
                                            << QByteArray(40, 0) << "dev" << QStringLiteral("<a >").repeated(1000) + "x";
    QTest::newRow("braces without a number") << QStringLiteral("{{ {x}") << QStringList{"uint8_t"}
                                             << QByteArray(40, 0) << "dev" << "{{ {x}";
}

void ParsedEventTest::renders()
{
    QFETCH(QString, message);
    QFETCH(QStringList, types);
    QFETCH(QByteArray, arguments);
    QFETCH(QString, profile);
    QFETCH(QString, rendered);

    std::unique_ptr<MetadataParser> parser = singleEventParser(message, types);
    QVERIFY(parser);
    parser->selectProfile(profile.toStdString());
    events::RawEvent raw;
    raw.id = kSingleEventId;
    // Copies the size of the target, not of the row, so a shorter array would be read past its
    // end.
    std::memcpy(raw.arguments, arguments.constData(), sizeof(raw.arguments));
    const std::unique_ptr<events::parser::ParsedEvent> event = parser->parseEvent(raw);
    QVERIFY(event);
    QCOMPARE(QString::fromStdString(event->message()), rendered);
}

// Argument indexes here start at 0, unlike the placeholders in a message. Values that cannot be
// read, by missing bytes or by index, come back as 0.
void ParsedEventTest::argumentValues()
{
    // 9 x int32 fill 36 bytes: the tenth reaches past the 40-byte area and reads as zero.
    QStringList types(9, QStringLiteral("int32_t"));
    // The uint64_t would take bytes 36 to 43 of a 40-byte area. With the float there are 11
    // declared types, so index 11 below is past the list itself.
    types << QStringLiteral("uint64_t") << QStringLiteral("float");
    std::unique_ptr<MetadataParser> parser = singleEventParser(QStringLiteral("m"), types);
    QVERIFY(parser);
    EventArguments arguments;
    for (int i = 0; i < 9; ++i) {
        arguments.add(int32_t(-1 - i));
    }
    const std::unique_ptr<events::parser::ParsedEvent> event = parser->parseEvent(arguments.raw(kSingleEventId));
    QVERIFY(event);
    QCOMPARE(event->argumentValue(0), -1);
    QCOMPARE(event->argumentValue(8), -9);
    QCOMPARE(event->argumentValue(9), 0);
    QCOMPARE(event->argumentValue(11), 0);

    // Conversion to an integer drops the fraction toward zero, so -7.9 gives -7 and not -8. 250
    // must not turn negative, and the int16_t must keep its sign.
    std::unique_ptr<MetadataParser> floats = singleEventParser(QStringLiteral("m"), {"float", "uint8_t", "int16_t"});
    const std::unique_ptr<events::parser::ParsedEvent> truncated =
        floats->parseEvent(EventArguments().add(-7.9f).add(uint8_t(250)).add(int16_t(-2)).raw(kSingleEventId));
    QCOMPARE(truncated->argumentValue(0), -7);
    QCOMPARE(truncated->argumentValue(1), 250);
    QCOMPARE(truncated->argumentValue(2), -2);
}

void ParsedEventTest::shippedTestEvents()
{
    MetadataParser parser;
    QVERIFY(parser.loadFile(autopilotDataFile("mavlink-libevents/test.json").toStdString()));
    const auto render = [&](uint32_t number, const EventArguments &arguments) {
        // The full event id has 1 in its top byte and the event number in the lower 24 bits.
        return parser.parseEvent(arguments.raw((1u << 24) | number));
    };
    const std::unique_ptr<events::parser::ParsedEvent> test2 =
        render(2307445, EventArguments().add(int8_t(-1)).add(int16_t(-2)).add(int32_t(-3)).add(int64_t(-4)).add(5.126f));
    QCOMPARE(QString::fromStdString(test2->message()), "Arguments: -1 -2 -3 -4 5.13");
    QCOMPARE(QString::fromStdString(test2->description()), "test\n<{}PARAMwww.test.com");

    const std::unique_ptr<events::parser::ParsedEvent> test3 = render(2307042, EventArguments());
    QCOMPARE(QString::fromStdString(test3->description()), "url\nkeep this. P");

    // 0x0b is binary 1011, so the bits worth 1, 2 and 8 are set, the last of them named bit4. The
    // separator here is "/ " and not "|", so it depends on the metadata.
    const std::unique_ptr<events::parser::ParsedEvent> bits = render(2307043, EventArguments().add(uint8_t(0x0b)));
    QCOMPARE(QString::fromStdString(bits->message()), "Bitfield value: bit1/ bit2/ bit4");

    // The first value is 2^62, which finds its entry only if the enum is compared in 64 bits. The
    // second has no entry.
    const std::unique_ptr<events::parser::ParsedEvent> enums =
        render(1531103, EventArguments().add(uint64_t(4611686018427387904ull)).add(uint64_t(2)));
    QCOMPARE(QString::fromStdString(enums->message()), "Event using enums. Enum values: large, (unknown: 2)");
}

OBK_REGISTER_TEST(ParsedEventTest);
#include "ParsedEventTest.moc"
