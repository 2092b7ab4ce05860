/*
 * Runs writes, reads and bulk refreshes of a ParameterManager against a scripted vehicle and
 * judges them by three things: the frames the vehicle received, the signals the manager raised and
 * the messages shown to the operator. Each row gets a fresh peer and message recorder. loadPeer()
 * first completes an ordinary parameter load, and only afterwards is the peer told to stay silent,
 * refuse or echo wrongly, so the load does not suffer from it. Time is advanced with run(), often
 * to just before a deadline and then past it, which exposes a resend that comes too early.
 */
#include "ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "Vehicle/BulkRefreshJob.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

// Single writes and reads and the bulk refresh against the scripted vehicle: the wire form of
// values, the echo that confirms a write, the resends, PARAM_ERROR, and the rounds of a refresh.
class ParameterExchangeTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unionRoundTrip_data();
    void unionRoundTrip();
    void write_data();
    void write();
    void unconvertibleValueIsNotSent();
    void refresh_data();
    void refresh();
    void bulkRefreshNames();
    void bulkRefreshGivesUpAfterLastRound();
    void bulkRefreshLateValueSettlesFailure();

private:
    bool loadPeer(const QJsonArray &list, const QJsonObject &extra = {});

    std::unique_ptr<ParameterPeer> _peer;
    std::unique_ptr<AppMessageRecorder> _messages;
};

void ParameterExchangeTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    _messages = std::make_unique<AppMessageRecorder>();
}

// The peer goes first, so the recorder is still in place while the vehicle is torn down.
void ParameterExchangeTest::cleanup()
{
    _peer.reset();
    _messages.reset();
}

// Returns false if the vehicle does not start or its parameters are not ready within 10 s, so
// callers wrap it in QVERIFY. The spies they create afterwards count nothing of this load.
bool ParameterExchangeTest::loadPeer(const QJsonArray &list, const QJsonObject &extra)
{
    QJsonObject params{{"list", list}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        params.insert(it.key(), it.value());
    }
    if (!_peer->start(params)) {
        return false;
    }
    QSignalSpy ready(_peer->manager(), &ParameterManager::parametersReadyChanged);
    _peer->manager()->refreshAllParameters();
    return ready.wait(10000);
}

void ParameterExchangeTest::unionRoundTrip_data()
{
    QTest::addColumn<int>("factType");
    QTest::addColumn<QVariant>("value");
    // The four bytes of the float field in memory order. Narrow types fill the first bytes and
    // leave the rest zero: -2 as int16 is fe ff 00 00, and 0x12345678 as uint32 is 78 56 34 12.
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("uint8 255") << int(FactMetaData::valueTypeUint8) << QVariant(255u) << QByteArray::fromHex("ff000000");
    QTest::newRow("int8 -1") << int(FactMetaData::valueTypeInt8) << QVariant(-1) << QByteArray::fromHex("ff000000");
    QTest::newRow("int16 -2") << int(FactMetaData::valueTypeInt16) << QVariant(-2) << QByteArray::fromHex("feff0000");
    QTest::newRow("uint16 65535") << int(FactMetaData::valueTypeUint16) << QVariant(65535u) << QByteArray::fromHex("ffff0000");
    QTest::newRow("int32 -1 (a NaN as float)") << int(FactMetaData::valueTypeInt32) << QVariant(-1)
                                               << QByteArray::fromHex("ffffffff");
    QTest::newRow("uint32") << int(FactMetaData::valueTypeUint32) << QVariant(0x12345678u) << QByteArray::fromHex("78563412");
    QTest::newRow("float 1.0") << int(FactMetaData::valueTypeFloat) << QVariant(1.0f) << QByteArray::fromHex("0000803f");
}

