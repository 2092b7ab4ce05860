/*
 * Checks what ADSBTCPLink::parseLine makes of one SBS-1 line at a time, with no socket involved.
 * Qt Test calls parse_data() first and then runs parse() once for each row of its table. A row
 * holds the line, whether it should yield a record, the expected availableFlags, and the expected
 * values, whose meaning depends on those flags. Lines built by sbsText() let a row name just the
 * fields that matter to it.
 */
#include "common/OBKTestMain.h"

#include "ADSB/ADSBTCPLink.h"

#include <QtTest/QTest>

// SBS-1 lines as servers send them, one record (or none) each.
class ADSBTCPLinkTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

namespace {

// A 22-field SBS-1 line of the given type with the named fields filled in.
QString sbsText(int type, const QMap<int, QString> &fields, int count = 22)
{
    QStringList values(count);
    values[0] = QStringLiteral("MSG");
    values[1] = QString::number(type);
    values[4] = QStringLiteral("4CA2D6");
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // Keys past the end are skipped, so a smaller count cuts the record short: with 19 fields
        // the alert at index 19 is left out. The count must stay above 4 for the fixed fields.
        if (it.key() < count) {
            values[it.key()] = it.value();
        }
    }
    return values.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace

void ADSBTCPLinkTest::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QVariantList>("values"); // altitude/velocity/verticalVel/heading/alert/callsign by flags

    // Indexes count from 0. The altitude is in feet: 1200 * 0.3048 gives the 365.76 m expected
    // below.
    const QMap<int, QString> position{{11, "1200"}, {14, "47.3769"}, {15, "8.5417"}, {19, "0"}};
    QTest::newRow("type 3") << sbsText(3, position) << true << 0x83u << QVariantList{365.76, false};
    QMap<int, QString> alert = position;
    alert[19] = QStringLiteral("1");
    QTest::newRow("type 3 alert") << sbsText(3, alert) << true << 0x83u << QVariantList{365.76, true};
    QMap<int, QString> hold = position;
    hold[11] = QStringLiteral("1200H");
    QTest::newRow("altitude with H") << sbsText(3, hold) << true << 0x83u << QVariantList{365.76, false};
    QMap<int, QString> zero = position;
    zero[14] = QStringLiteral("0");
    zero[15] = QStringLiteral("0");
    QTest::newRow("at 0,0 dropped") << sbsText(3, zero) << false << 0u << QVariantList{};
    QTest::newRow("19 fields dropped") << sbsText(3, position, 19) << false << 0u << QVariantList{};
    QMap<int, QString> noAlert = position;
    // The line keeps its 22 fields; the empty alert alone gets it dropped.
    noAlert[19] = QString();
    QTest::newRow("alert not a number") << sbsText(3, noAlert) << false << 0u << QVariantList{};
    // 100 knots * 0.514444 is 51.4444 m/s, and 1000 ft/min * 0.00508 is 5.08 m/s.
    QTest::newRow("type 4") << sbsText(4, {{12, "100"}, {13, "270.5"}, {16, "1000"}}) << true << 0x4Cu
                            << QVariantList{51.4444, 5.08, 270.5};
    // Fourteen fields end at index 13, so there is no rate at 16: bit 0x40 is missing from the
    // flags and the vertical speed is expected as 0.
    QTest::newRow("type 4 without rate") << sbsText(4, {{12, "100"}, {13, "90"}}, 14) << true << 0x0Cu
                                         << QVariantList{51.4444, 0.0, 90.0};
    QTest::newRow("callsign") << sbsText(1, {{10, " SWR123  "}}) << true << 0x10u << QVariantList{QStringLiteral("SWR123")};
    QTest::newRow("blank callsign") << sbsText(1, {{10, "   "}}) << false << 0u << QVariantList{};
    // The same fields pass as type 3, so the type alone decides here.
    QTest::newRow("type 8 ignored") << sbsText(8, position) << false << 0u << QVariantList{};
    QTest::newRow("not a type") << QStringLiteral("MSG,x,1,1,4CA2D6\r\n") << false << 0u << QVariantList{};
    QTest::newRow("not MSG") << QStringLiteral("STA,3,1,1,4CA2D6,1\r\n") << false << 0u << QVariantList{};
    QTest::newRow("bad ICAO") << sbsText(3, position).replace(QStringLiteral("4CA2D6"), QStringLiteral("XYZ"))
                              << false << 0u << QVariantList{};
}

void ADSBTCPLinkTest::parse()
{
    QFETCH(QString, line);
    QFETCH(bool, emitted);
    QFETCH(uint, flags);
    QFETCH(QVariantList, values);

    ADSB::VehicleInfo_t info;
    QCOMPARE(ADSBTCPLink::parseLine(line, &info), emitted);
    // Dropped rows carry an empty list, which values.at() below must not index.
    if (!emitted) {
        return;
    }
    QCOMPARE(info.icaoAddress, 0x4CA2D6u);
    QCOMPARE(info.availableFlags, flags);
    if (flags & ADSB::LocationAvailable) {
        QCOMPARE(info.location.latitude(), 47.3769);
        QVERIFY(qAbs(info.location.altitude() - values.at(0).toDouble()) < 1e-9);
        QCOMPARE(info.alert, values.at(1).toBool());
    } else if (flags & ADSB::VelocityAvailable) {
        QVERIFY(qAbs(info.velocity - values.at(0).toDouble()) < 1e-9);
        QVERIFY(qAbs(info.verticalVel - values.at(1).toDouble()) < 1e-9);
        QCOMPARE(info.heading, values.at(2).toDouble());
    } else {
        QCOMPARE(info.callsign, values.at(0).toString());
    }
}

OBK_REGISTER_TEST(ADSBTCPLinkTest);
#include "ADSBTCPLinkTest.moc"
