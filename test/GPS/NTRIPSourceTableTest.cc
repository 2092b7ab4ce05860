#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include "GPS/NTRIP/NTRIPSourceTableController.h"
#include "GPS/NTRIP/NTRIPSourceTableModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Source tables as casters write them, and the browser's fetch against a scripted caster.
class NTRIPSourceTableTest : public QObject
{
    Q_OBJECT

private slots:
    void parse();
    void fetchIsCachedForAMinute();
    void bodyWithoutEndIsAnError();
};

namespace {

const QString kTable = QStringLiteral(
    "SOURCETABLE 200 OK\r\nContent-Type: text/plain\r\n\r\n"
    "CAS;caster.example;2101;Example;Org;0;CHE;47.0;8.0;0.0.0.0;0;http://example\r\n"
    "NET;EX;Org;B;N;http://example;none;none;none\r\n"
    "STR;FAR;Far;RTCM 3.2;1004(1);2;GPS;EX;DEU;52.5;13.4;1;0;sNTRIP;none;B;N;4800;\r\n"
    "STR;NEAR;Near;RTCM 3.3;1077(1);2;GPS+GLO;EX;CHE;47.4;8.5;0;1;sNTRIP;none;B;y;9600;free text;more\r\n"
    "str;NOWHERE;;RTCM 3;;x;GPS;EX;;abc;0;;;;;;Y;x\r\n"
    "STR;SHORT;Short;RTCM 3;;2;GPS;EX;CHE;47;8;0;0;g;none;B;N\r\n"
    "ENDSOURCETABLE\r\n");

} // namespace

void NTRIPSourceTableTest::parse()
{
    NTRIPSourceTableModel model;
    model.parseSourceTable(kTable);
    QCOMPARE(model.count(), 3);
    const NTRIPMountpoint &nowhere = model.rows().at(2);
    QCOMPARE(nowhere.mountpoint, QStringLiteral("NOWHERE"));
    QCOMPARE(nowhere.latitude, 0.0);
    QCOMPARE(nowhere.carrier, 0);
    QVERIFY(nowhere.fee);
    QVERIFY(!model.rows().at(1).fee);
    QVERIFY(model.rows().at(0).nmea);
    QVERIFY(model.rows().at(1).solution);

    // Nearest first; the row without a position last.
    const QGeoCoordinate zurich(47.37, 8.54);
    model.setDistances([zurich](const NTRIPMountpoint &row) {
        return row.latitude == 0.0 && row.longitude == 0.0 ? -1.0
                                                          : zurich.distanceTo(QGeoCoordinate(row.latitude, row.longitude)) / 1000.0;
    });
    model.sortByDistance();
    QStringList order;
    for (const NTRIPMountpoint &row : model.rows()) {
        order << row.mountpoint;
    }
    QCOMPARE(order, (QStringList{"NEAR", "FAR", "NOWHERE"}));
    QCOMPARE(model.index(2).data(NTRIPSourceTableModel::DistanceKmRole).toDouble(), -1.0);
}

void NTRIPSourceTableTest::fetchIsCachedForAMinute()
{
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"reply", kTable}, {"close", true}}, &error), qPrintable(error));
    OBKManualClock clock(0, QDateTime::currentDateTimeUtc());
    OBKClockScope scope(&clock);

    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = caster.port();
    config.username = QStringLiteral("user");
    config.password = QStringLiteral("pass");
    NTRIPSourceTableController table;
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Success, 20000);
    const QJsonObject request = caster.waitForEvent(QStringLiteral("request"));
    QVERIFY(request.value("lines").toArray().contains(QStringLiteral("Authorization: Basic dXNlcjpwYXNz")));
    QCOMPARE(request.value("lines").toArray().first().toString(), QStringLiteral("GET / HTTP/1.1"));
    QCOMPARE(table.model()->count(), 3);

    // Again within the minute: answered from what is held.
    clock.advance(NTRIPSourceTableController::kCacheMsecs - 1);
    table.fetch(config, QGeoCoordinate());
    QCOMPARE(table.fetchStatus(), NTRIPSourceTableController::Success);
    QTest::qWait(200);
    QCOMPARE(caster.events(QStringLiteral("request")).size(), 1);

    clock.advance(1);
    table.fetch(config, QGeoCoordinate());
    QCOMPARE(table.fetchStatus(), NTRIPSourceTableController::InProgress);
    QVERIFY(!caster.waitForEvent(QStringLiteral("request")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Success, 20000);
}

void NTRIPSourceTableTest::bodyWithoutEndIsAnError()
{
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    QVERIFY2(caster.start({{"reply", QString(kTable).remove(QStringLiteral("ENDSOURCETABLE"))}, {"close", true}}, &error),
             qPrintable(error));
    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = caster.port();
    NTRIPSourceTableController table;
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Error, 20000);
    QCOMPARE(table.fetchError(), QStringLiteral("Response does not contain a valid source table"));
    QCOMPARE(table.model()->count(), 0);
    // No credentials, no Authorization line.
    const QJsonArray lines = caster.waitForEvent(QStringLiteral("request")).value("lines").toArray();
    for (const QJsonValue &line : lines) {
        QVERIFY(!line.toString().startsWith(QLatin1String("Authorization")));
    }
}

OBK_REGISTER_TEST(NTRIPSourceTableTest);
#include "NTRIPSourceTableTest.moc"