void ParameterExchangeTest::unionRoundTrip()
{
    QFETCH(int, factType);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, bytes);

    const auto type = FactMetaData::ValueType_t(factType);
    float wire = 0;
    QVERIFY(ParameterManager::fillMavlinkParamUnion(type, value, wire));
    // The bytes are compared, not the floats: int32 -1 has the bit pattern of a NaN, and a NaN
    // never equals itself.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&wire), 4), bytes);
    QVariant back;
    QVERIFY(ParameterManager::mavlinkParamUnionToVariant(wire, ParameterManager::factTypeToMavType(type), back));
    QCOMPARE(back, value);
    // An eight-byte type does not fit the four-byte field, so the conversion must refuse it.
    QVERIFY(!ParameterManager::mavlinkParamUnionToVariant(wire, MAV_PARAM_TYPE_REAL64, back));
}

void ParameterExchangeTest::write_data()
{
    QTest::addColumn<int>("mavType");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QJsonObject>("peer");
    QTest::addColumn<QString>("wireBytes");
    // One send when the first answer settles the write, be it a good echo or an error; three when
    // nothing acceptable comes back.
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("refreshRead");

    // The trailing blank belongs to the text. With a reason appended two blanks follow each other,
    // and the comparison is exact.
    const QString failed = QStringLiteral("Parameter write failed: param: WP_X ");
    QTest::newRow("int16 echoed") << 4 << QVariant(-2) << QJsonObject{} << "feff0000" << 1 << QString() << false;
    // Echoes of 1.0 bracket the tolerance: 1.000001 confirms the write, while 1.0001 in the next
    // row counts as no confirmation and leads to resends.
    QTest::newRow("float, echo within tolerance")
        << 9 << QVariant(1.0f) << QJsonObject{{"echo", QJsonObject{{"WP_X", 1.000001}}}} << "0000803f" << 1 << QString()
        << false;
    QTest::newRow("float, echo outside tolerance")
        << 9 << QVariant(1.0f) << QJsonObject{{"echo", QJsonObject{{"WP_X", 1.0001}}}} << "0000803f" << 3 << failed << true;
    QTest::newRow("no echo") << 6 << QVariant(7) << QJsonObject{{"noEcho", QJsonArray{"WP_X"}}} << "07000000" << 3 << failed
                             << true;
    // The value sent back is the right one, but it carries system id 0, so it must not confirm the
    // write.
    QTest::newRow("echo only from a broadcast sender")
        << 6 << QVariant(7) << QJsonObject{{"noEcho", QJsonArray{"WP_X"}}, {"broadcastEcho", true}} << "07000000" << 3
        << failed << true;
    QTest::newRow("does not exist") << 6 << QVariant(7) << QJsonObject{{"errors", QJsonObject{{"WP_X", 1}}}} << "07000000" << 1
                                    << QString(failed + " - Parameter does not exist") << false;
}

