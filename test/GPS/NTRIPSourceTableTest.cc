/*
 * Covers the path of a source table from raw text to sorted rows. parse() feeds the model
 * directly, while the other tests let NTRIPSourceTableController fetch over a local socket and
 * then look at its status, error text and model. Since fetch() returns before the reply is in,
 * results are awaited with a timeout, and only outcomes that need no network are compared at once.
 * The scripted caster records the requests it gets, which is how the tests tell a cached answer
 * from a new one.
 */
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/ScriptedVehicle.h"

#include "GPS/NTRIP/NTRIPCertificatePins.h"
#include "GPS/NTRIP/NTRIPSourceTableController.h"
#include "GPS/NTRIP/NTRIPSourceTableModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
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
    void oversizedTableIsCut();
    void selfSignedCasterOnlyWhenAllowed();
};

namespace {

// Three of the four kinds of line are there to be skipped: CAS, NET, and the STR line named SHORT,
// which stops after 17 fields, one before the bitrate. The lower-case "str" line has 18 fields and
// counts, although its numbers are unreadable or empty. That leaves FAR, NEAR and NOWHERE, in this
// order.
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
    // "abc" as latitude and "x" as carrier both fall back to zero; a bad number does not cost the
    // row.
    QCOMPARE(nowhere.latitude, 0.0);
    QCOMPARE(nowhere.carrier, 0);
    QVERIFY(nowhere.fee);
    // NEAR has a lower-case "y" in the fee field, and only the upper-case "Y" of NOWHERE counts as
    // a fee.
    QVERIFY(!model.rows().at(1).fee);
    QVERIFY(model.rows().at(0).nmea);
    QVERIFY(model.rows().at(1).solution);

    // Nearest first; the row without a position last.
    const QGeoCoordinate zurich(47.37, 8.54);
    // distanceTo() gives metres, hence the division. A row at 0/0 has no position and gets -1,
    // which a plain ascending sort would put first; sortByDistance() has to treat it as unknown
    // and move it to the end.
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
    // Time stands still unless advance() is called, so the age of the cached table is exact
    // however long the real fetch takes.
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
    // Real time for a stray request to arrive; without the wait the count below could be read too
    // early.
    QTest::qWait(200);
    QCOMPARE(caster.events(QStringLiteral("request")).size(), 1);

    // The age is now exactly kCacheMsecs, which is already too old.
    clock.advance(1);
    table.fetch(config, QGeoCoordinate());
    // Read straight after fetch(): a status still at Success would mean the old table was served.
    QCOMPARE(table.fetchStatus(), NTRIPSourceTableController::InProgress);
    QVERIFY(!caster.waitForEvent(QStringLiteral("request")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Success, 20000);

    // Other credentials: asked again at once; with a position the nearest stream comes first.
    config.password = QStringLiteral("other");
    table.fetch(config, QGeoCoordinate(47.37, 8.54));
    // The same table asked for while on its way: nothing new.
    table.fetch(config, QGeoCoordinate(47.37, 8.54));
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Success, 20000);
    // One request for the first fetch, one after expiry and one for the new password; the repeated
    // call adds none.
    QCOMPARE(caster.events(QStringLiteral("request")).size(), 3);
    const QAbstractItemModel *rows = table.mountpointModel();
    QCOMPARE(rows->index(0, 0).data(NTRIPSourceTableModel::MountpointRole).toString(), QStringLiteral("NEAR"));
    QCOMPARE(rows->index(1, 0).data(NTRIPSourceTableModel::MountpointRole).toString(), QStringLiteral("FAR"));
    QCOMPARE(rows->index(2, 0).data(NTRIPSourceTableModel::MountpointRole).toString(), QStringLiteral("NOWHERE"));
    const double near = rows->index(0, 0).data(NTRIPSourceTableModel::DistanceKmRole).toDouble();
    // NEAR lies 0.03 degrees north and 0.04 degrees west of the position, about 4.5 km. The range
    // also catches a value left in metres.
    QVERIFY2(near > 1 && near < 10, qPrintable(QString::number(near)));
    QCOMPARE(rows->index(2, 0).data(NTRIPSourceTableModel::DistanceKmRole).toDouble(), -1.0);
}

