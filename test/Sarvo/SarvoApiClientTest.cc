/*
 * Checks the REST client in two layers. Envelope parsing, error texts and JSON-to-text conversion
 * are called directly with fixed input. The other tests let the client send real requests to a
 * local peer, which answers from the routes a test has registered and records what it received, so
 * both the request and the signalled result can be examined. Routes and signal spies are set up
 * before the request they serve. A reply that ends the session takes a different way out:
 * sessionInvalidated is emitted and the operation's own signal is not.
 */
#include "Sarvo/SarvoApiClient.h"
#include "Sarvo/SarvoApiEnvelope.h"
#include "Sarvo/SarvoOperationLog.h"
#include "SarvoPeer.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The REST client against the service's stand-in, and the envelope rules that classify replies.
class SarvoApiClientTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void envelope_data();
    void envelope();
    void errorTexts_data();
    void errorTexts();
    void replyClassified_data();
    void replyClassified();
    void sessionEnds_data();
    void sessionEnds();
    void requestShape();
    void secondRequestAbortsFirst();
    void tunnelStatusAbsentIsNotAFailure();
    void plainHttpOnlyToThisComputer();
    void jsonToText();

private:
    SarvoPeer *_peer = nullptr;
};

void SarvoApiClientTest::initTestCase()
{
    // Done once before any spy exists: QSignalSpy needs the metatype to store a SarvoApiResult
    // argument, and value<SarvoApiResult>() needs it to read the argument back.
    qRegisterMetaType<SarvoApiResult>();
}

void SarvoApiClientTest::init()
{
    // A new peer for each test function and each data row, so routes and recorded requests of one
    // row cannot be met by the next. Clients are created in the tests, after the start, because
    // they take their address from the peer.
    _peer = new SarvoPeer(this);
    QString error;
    QVERIFY2(_peer->start(&error), qPrintable(error));
}

void SarvoApiClientTest::cleanup()
{
    // The test object is the parent and outlives all rows, so without this delete the peers would
    // pile up until the end of the run.
    delete _peer;
    _peer = nullptr;
}

// The rows fix the order of precedence between HTTP status, body syntax and envelope fields. Two
// successful shapes are accepted besides "status": a "mediaStreams" list, and "success" together
// with "data".
void SarvoApiClientTest::envelope_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("errorName");

    // White space alone counts as an empty body, not as malformed JSON.
    QTest::newRow("white space only") << 200 << QByteArray(" \n\t") << int(SarvoApiResult::EmptyBody) << "empty_body";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << int(SarvoApiResult::MalformedJson) << "malformed_json";
    QTest::newRow("array") << 200 << QByteArray("[1]") << int(SarvoApiResult::InvalidEnvelope) << "invalid_envelope";
    // The HTTP status outranks the envelope: a 500 stays a failure even when its body says "ok".
    QTest::newRow("500 says ok") << 500 << QByteArray(R"({"status":"ok"})") << int(SarvoApiResult::HttpError) << "http_error";
    // A "type" in the body replaces the error name but leaves the kind at HttpError.
    QTest::newRow("404 with type") << 404 << QByteArray(R"({"status":"fail","type":"not_found"})")
                                   << int(SarvoApiResult::HttpError) << "not_found";
    // The same body gives two results. With status 200 it is only a business error; with 401, in
    // the next row, it ends the session.
    QTest::newRow("invalid token needs 401") << 200 << QByteArray(R"({"status":"fail","message":"Invalid token"})")
                                             << int(SarvoApiResult::BusinessError) << "business_error";
    QTest::newRow("401 invalid token") << 401 << QByteArray(R"({"status":"fail","message":"Invalid token"})")
                                       << int(SarvoApiResult::SessionInvalid) << "session_invalid";
    QTest::newRow("success status") << 201 << QByteArray(R"({"status":"success"})") << int(SarvoApiResult::Success) << "";
    QTest::newRow("status not text") << 200 << QByteArray(R"({"status":1})") << int(SarvoApiResult::InvalidEnvelope)
                                     << "invalid_envelope";
    QTest::newRow("media streams") << 200 << QByteArray(R"({"mediaStreams":[]})") << int(SarvoApiResult::Success) << "";
    // "success" needs a "data" key beside it. The next row shows that a null value is enough, so
    // presence counts and not content.
    QTest::newRow("success without data") << 200 << QByteArray(R"({"success":true})")
                                          << int(SarvoApiResult::InvalidEnvelope) << "invalid_envelope";
    QTest::newRow("success with null data") << 200 << QByteArray(R"({"success":true,"data":null})")
                                            << int(SarvoApiResult::Success) << "";
    // The flag must be a JSON boolean: the text "true" is refused although "data" is there.
    QTest::newRow("success as text") << 200 << QByteArray(R"({"success":"true","data":1})")
                                     << int(SarvoApiResult::InvalidEnvelope) << "invalid_envelope";
}