void ParameterExchangeTest::write()
{
    QFETCH(int, mavType);
    QFETCH(QVariant, value);
    QFETCH(QJsonObject, peer);
    QFETCH(QString, wireBytes);
    QFETCH(int, sends);
    QFETCH(QString, notice);
    QFETCH(bool, refreshRead);

    QVERIFY(loadPeer(QJsonArray{QJsonObject{{"name", "WP_X"}, {"value", 0}, {"type", mavType}}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy success(manager, &ParameterManager::_paramSetSuccess);
    QSignalSpy failure(manager, &ParameterManager::_paramSetFailure);
    QSignalSpy pending(manager, &ParameterManager::pendingWritesChanged);
    QVariantMap peerSetUp = peer.toVariantMap();
    // A switch for the test itself, not a setting of the peer, so it is taken out before the rest
    // is passed on. In rows without it take() gives an invalid QVariant, which reads as false.
    const bool broadcastEcho = peerSetUp.take("broadcastEcho").toBool();
    QVERIFY(_peer->setUpPeer(QJsonObject::fromVariantMap(peerSetUp)));

    // Setting the fact's value is what starts the write; no send is called for here.
    manager->getParameter(-1, "WP_X")->setRawValue(value);
    for (int sent = 1; sent <= sends; ++sent) {
        const QJsonObject set = _peer->peer().waitForEvent("paramSet", {{"name", "WP_X"}});
        QCOMPARE(set.value("bytes").toString(), wireBytes);
        QCOMPARE(set.value("type").toInt(), mavType);
        if (broadcastEcho) {
            // The broadcast answer repeats the value in the same wire form as the write, so its
            // sender is what disqualifies it.
            float wire = 0;
            QVERIFY(ParameterManager::fillMavlinkParamUnion(ParameterManager::mavTypeToFactType(MAV_PARAM_TYPE(mavType)),
                                                            value, wire));
            _peer->peer().command({{"do", "send"}, {"name", "PARAM_VALUE"}, {"sysid", 0},
                                   {"fields", QJsonObject{{"param_id", "WP_X"}, {"param_value", double(wire)},
                                                          {"param_type", mavType}, {"param_count", 1}, {"param_index", 0}}}});
        }
        // The first answer already settles these rows, so there is no wait to run out.
        if (sends == 1) {
            break;
        }
        // Whatever the vehicle answered is in before the wait runs out.
        QVERIFY(_peer->fixture().flushFromPeer());
        // The wait is 1000 ms. After 900 ms the count must still be the same; the last 100 ms let
        // the wait expire, and the next pass picks up the resend. In the third pass that expiry
        // ends the write as failed.
        _peer->run(900);
        QCOMPARE(_peer->framesAtPeer("PARAM_SET").size(), sent);
        _peer->run(100);
    }
    const bool succeeds = notice.isEmpty();
    // The signal may have come during the loop, and wait() reacts only to a new one, so the count
    // is looked at first.
    QVERIFY((succeeds ? success : failure).count() == 1 || (succeeds ? success : failure).wait(10000));
    QCOMPARE((succeeds ? failure : success).count(), 0);
    QCOMPARE(_peer->framesAtPeer("PARAM_SET").size(), sends);
    // Raised with every transmission, lowered when its wait settles.
    QCOMPARE(pending.count(), 2 * sends);
    QVERIFY(!manager->pendingWrites());
    QCOMPARE(_messages->texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    // After a write that went unconfirmed, one read fetches the value the vehicle really holds. A
    // parameter the vehicle says does not exist is not read.
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "WP_X"}}).size(), refreshRead ? 1 : 0);
}

void ParameterExchangeTest::unconvertibleValueIsNotSent()
{
    QVERIFY(loadPeer(QJsonArray{QJsonObject{{"name", "WP_X"}, {"value", 3}, {"type", 6}}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy failure(manager, &ParameterManager::_paramSetFailure);
    QSignalSpy read(manager, &ParameterManager::_paramRequestReadSuccess);

    // Calls the send step directly, past the fact. The text cannot become an int32, so the failure
    // must be raised within the call, before any event is processed.
    manager->_mavlinkParamSet(1, "WP_X", FactMetaData::valueTypeInt32, QVariant(QStringLiteral("not a number")));
    QCOMPARE(failure.count(), 1);
    QCOMPARE(_messages->texts(), QStringList{"Parameter write failed: param: WP_X "});
    // Even without a transmission the failed write is followed by a read of the vehicle's value.
    QVERIFY(read.wait(10000));
    QVERIFY(_peer->framesAtPeer("PARAM_SET").isEmpty());
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "WP_X"}}).size(), 1);
    QVERIFY(!manager->pendingWrites());
}

void ParameterExchangeTest::refresh_data()
{
    QTest::addColumn<QJsonObject>("peer");
    QTest::addColumn<int>("sends");
    QTest::addColumn<QString>("notice");

    const QString failed = QStringLiteral("Parameter read failed: param: WP_X ");
    // The peer's value becomes 9 after the load gave 3, so a 9 in the fact can only have come from
    // this read.
    QTest::newRow("answered") << QJsonObject{{"values", QJsonObject{{"WP_X", 9}}}} << 1 << QString();
    QTest::newRow("unanswered: three sends") << QJsonObject{{"silent", true}} << 3 << failed;
    QTest::newRow("refused") << QJsonObject{{"errors", QJsonObject{{"WP_X", 1}}}} << 1
                             << QString(failed + " - Parameter does not exist");
}

