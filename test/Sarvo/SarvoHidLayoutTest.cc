/*
 * Feeds byte strings to parseHidReportDescriptor() and the resulting layout to decodeHidReport(),
 * with no device or clock involved. Parsing fills the layout's fields with bit positions and
 * logical ranges; decoding then writes axis and button values into that same layout. A layout
 * therefore has to be parsed successfully before reports mean anything, and it keeps its values
 * from one report to the next.
 */
#include "Sarvo/SarvoHidLayout.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Hand-controller HID report descriptors, the well-formed and the hostile, and the reports they describe.
class SarvoHidLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void gamepad();
    void refused_data();
    void refused();
    void signedAxis();
    void hatSwitch_data();
    void hatSwitch();
    void reportIds();
};

namespace {

// Frames a body as one complete top-level collection, so most rows spell out only the inner items.
// Rows that are about broken framing build their bytes without it.
QByteArray controller(const QByteArray &body, const QByteArray &usage = QByteArray::fromHex("0905"))
{
    return QByteArray::fromHex("0501") + usage + QByteArray::fromHex("a101") + body + QByteArray::fromHex("c0");
}

// X and Y of 0..255, then eight buttons.
const QByteArray kGamepadBody = QByteArray::fromHex("09300931150026ff007508950281020509190129082501750195088102");

} // namespace

void SarvoHidLayoutTest::gamepad()
{
    SarvoHidLayout layout;
    QVERIFY(parseHidReportDescriptor(layout, controller(kGamepadBody)));
    QCOMPARE(layout.axes.size(), 2);
    QCOMPARE(layout.buttons.size(), 8);
    // Without report ids the first byte of a report is already data.
    QVERIFY(!layout.usesReportIds);
    // Fields are packed in order: X at bit 0, Y at 8, the eight buttons at 16 to 23, which makes a
    // report of 24 bits or three bytes.
    QCOMPARE(layout.fields.at(1).bitOffset, 8);
    QCOMPARE(layout.fields.at(2).bitOffset, 16);
    QCOMPARE(layout.fields.last().bitOffset, 23);
    QCOMPARE(layout.fields.first().logicalMax, 255);

    QVERIFY(decodeHidReport(layout, QByteArray::fromHex("00ff05")));
    QCOMPARE(layout.axes, (QList<float>{-32768.0f, 32767.0f}));
    QCOMPARE(layout.buttons, (QList<bool>{true, false, true, false, false, false, false, false}));
    // Shorter than declared: skipped, nothing changes.
    QVERIFY(!decodeHidReport(layout, QByteArray::fromHex("ffff")));
    QCOMPARE(layout.axes.first(), -32768.0f);
}

// Several rows add a few bytes to kGamepadBody, which gamepad() shows to be accepted, so the
// refusal can only come from the added bytes.
void SarvoHidLayoutTest::refused_data()
{
    QTest::addColumn<QByteArray>("descriptor");

    QTest::newRow("mouse") << controller(kGamepadBody, QByteArray::fromHex("0902"));
    QTest::newRow("600 usages") << controller(QByteArray::fromHex("050919012a580215002501750195018102"));
    QTest::newRow("513 buttons") << controller(QByteArray::fromHex("050919012a01021500250175019601028102"));
    QTest::newRow("long item") << controller(QByteArray::fromHex("fe0000"));
    QTest::newRow("truncated item") << QByteArray::fromHex("050109050a");
    QTest::newRow("collection left open") << QByteArray::fromHex("05010905a101") + kGamepadBody;
    QTest::newRow("end without collection") << QByteArray::fromHex("c0");
    QTest::newRow("pop without push") << controller(QByteArray::fromHex("b4") + kGamepadBody);
    QTest::newRow("push left") << controller(QByteArray::fromHex("a4") + kGamepadBody);
    QTest::newRow("report count too large") << controller(QByteArray::fromHex("970180000000"));
    QTest::newRow("report id 0") << controller(QByteArray::fromHex("8500") + kGamepadBody);
    // The first set of fields has no id and the second has one; the two styles cannot be mixed in
    // a descriptor.
    QTest::newRow("bits before the first id") << controller(kGamepadBody + QByteArray::fromHex("8501") + kGamepadBody);
    QTest::newRow("field over 32 bits") << controller(QByteArray::fromHex("093015002501752195018102"));
    QTest::newRow("delimiter") << controller(QByteArray::fromHex("a901") + kGamepadBody);
    QTest::newRow("33 nested collections") << QByteArray::fromHex("a100").repeated(33);
    // Unlike the malformed rows, this one is turned down for yielding no axis or button.
    QTest::newRow("no controller input") << controller(QByteArray::fromHex("750895018101"));
}