void SarvoApiClientTest::envelope()
{
    QFETCH(int, httpStatus);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, errorName);

    const SarvoApiResult result = SarvoApiEnvelope::parse(httpStatus, body);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.errorName(), errorName);
    // The HTTP status is passed on unchanged for failures as well as successes, so callers can
    // still read it after classification.
    QCOMPARE(result.httpStatus, httpStatus);
}

// What the operator reads of a failed request: the envelope's own code and message when it
// gave them, else those of the kind.
void SarvoApiClientTest::errorTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<QString>("ownType");
    QTest::addColumn<QString>("ownMessage");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("errorMessage");

    // Success gives an empty name and an empty message, so neither text can be shown as an error
    // by mistake.
    QTest::newRow("success") << int(SarvoApiResult::Success) << 200 << "" << "" << "" << "";
    // The message is built from the status: 404 gives "HTTP error 404". The next row has the same
    // kind and status, but there the envelope's own texts win.
    QTest::newRow("HTTP status filled in") << int(SarvoApiResult::HttpError) << 404 << "" << "" << "http_error" << "HTTP error 404";
    QTest::newRow("own code and message") << int(SarvoApiResult::HttpError) << 404 << "not_found" << "No such tower"
                                          << "not_found" << "No such tower";
    QTest::newRow("empty body") << int(SarvoApiResult::EmptyBody) << 204 << "" << "" << "empty_body" << "Empty response body";
    QTest::newRow("session") << int(SarvoApiResult::SessionInvalid) << 401 << "" << "" << "session_invalid" << "Session is invalid";
    // 42 matches no known kind and lands on the general texts instead of empty ones.
    QTest::newRow("unknown kind") << 42 << 200 << "" << "" << "api_error" << "API error";
}

void SarvoApiClientTest::errorTexts()
{
    QFETCH(int, kind);
    QFETCH(int, httpStatus);
    QFETCH(QString, ownType);
    QFETCH(QString, ownMessage);
    QFETCH(QString, errorType);
    QFETCH(QString, errorMessage);
    // The result is filled in by hand instead of being parsed, which allows combinations such as
    // kind 42. The cast fits the table's int to the narrower field.
    SarvoApiResult result;
    result.kind = quint8(kind);
    result.httpStatus = httpStatus;
    result.errorType = ownType;
    result.message = ownMessage;
    QCOMPARE(result.errorName(), errorType);
    QCOMPARE(result.errorMessage(), errorMessage);
}

void SarvoApiClientTest::replyClassified_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind");
    // Carried as QJsonValue so that a reply without "data" (Undefined) stays distinct from one
    // with null or an empty list.
    QTest::addColumn<QJsonValue>("data");

    QTest::newRow("204 empty") << 204 << QString() << int(SarvoApiResult::EmptyBody) << QJsonValue(QJsonValue::Undefined);
    // Data is kept on failure too: the 500 reply still delivers [1] next to its HttpError.
    QTest::newRow("500 ok") << 500 << R"({"status":"ok","data":[1]})" << int(SarvoApiResult::HttpError) << QJsonValue(QJsonArray{1});
    // A 409 alone does not end the session. BUSY is an ordinary HTTP error, while
    // ORG_ACCESS_REVOKED with the same status ends it, as sessionEnds shows.
    QTest::newRow("409 other code") << 409 << R"({"status":"fail","code":"BUSY"})" << int(SarvoApiResult::HttpError)
                                    << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("ok") << 200 << R"({"status":"ok","data":[{"_id":"M1"}]})" << int(SarvoApiResult::Success)
                        << QJsonValue(QJsonArray{QJsonObject{{"_id", "M1"}}});
}

void SarvoApiClientTest::replyClassified()
{
    QFETCH(int, status);
    QFETCH(QString, raw);
    QFETCH(int, kind);
    QFETCH(QJsonValue, data);

    _peer->routeRaw(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), status, raw);
    SarvoApiClient client(_peer->apiUrl());
    QSignalSpy fetched(&client, &SarvoApiClient::towersFetched);
    QSignalSpy invalidated(&client, &SarvoApiClient::sessionInvalidated);
    client.fetchTowers();
    // The wait ends with the first signal; ten seconds is only the upper limit.
    QVERIFY(fetched.wait(10000));
    const SarvoApiResult result = fetched.first().first().value<SarvoApiResult>();
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.httpStatus, status);
    QCOMPARE(result.data, data);
    // None of these replies may end the session, however badly the request failed.
    QCOMPARE(invalidated.count(), 0);
}