// A single read by name: the answer puts the vehicle's value into the fact; a read that fails
// tells the operator once.
void ParameterExchangeTest::refresh()
{
    QFETCH(QJsonObject, peer);
    QFETCH(int, sends);
    QFETCH(QString, notice);

    QVERIFY(loadPeer(QJsonArray{QJsonObject{{"name", "WP_X"}, {"value", 3}, {"type", 6}}}));
    ParameterManager *manager = _peer->manager();
    QSignalSpy success(manager, &ParameterManager::_paramRequestReadSuccess);
    QSignalSpy failure(manager, &ParameterManager::_paramRequestReadFailure);
    QVERIFY(_peer->setUpPeer(peer));

    manager->refreshParameter(-1, "WP_X");
    // Up to 4 s in steps of 100 ms, which leaves room for three unanswered attempts of 1000 ms
    // each.
    for (int step = 0; step < 40 && success.isEmpty() && failure.isEmpty(); ++step) {
        _peer->run(100);
    }
    QCOMPARE(success.count(), notice.isEmpty() ? 1 : 0);
    QCOMPARE(failure.count(), notice.isEmpty() ? 0 : 1);
    // first() needs a non-empty spy. The two comparisons above guarantee it, because QCOMPARE
    // leaves the function on a mismatch.
    const QList<QVariant> &result = notice.isEmpty() ? success.first() : failure.first();
    // The call passed -1 as component; the signal reports the component it stood for, 1. The -1
    // checked further down is the index, which marks a read by name.
    QCOMPARE(result.at(0).toInt(), 1);
    QCOMPARE(result.at(1).toString(), QStringLiteral("WP_X"));
    QCOMPARE(result.at(2).toInt(), -1);
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "WP_X"}, {"param_index", -1}}).size(), sends);
    QCOMPARE(_messages->texts(), notice.isEmpty() ? QStringList{} : QStringList{notice});
    // A failed read leaves the loaded value 3 untouched.
    QCOMPARE(manager->getParameter(-1, "WP_X")->rawValue().toInt(), notice.isEmpty() ? 9 : 3);
}

void ParameterExchangeTest::bulkRefreshNames()
{
    QJsonArray list;
    for (const char *name : {"COMPASS_OFS_Z", "INS_ACCOFFS_X", "COMPASS_DEC", "COMPASS_OFS_X", "INS_GYR_CAL", "COMPASS_OFS_Y",
                             "BATT_MONITOR", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"}) {
        list.append(QJsonObject{{"name", name}, {"value", 1}, {"type", 6}});
    }
    QVERIFY(loadPeer(list));
    ParameterManager *manager = _peer->manager();
    QSignalSpy reads(manager, &ParameterManager::_paramRequestReadSuccess);

    // COMPASS_* and INS_* match four names each, eight in all. The six names written out are among
    // them and must not be asked twice, NOT_THERE must cause no request, and BATT_MONITOR matches
    // nothing.
    manager->bulkRefresh(-1, {"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z", "INS_ACCOFFS_X", "INS_ACCOFFS_Y",
                              "INS_ACCOFFS_Z", "COMPASS_*", "INS_*", "compass_*", "NOT_THERE"},
                        false);
    QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 8, 10000);
    QStringList requested;
    for (const QJsonObject &read : _peer->framesAtPeer("PARAM_REQUEST_READ")) {
        requested.append(read.value("param_id").toString());
    }
    // Sorted because the order of the requests is not under test. A name asked twice would still
    // show up as an extra element.
    requested.sort();
    QCOMPARE(requested, (QStringList{"COMPASS_DEC", "COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z", "INS_ACCOFFS_X",
                                     "INS_ACCOFFS_Y", "INS_ACCOFFS_Z", "INS_GYR_CAL"}));
    // The job is a child of the manager and goes away by itself once every name is settled.
    QTRY_VERIFY_WITH_TIMEOUT(!manager->findChild<BulkRefreshJob *>(), 10000);

    // A bare "*" must not start a job, so none may exist right after the call.
    manager->bulkRefresh(-1, {"*"}, false);
    QVERIFY(!manager->findChild<BulkRefreshJob *>());
}

