/*
 * Feeds hand-built MAVLink messages into a fact group and checks the values its facts hold
 * afterwards. Two helpers build the messages: one uses the library's packer, the other writes
 * payload bytes directly so that the declared length can be shorter than the data. Each test makes
 * its own group, so no telemetry carries over between tests. NaN marks a value that has not been
 * received, except for the toggle, which starts at an enum value.
 */
#include "common/OBKTestMain.h"

#include "FirmwarePlugin/APM/APMSubmarineFactGroup.h"
#include "MAVLinkLib.h"

#include <QtTest/QtTest>

#include <cmath>
#include <cstring>

// The submarine telemetry group, fed with the messages a sub sends.
class APMSubmarineFactGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void startsUnknownWithTogglesUnavailable();
    // Qt Test calls the slot with the _data suffix first, then runs namedValues() once for each
    // row it added.
    void namedValues_data();
    void namedValues();
    void rangefinderDistance();
    void truncatedPayloadsReadZeros();
};

namespace {

mavlink_message_t subNamedValue(const QByteArray &name, float value)
{
    mavlink_message_t message;
    // The zero fill pads short names. A name of ten or more bytes fills the field and leaves no
    // terminator, so a reader has to stop at ten bytes.
    char field[10] = {};
    std::memcpy(field, name.constData(), std::min<qsizetype>(name.size(), sizeof(field)));
    mavlink_msg_named_value_float_pack_chan(1, 1, MAVLINK_COMM_0, &message, 1234, field, value);
    return message;
}

// RANGEFINDER (173) of the ArduPilot message set: distance and voltage, two floats.
mavlink_message_t subRangefinder(float distance, float voltage, uint8_t length = 8)
{
    mavlink_message_t message{};
    message.msgid = APMSubmarineFactGroup::rangefinderMessageId;
    // The length changes only the header. Both floats are written below in either case, so a
    // length under 8 leaves real data behind the declared end.
    message.len = length;
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), &distance, sizeof(distance));
    std::memcpy(_MAV_PAYLOAD_NON_CONST(&message) + 4, &voltage, sizeof(voltage));
    return message;
}

} // namespace

void APMSubmarineFactGroupTest::startsUnknownWithTogglesUnavailable()
{
    APMSubmarineFactGroup group;
    const QStringList names = {"cameraTilt", "tetherTurns", "lights1", "lights2", "pilotGain", "inputHold",
                               "rollPitchToggle", "rangefinderDistance", "rangefinderTarget"};
    // List comparison includes the order, so moving a fact within the group fails here too.
    QCOMPARE(group.factNames(), names);
    for (const QString &name : names) {
        const double value = group.getFact(name)->rawValue().toDouble();
        // The toggle is an enum and cannot use NaN for unknown; its value 2 reads as
        // "Unavailable".
        if (name == QLatin1String("rollPitchToggle")) {
            QCOMPARE(value, 2.0);
            QCOMPARE(group.getFact(name)->enumStringValue(), QStringLiteral("Unavailable"));
        } else {
            QVERIFY2(std::isnan(value), qPrintable(name));
        }
    }
    // The metadata of the group's file.
    QCOMPARE(group.camTilt()->shortDescription(), QStringLiteral("Camera Tilt"));
    QCOMPARE(group.tetherTurns()->cookedUnits(), QStringLiteral("clockwise"));
    QCOMPARE(group.rangefinderTarget()->shortDescription(), QStringLiteral("RFTarget"));
    QCOMPARE(group.rangefinderDistance()->decimalPlaces(), 2);
}