void SarvoHidLayoutTest::refused()
{
    QFETCH(QByteArray, descriptor);
    SarvoHidLayout layout;
    // A stale value shows that a refusal empties the layout instead of leaving it alone. Rows such
    // as "collection left open" fail only at the end, so fields gathered by then must be dropped
    // too.
    layout.axes = {1.0f};
    QVERIFY(!parseHidReportDescriptor(layout, descriptor));
    QVERIFY(layout.fields.isEmpty());
    QVERIFY(layout.axes.isEmpty());
}

void SarvoHidLayoutTest::signedAxis()
{
    // -127 .. 127 in one byte each; then filler bits, then a 0..255 axis whose one-byte maximum is not negative.
    SarvoHidLayout layout;
    QVERIFY(parseHidReportDescriptor(
        layout, controller(QByteArray::fromHex("09301581257f7508950181027504950181010931150025ff750895018102"))));
    // The filler takes up room but makes no field: 8 bits of axis plus 4 of filler put the second
    // axis at bit 12.
    QCOMPARE(layout.fields.size(), 2);
    QCOMPARE(layout.fields.at(0).logicalMin, -127);
    QCOMPARE(layout.fields.at(1).logicalMax, 255);
    QCOMPARE(layout.fields.at(1).bitOffset, 12);
    // 0x81 is -127 as a signed byte, the logical minimum, so it maps to -32768. The second axis
    // crosses a byte border: its low four bits are the high half of 0xf0, its high four the low
    // half of 0xff, giving 255.
    QVERIFY(decodeHidReport(layout, QByteArray::fromHex("81f0ff")));
    QCOMPARE(layout.axes.at(0), -32768.0f);
    QCOMPARE(layout.axes.at(1), 32767.0f);
    QVERIFY(decodeHidReport(layout, QByteArray::fromHex("7f0000")));
    QCOMPARE(layout.axes.at(0), 32767.0f);
}

// Buttons come in the order up, right, down, left. Positions run clockwise from 0 at up, so 1 is
// up and right, and 5 is down and left. 8 lies outside the hat's range and releases all four.
void SarvoHidLayoutTest::hatSwitch_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QList<bool>>("buttons");

    QTest::newRow("up") << QByteArray::fromHex("00") << QList<bool>{true, false, false, false};
    QTest::newRow("up right") << QByteArray::fromHex("01") << QList<bool>{true, true, false, false};
    QTest::newRow("down left") << QByteArray::fromHex("05") << QList<bool>{false, false, true, true};
    QTest::newRow("null position") << QByteArray::fromHex("08") << QList<bool>{false, false, false, false};
}

void SarvoHidLayoutTest::hatSwitch()
{
    QFETCH(QByteArray, report);
    QFETCH(QList<bool>, buttons);

    SarvoHidLayout layout;
    QVERIFY(parseHidReportDescriptor(layout, controller(QByteArray::fromHex("093915002507750495018102750495018101"))));
    // Presses up and right first, so each row also proves that the next report clears old
    // directions; otherwise the null position would pass on untouched buttons.
    QVERIFY(decodeHidReport(layout, QByteArray::fromHex("01")));
    QVERIFY(decodeHidReport(layout, report));
    QCOMPARE(layout.buttons, buttons);
}

void SarvoHidLayoutTest::reportIds()
{
    SarvoHidLayout layout;
    QVERIFY(parseHidReportDescriptor(layout, controller(QByteArray::fromHex("8502") + kGamepadBody)));
    QVERIFY(layout.usesReportIds);
    // The id byte is not counted: 24 bits of data, though the report itself is four bytes long.
    QCOMPARE(layout.reportBits[2], 24);
    // Id 1 is not declared, so the report is refused although its length fits.
    QVERIFY(!decodeHidReport(layout, QByteArray::fromHex("0100ff05")));
    QVERIFY(decodeHidReport(layout, QByteArray::fromHex("0200ff05")));
    // The data byte 0x05 follows the id and both axes, and its bit 2 is the third button.
    QCOMPARE(layout.buttons.at(2), true);
}

OBK_REGISTER_TEST(SarvoHidLayoutTest);
#include "SarvoHidLayoutTest.moc"