void SarvoApiClientTest::sessionEnds_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<QString>("message");

    QTest::newRow("401 invalid token") << 401 << R"({"status":"fail","message":"Invalid token"})" << "session_invalid"
                                       << "Invalid token";
    // A 401 ends the session even without a body to say why, and the message then tells of the
    // empty body.
    QTest::newRow("401 without body") << 401 << QString() << "session_invalid" << "API response body is empty";
    // Here the envelope's "code" becomes the error type, in place of the general
    // "session_invalid".
    QTest::newRow("409 revoked") << 409 << R"({"status":"fail","code":"ORG_ACCESS_REVOKED","message":"gone"})"
                                 << "ORG_ACCESS_REVOKED" << "gone";
}

// A dead session answers no operation: the service hears of it once, and the token is dropped.
void SarvoApiClientTest::sessionEnds()
{
    QFETCH(int, status);
    QFETCH(QString, raw);
    QFETCH(QString, errorType);
    QFETCH(QString, message);

    _peer->routeRaw(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), status, raw);
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/organization"), 200,
                 QJsonObject{{"status", "ok"}, {"record", QJsonObject{{"name", "o"}}}});
    SarvoApiClient client(_peer->apiUrl());
    client.setToken(QStringLiteral("t0ken"));
    QSignalSpy teams(&client, &SarvoApiClient::teamsFetched);
    QSignalSpy invalidated(&client, &SarvoApiClient::sessionInvalidated);
    client.fetchTeams();
    QVERIFY(invalidated.wait(10000));
    QCOMPARE(invalidated.first().at(0).toString(), errorType);
    QCOMPARE(invalidated.first().at(1).toString(), message);
    // The token is already gone when the signal has been heard, while the recorded request below
    // shows that it was still sent with the call that failed.
    QCOMPARE(client.token(), QString());
    QCOMPARE(_peer->waitForEvent(QStringLiteral("request")).value("headers").toObject().value("app-token").toString(),
             QStringLiteral("t0ken"));

    // A second request proves that the token is really dropped and that the client goes on working
    // after the session has ended.
    QSignalSpy organization(&client, &SarvoApiClient::organizationFetched);
    client.fetchOrganization();
    QVERIFY(organization.wait(10000));
    // The organization is taken from "record", not from "data" as the towers are.
    QCOMPARE(organization.first().at(1).toJsonValue(), QJsonValue(QJsonObject{{"name", "o"}}));
    QCOMPARE(_peer->waitForEvent(QStringLiteral("request")).value("headers").toObject().value("app-token").toString(), QString());
    // Checked only after a further round trip, which leaves a late teamsFetched time to show up.
    QCOMPARE(teams.count(), 0);
}

// Identifiers are one path segment each: "/" and " " travel escaped; the user-control body.
void SarvoApiClientTest::requestShape()
{
    // The route is registered under the escaped path: "a/b c" must arrive as a%2Fb%20c. Unescaped,
    // the slash would split the identifier into two segments.
    _peer->route(QStringLiteral("PUT"), QStringLiteral("/api/v1/towers/a%2Fb%20c"), 200, QJsonObject{{"status", "ok"}});
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/M1/mavlink-port"), 200,
                 QJsonObject{{"status", "ok"}, {"data", QJsonObject{{"host", "h"}}}});
    SarvoApiClient client(_peer->apiUrl());
    QSignalSpy set(&client, &SarvoApiClient::userControlSet);
    client.setUserControl(QStringLiteral("a/b c"), QStringLiteral("pilot"), false, QStringLiteral("u1"));
    QVERIFY(set.wait(10000));
    QVERIFY(set.first().first().value<SarvoApiResult>().succeeded());
    const QJsonObject request = _peer->waitForEvent(QStringLiteral("request"));
    QCOMPARE(request.value("path").toString(), QStringLiteral("/api/v1/towers/a%2Fb%20c"));
    // Compared as text, which also fixes the compact form and the sorted keys QJsonObject writes.
    // The role given as second argument becomes a key, and a false override is sent, not left out.
    QCOMPARE(request.value("body").toString(),
             QStringLiteral(R"({"userControl":{"pilot":{"override":false,"user":{"_id":"u1"}}}})"));
    const QJsonObject headers = request.value("headers").toObject();
    QCOMPARE(headers.value("content-type").toString(), QStringLiteral("application/json"));
    QCOMPARE(headers.value("accept").toString(), QStringLiteral("application/json"));

    QSignalSpy reserved(&client, &SarvoApiClient::mavlinkPortReserved);
    client.reserveMavlinkPort(QStringLiteral("M1"));
    QVERIFY(reserved.wait(10000));
    // The reply holds a host but no port. The signal still comes, and the missing port reads as 0.
    QCOMPARE(reserved.first().at(1).toInt(), 0);
}