void ParameterExchangeTest::bulkRefreshGivesUpAfterLastRound()
{
    QVERIFY(loadPeer(QJsonArray{QJsonObject{{"name", "CAL_A"}, {"value", 1}, {"type", 6}},
                                QJsonObject{{"name", "CAL_B"}, {"value", 2}, {"type", 6}}}));
    ParameterManager *manager = _peer->manager();
    QVERIFY(_peer->setUpPeer({{"silent", true}}));

    manager->bulkRefresh(-1, {"CAL_*"}, true);
    // Rounds of three 1000 ms attempts, with pauses of 1, 2 and 4 seconds between them: the
    // fourth round ends about 19 s after the start.
    _peer->run(18000);
    // The fourth round starts at 3+1+3+2+3+4 = 16 s and sends at 16, 17 and 18 s. By now each name
    // has had all 12 requests, but the last wait is still running, so the job lives and nothing is
    // reported.
    QVERIFY(manager->findChild<BulkRefreshJob *>());
    QVERIFY(_messages->texts().isEmpty());
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "CAL_A"}}).size(), 4 * 3);
    _peer->run(2000);
    // 20 s have passed, beyond the end at 19 s. Both names share a single message; the prefix
    // check leaves their order open.
    QCOMPARE(_messages->texts().size(), 1);
    QVERIFY(_messages->texts().first().startsWith("Parameter refresh failed for: CAL_"));
    // Still 12: no fifth round has begun.
    QCOMPARE(_peer->framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "CAL_A"}}).size(), 4 * 3);
    QTRY_VERIFY_WITH_TIMEOUT(!manager->findChild<BulkRefreshJob *>(), 10000);
}

// A value that arrives after its read failed, within the same round, settles that name: no further
// round asks for it and nobody is told it failed. Answers of another component settle nothing.
void ParameterExchangeTest::bulkRefreshLateValueSettlesFailure()
{
    QVERIFY(loadPeer(QJsonArray{QJsonObject{{"name", "CAL_A"}, {"value", 1}, {"type", 6}}}));
    ParameterManager *manager = _peer->manager();
    QStringList asked;
    // Built directly, with a read function that merely notes the names, so the test plays the
    // answers itself by emitting the manager's signals. The QPointer turns null when the job is
    // deleted, which makes its end visible.
    QPointer<BulkRefreshJob> job = new BulkRefreshJob(
        manager, 7, {"CAL_A", "CAL_B"}, [&asked](const QString &name) { asked.append(name); }, true, 100, manager);
    asked.sort();
    QCOMPARE(asked, (QStringList{"CAL_A", "CAL_B"}));

    emit manager->_paramRequestReadFailure(7, QStringLiteral("CAL_A"), -1);
    emit manager->_paramRequestReadSuccess(7, QStringLiteral("CAL_A"), -1);
    // The job belongs to component 7, so neither this success nor the failure after it may count
    // for CAL_B.
    emit manager->_paramRequestReadSuccess(1, QStringLiteral("CAL_B"), -1);
    emit manager->_paramRequestReadFailure(1, QStringLiteral("CAL_B"), -1);
    _peer->run(1000);
    // CAL_A is settled and CAL_B still open: the job must keep waiting without asking again.
    QVERIFY(job);
    QCOMPARE(asked.size(), 2);
    // The last open name is settled, so the round ends with no failure left. The job then deletes
    // itself with no further request and no message.
    emit manager->_paramRequestReadSuccess(7, QStringLiteral("CAL_B"), -1);
    _peer->run(1000);
    QCOMPARE(asked.size(), 2);
    QTRY_VERIFY(!job);
    QVERIFY(_messages->texts().isEmpty());
}

OBK_REGISTER_TEST(ParameterExchangeTest);
#include "ParameterExchangeTest.moc"