void NTRIPSourceTableTest::bodyWithoutEndIsAnError()
{
    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QString error;
    // The table is copied before the end marker is removed, as kTable is shared by the other
    // tests. Every row is still intact, so only the missing marker can cause the error.
    QVERIFY2(caster.start({{"reply", QString(kTable).remove(QStringLiteral("ENDSOURCETABLE"))}, {"close", true}}, &error),
             qPrintable(error));
    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = caster.port();
    NTRIPSourceTableController table;
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Error, 20000);
    QCOMPARE(table.fetchError(), QStringLiteral("Response does not contain a valid source table"));
    // Rows that arrived before the error are not offered.
    QCOMPARE(table.model()->count(), 0);
    // No credentials, no Authorization line.
    const QJsonArray lines = caster.waitForEvent(QStringLiteral("request")).value("lines").toArray();
    for (const QJsonValue &line : lines) {
        QVERIFY(!line.toString().startsWith(QLatin1String("Authorization")));
    }
}

void NTRIPSourceTableTest::oversizedTableIsCut()
{
    // A caster that answers with a table that never ends.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    qint64 written = 0;
    (void) connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *client = server.nextPendingConnection();
        // One chunk is 4096 lines of 52 bytes, about 213 kB, and each line is a complete row, so
        // size is the only thing wrong with this table.
        const QByteArray chunk = QByteArray("STR;X;X;RTCM 3;;2;GPS;EX;CHE;47;8;0;0;g;none;B;N;0\r\n").repeated(4096);
        (void) client->write("SOURCETABLE 200 OK\r\n\r\n");
        // The chunk is captured by value because the lambda runs again after this handler has
        // returned.
        const auto more = [client, chunk, &written] {
            // A new chunk is queued only while less than one is waiting, and bytesWritten calls
            // this again as the socket drains. That keeps memory use small. The 16 MiB ceiling is
            // well past the 8 MB limit, yet it ends the sending if the client never stops reading.
            if (written < 16 * 1024 * 1024 && client->bytesToWrite() < chunk.size()) {
                written += client->write(chunk);
            }
        };
        (void) connect(client, &QTcpSocket::bytesWritten, client, more);
        more();
    });
    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = server.serverPort();
    NTRIPSourceTableController table;
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Error, 30000);
    QCOMPARE(table.fetchError(), QStringLiteral("Source table too large (exceeds 8 MB)"));
    QCOMPARE(table.model()->count(), 0);

    // A configuration that does not validate never reaches the network.
    config.host.clear();
    table.fetch(config, QGeoCoordinate());
    // Compared without waiting, since the check fails inside fetch() itself.
    QCOMPARE(table.fetchStatus(), NTRIPSourceTableController::Error);
    QCOMPARE(table.fetchError(), QStringLiteral("No host address"));
}

void NTRIPSourceTableTest::selfSignedCasterOnlyWhenAllowed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cert = dir.filePath(QStringLiteral("caster.crt"));
    const QString key = dir.filePath(QStringLiteral("caster.key"));
    QString error;
    QVERIFY2(OBKTest::makeLocalCertificate(cert, key, &error), qPrintable(error));
    // Pins are kept outside the controller, so one left by another test could change the outcome
    // here; the call at the end does the same for later tests.
    NTRIPCertificatePins::forgetAll();

    ScriptedVehicle caster;
    caster.setScript(QStringLiteral("ntrip-caster.js"));
    QVERIFY2(caster.start({{"reply", kTable}, {"close", true}, {"tls", QJsonObject{{"cert", cert}, {"key", key}}}}, &error),
             qPrintable(error));
    NTRIPTransportConfig config;
    config.host = QStringLiteral("127.0.0.1");
    config.port = caster.port();
    config.useTls = true;
    NTRIPSourceTableController table;
    // Not opted in: the handshake fails and nothing is listed.
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Error, 20000);
    QVERIFY(!table.fetchError().isEmpty());
    QCOMPARE(table.model()->count(), 0);

    // This flag is the only change between the two fetches, on the same controller and caster, so
    // it alone accounts for the success.
    config.allowSelfSignedCerts = true;
    table.fetch(config, QGeoCoordinate());
    QTRY_COMPARE_WITH_TIMEOUT(table.fetchStatus(), NTRIPSourceTableController::Success, 20000);
    QCOMPARE(table.model()->count(), 3);
    NTRIPCertificatePins::forgetAll();
}

OBK_REGISTER_TEST(NTRIPSourceTableTest);
#include "NTRIPSourceTableTest.moc"