void SarvoApiClientTest::secondRequestAbortsFirst()
{
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/towers/"), 200, QJsonObject{{"status", "ok"}});
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/teams"), 200, QJsonObject{{"status", "ok"}});
    SarvoApiClient client(_peer->apiUrl());
    QSignalSpy towers(&client, &SarvoApiClient::towersFetched);
    QSignalSpy teams(&client, &SarvoApiClient::teamsFetched);
    client.fetchTowers();
    // Sent before control returns to the event loop, so the first request cannot have been
    // answered yet when the second takes its place.
    client.fetchTeams();
    QVERIFY(teams.wait(10000));
    // A late answer to the first would arrive by now on the same connection order.
    client.fetchTeams();
    QVERIFY(teams.wait(10000));
    // The replaced request reports nothing at all, not even an error, so a caller must not count
    // on one signal for each call.
    QCOMPARE(towers.count(), 0);
}

void SarvoApiClientTest::tunnelStatusAbsentIsNotAFailure()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    LogLineRecorder log(QStringLiteral("Sarvo"));
    // The service answers 404 when the tower has no tunnel. The client turns that into the state
    // Closed but hands on the result unchanged as HttpError, so the state and not the result kind
    // tells what happened.
    _peer->route(QStringLiteral("GET"), QStringLiteral("/api/v1/mavlink/tower/T1"), 404, QJsonObject{{"status", "fail"}});
    SarvoApiClient client(_peer->apiUrl());
    QSignalSpy status(&client, &SarvoApiClient::mavlinkStatusFetched);
    client.fetchMavlinkStatus(QStringLiteral("T1"));
    QVERIFY(status.wait(10000));
    QCOMPARE(status.first().at(0).value<SarvoApiClient::MavlinkTunnelState>(), SarvoApiClient::Closed);
    QCOMPARE(int(status.first().at(1).value<SarvoApiResult>().kind), int(SarvoApiResult::HttpError));
    // The operation is logged as a success with an empty error type, although the status field
    // keeps the 404. The keys stand in sorted order, so a new field has to be put at its sorted
    // place here.
    QVERIFY(log.contains(QStringLiteral(
        R"({"elapsedMs":0,"errorType":"","operation":"api.mavlinkStatus","reconnectCount":0,"status":404,"streamId":"","success":true,"towerId":""})")));
    // The filter rules are process-wide and cleanup() in this class handles only the peer, so the
    // test puts them back itself.
    QLoggingCategory::setFilterRules(QString());
}

// An address that is neither https nor this computer never gets the token in clear.
void SarvoApiClientTest::plainHttpOnlyToThisComputer()
{
    SarvoApiClient client(QUrl(QStringLiteral("http://192.0.2.1/api/v1/")));
    client.setToken(QStringLiteral("t0ken"));
    QSignalSpy towers(&client, &SarvoApiClient::towersFetched);
    client.fetchTowers();
    // Polls the count instead of using wait(), which notices only signals emitted after it begins.
    // This also holds if the failure is signalled inside fetchTowers().
    QTRY_COMPARE_WITH_TIMEOUT(towers.count(), 1, 10000);
    const SarvoApiResult result = towers.first().first().value<SarvoApiResult>();
    QCOMPARE(result.errorType, QStringLiteral("network_error"));
    // The failure comes through the operation's usual signal, and with no HTTP answer behind it
    // the status is 0.
    QCOMPARE(result.httpStatus, 0);
}

// The texts follow JavaScript's string conversion: null inside an array is empty, so [1, null,
// "a", true] gives "1,,a,true". A whole number loses its fraction, and an object gives a fixed
// text whatever it holds.
void SarvoApiClientTest::jsonToText()
{
    QCOMPARE(sarvoJsonToText(QJsonArray{1, QJsonValue(QJsonValue::Null), "a", true}), QStringLiteral("1,,a,true"));
    QCOMPARE(sarvoJsonToText(QJsonValue(2.5)), QStringLiteral("2.5"));
    QCOMPARE(sarvoJsonToText(QJsonValue(3.0)), QStringLiteral("3"));
    QCOMPARE(sarvoJsonToText(QJsonObject{}), QStringLiteral("[object Object]"));
    QCOMPARE(sarvoJsonToText(QJsonValue(QJsonValue::Undefined)), QStringLiteral("undefined"));
}

OBK_REGISTER_TEST(SarvoApiClientTest);
#include "SarvoApiClientTest.moc"