void APMSubmarineFactGroupTest::namedValues_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("fact");
    QTest::addColumn<double>("expected");

    // Camera tilt, lights and pilot gain arrive as fractions and are stored in percent: 0.5
    // becomes 50. The other rows are stored unscaled, as with 2.5 tether turns.
    QTest::newRow("camera tilt in percent") << QByteArray("CamTilt") << 0.5f << "cameraTilt" << 50.0;
    QTest::newRow("tether turns") << QByteArray("TetherTrn") << 2.5f << "tetherTurns" << 2.5;
    QTest::newRow("lights 1") << QByteArray("Lights1") << 0.25f << "lights1" << 25.0;
    QTest::newRow("lights 2") << QByteArray("Lights2") << 1.0f << "lights2" << 100.0;
    QTest::newRow("pilot gain") << QByteArray("PilotGain") << 0.75f << "pilotGain" << 75.0;
    QTest::newRow("input hold") << QByteArray("InputHold") << 1.0f << "inputHold" << 1.0;
    QTest::newRow("roll pitch toggle") << QByteArray("RollPitch") << 0.0f << "rollPitchToggle" << 0.0;
    QTest::newRow("rangefinder target") << QByteArray("RFTarget") << 1.75f << "rangefinderTarget" << 1.75;
    // Single precision: 0.1f * 100 is not 10 exactly.
    QTest::newRow("factor in single precision") << QByteArray("CamTilt") << 0.1f << "cameraTilt"
                                                << double(0.1f * 100.0f);
}

void APMSubmarineFactGroupTest::namedValues()
{
    QFETCH(QByteArray, name);
    QFETCH(float, value);
    QFETCH(QString, fact);
    QFETCH(double, expected);

    APMSubmarineFactGroup group;
    group.handleSubMessage(subNamedValue(name, value));
    // Doubles are compared with a relative tolerance of about 1e-12, so applying the factor 100 to
    // 0.1f in double precision, about 10.00000015, would fail the last row.
    QCOMPARE(group.getFact(fact)->rawValue().toDouble(), expected);

    // Names compare exactly: other spellings, shorter or longer names change nothing.
    APMSubmarineFactGroup other;
    // "Lights1" gives "lights1", "Lights" and "Lights1X". The longest names here have nine
    // characters, so the added X still fits the field and is not cut off.
    for (const QByteArray &near : {name.toLower(), name.left(name.size() - 1), name + "X"}) {
        other.handleSubMessage(subNamedValue(near, value));
    }
    const double untouched = other.getFact(fact)->rawValue().toDouble();
    // The toggle row sends 0, so a wrong match would show as a change from 2.
    QVERIFY(fact == QLatin1String("rollPitchToggle") ? untouched == 2.0 : std::isnan(untouched));
}

void APMSubmarineFactGroupTest::rangefinderDistance()
{
    APMSubmarineFactGroup group;
    group.handleSubMessage(subRangefinder(3.25f, 4.9f));
    QCOMPARE(group.rangefinderDistance()->rawValue().toDouble(), 3.25);
    // The distance message and the RFTarget named value feed separate facts; one must not fill the
    // other.
    QVERIFY(std::isnan(group.rangefinderTarget()->rawValue().toDouble()));
}

void APMSubmarineFactGroupTest::truncatedPayloadsReadZeros()
{
    APMSubmarineFactGroup group;
    // Stale bytes behind the cut must not be read.
    group.handleSubMessage(subRangefinder(3.25f, 0.0f, 0));
    // With a length of 0 the message still counts as a report: the distance becomes 0, neither NaN
    // nor the 3.25 left in the buffer.
    QCOMPARE(group.rangefinderDistance()->rawValue().toDouble(), 0.0);

    // A ten-character name fills the field: read completely, it is no known name.
    mavlink_message_t full = subNamedValue("TetherTrnX", 7.0f);
    group.handleSubMessage(full);
    QVERIFY(std::isnan(group.tetherTurns()->rawValue().toDouble()));

    // MAVLink 2 drops trailing zero bytes: a stale byte behind the cut is no part of the name.
    mavlink_message_t cut = subNamedValue("InputHold", 1.0f);
    // Four bytes of time, four of value and nine of name make 17 of the 18 payload bytes. Index 17
    // is the tenth name byte; if it were read, the name would be "InputHoldX" and the fact would
    // stay NaN.
    cut.len = 4 + 4 + 9;
    _MAV_PAYLOAD_NON_CONST(&cut)[cut.len] = 'X';
    group.handleSubMessage(cut);
    QCOMPARE(group.inputHold()->rawValue().toDouble(), 1.0);
}

OBK_REGISTER_TEST(APMSubmarineFactGroupTest);
#include "APMSubmarineFactGroupTest.moc"
