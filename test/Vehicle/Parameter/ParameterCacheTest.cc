/*
 * Connects a ParameterManager to a scripted vehicle twice and checks whether the second connection
 * loads from the cache file the first one left. The load tests put the first ParameterPeer in a
 * block of its own, so it is gone before the second connects with the same or a changed parameter
 * list. The verdict comes from the frames that reached the second peer as much as from the
 * manager's state: list requests, reads of _HASH_CHECK and the PARAM_SET that answers a match. The
 * CRC itself is checked apart, on fixed entries with known results.
 */
#include "ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The PX4 parameter cache: written after a full load, loaded instead of the list when the
// vehicle's _HASH_CHECK matches its CRC, and passed over when it does not.
class ParameterCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void crc_data();
    void crc();
    void secondConnect_data();
    void secondConnect();
    void hashWaitsForTheMetaData();
    void cacheOnlyCheck_data();
    void cacheOnlyCheck();

private:
    static QJsonArray px4Params();
};

// QtTest runs this before each data row, so no row sees the cache file of another. An absent
// directory is no failure here: removeRecursively() returns true for it.
void ParameterCacheTest::init()
{
    QVERIFY(QDir(ParameterManager::parameterCacheDir()).removeRecursively());
}

void ParameterCacheTest::cleanup()
{
    (void) QDir(ParameterManager::parameterCacheDir()).removeRecursively();
}

void ParameterCacheTest::crc_data()
{
    QTest::addColumn<QVariantList>("entries"); // name, fact type, value
    QTest::addColumn<quint32>("expected");

    // Expected values from python3: zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF.
    QTest::newRow("one int32") << QVariantList{"A", int(FactMetaData::valueTypeInt32), 1} << 0xdd2f169cu;
    // ABC_Y is listed ahead of ABC_X, so a CRC that followed the order of the entries instead of
    // their names would miss the expected value.
    QTest::newRow("uint8 then float, by name")
        << QVariantList{"ABC_Y", int(FactMetaData::valueTypeFloat), 1.5f, "ABC_X", int(FactMetaData::valueTypeUint8), 255u}
        << 0xdcb0107fu;
    QTest::newRow("int16, two bytes") << QVariantList{"N16", int(FactMetaData::valueTypeInt16), -2} << 0x288fc370u;
}

void ParameterCacheTest::crc()
{
    QFETCH(QVariantList, entries);
    QFETCH(quint32, expected);

    ParameterManager::CachedParams params;
    // Each entry takes three list elements: the two-entry row has six, so i is 0 and then 3.
    for (qsizetype i = 0; i < entries.size(); i += 3) {
        params.insert(entries.at(i).toString(), {entries.at(i + 1).toInt(), entries.at(i + 2)});
    }
    QCOMPARE(ParameterManager::parameterSetCrc(params), expected);
    // The predicate picks what is left out. Here it leaves out every name, and the CRC over no
    // bytes is 0: 0xFFFFFFFF ^ 0xFFFFFFFF.
    QCOMPARE(ParameterManager::parameterSetCrc(params, [](const QString &, int) { return true; }), 0u);
}

QJsonArray ParameterCacheTest::px4Params()
{
    // Twenty integers, among them P05 with the value 105, plus one volatile float make the 21
    // names the tests count.
    QJsonArray list = ParameterPeer::intParams(20);
    // Volatile in the PX4 metadata.
    list.append(QJsonObject{{"name", "ASPD_SCALE_1"}, {"value", 1.0}, {"type", 9}});
    return list;
}

void ParameterCacheTest::secondConnect_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("fromCache");

    QTest::newRow("unchanged") << QJsonObject{} << true;
    QTest::newRow("one value changed") << QJsonObject{{"P05", 7}} << false;
    QTest::newRow("a volatile value changed") << QJsonObject{{"ASPD_SCALE_1", 1.25}} << true;
}

void ParameterCacheTest::secondConnect()
{
    QFETCH(QJsonObject, changes);
    QFETCH(bool, fromCache);

    const QJsonObject params{{"list", px4Params()}, {"hash", true}, {"volatile", QJsonArray{"ASPD_SCALE_1"}}};
    {
        ParameterPeer first;
        QVERIFY(first.start(params, MAV_AUTOPILOT_PX4));
        QSignalSpy ready(first.manager(), &ParameterManager::parametersReadyChanged);
        first.manager()->refreshAllParameters();
        QVERIFY(ready.wait(20000));
        QCOMPARE(first.framesAtPeer("PARAM_REQUEST_LIST").size(), 1);
        // Checked before the second connection, because without the file a later list request
        // would say nothing about the CRC comparison.
        QVERIFY(QFile::exists(QDir(ParameterManager::parameterCacheDir()).filePath("1_1.v2")));
    }

    ParameterPeer second;
    QJsonObject changed = params;
    // The peer's CRC leaves volatile values out just as the station does.
    QJsonArray list = px4Params();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // at() returns the element and toObject() a copy of it, so the edited entry has to be put
        // back with replace().
        QJsonObject entry = list.at(i).toObject();
        if (changes.contains(entry.value("name").toString())) {
            entry.insert("value", changes.value(entry.value("name").toString()));
            list.replace(i, entry);
        }
    }
    changed.insert("list", list);
    QVERIFY(second.start(changed, MAV_AUTOPILOT_PX4));
    ParameterManager *manager = second.manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    manager->refreshAllParameters();
    QVERIFY(ready.wait(20000));

    const QJsonObject hash = second.peer().waitForEvent("hashSent");
    QVERIFY(!hash.isEmpty());
    QCOMPARE(second.framesAtPeer("PARAM_REQUEST_LIST").size(), fromCache ? 0 : 1);
    QCOMPARE(manager->parameterNames(-1).size(), 21);
    // In the changed row the cache still holds 105, so reading 7 shows that the values came from
    // the list.
    QCOMPARE(manager->getParameter(-1, "P05")->rawValue().toInt(), changes.contains("P05") ? 7 : 105);
    // The station writes the hash back after a match and stays quiet after a mismatch.
    const QList<QJsonObject> acks = second.framesAtPeer("PARAM_SET", {{"param_id", "_HASH_CHECK"}});
    QCOMPARE(acks.size(), fromCache ? 1 : 0);
    if (fromCache) {
        const QJsonObject ack = second.peer().waitForEvent("paramSet", {{"name", "_HASH_CHECK"}});
        QCOMPARE(ack.value("type").toInt(), 5);
        // JSON numbers are doubles, which hold every 32-bit integer exactly. toInt() would not do:
        // a CRC such as 0xdd2f169c (3710850716) is beyond the range of int.
        const quint32 crc = quint32(hash.value("crc").toDouble());
        // Compared byte by byte, since the CRC must travel as its raw bits in the float field;
        // converting the number to a float would change them.
        QCOMPARE(ack.value("bytes").toString(),
                 QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(&crc), 4).toHex()));
    }
}

// The vehicle's hash, answered while the autopilot's metadata is still being read, is compared
// once the metadata is in (it names the volatile values the CRC leaves out), not by reading the
// metadata on this thread; the cache then serves the load.
void ParameterCacheTest::hashWaitsForTheMetaData()
{
    const QJsonObject params{{"list", px4Params()}, {"hash", true}, {"volatile", QJsonArray{"ASPD_SCALE_1"}}};
    {
        ParameterPeer first;
        QVERIFY(first.start(params, MAV_AUTOPILOT_PX4));
        QVERIFY(first.loadAll());
        QVERIFY(QFile::exists(QDir(ParameterManager::parameterCacheDir()).filePath("1_1.v2")));
    }

    ParameterPeer second;
    QVERIFY(second.start(params, MAV_AUTOPILOT_PX4));
    ParameterManager *manager = second.manager();
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);
    // Has to exist before the refresh: it keeps the workers occupied, so the metadata read cannot
    // finish until release().
    BusyWorkerPool workers;
    manager->refreshAllParameters();
    QVERIFY(!second.peer().waitForEvent("hashSent").isEmpty());
    // The hash must have reached the manager before the checks below, otherwise "not ready" would
    // hold merely because no answer had come in yet.
    QVERIFY(second.fixture().flushFromPeer());
    QCoreApplication::processEvents();
    QVERIFY(!manager->parametersReady());
    QCOMPARE(manager->parameterNames(-1).size(), 0);

    workers.release();
    QVERIFY(ready.wait(20000));
    QCOMPARE(manager->parameterNames(-1).size(), 21);
    // Waiting for the metadata must not push the load over to the list, and the match is still
    // acknowledged exactly once.
    QCOMPARE(second.framesAtPeer("PARAM_REQUEST_LIST").size(), 0);
    QCOMPARE(second.framesAtPeer("PARAM_SET", {{"param_id", "_HASH_CHECK"}}).size(), 1);
}

// A load needs all of it at once: a PX4 vehicle, a cache file, an answer and an equal CRC. Each of
// the other rows takes away one of these and must end in cacheCheckOnlyFailed.
void ParameterCacheTest::cacheOnlyCheck_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("loaded");

    QTest::newRow("PX4, cache matches") << int(MAV_AUTOPILOT_PX4) << true << QJsonObject{} << false << true;
    QTest::newRow("PX4, a value changed") << int(MAV_AUTOPILOT_PX4) << true << QJsonObject{{"P05", 7}} << false << false;
    QTest::newRow("PX4, no cache file") << int(MAV_AUTOPILOT_PX4) << false << QJsonObject{} << false << false;
    QTest::newRow("PX4, no answer") << int(MAV_AUTOPILOT_PX4) << true << QJsonObject{} << true << false;
    QTest::newRow("ArduPilot") << int(MAV_AUTOPILOT_ARDUPILOTMEGA) << false << QJsonObject{} << false << false;
}

// The check made while the vehicle flies: the cache or nothing, never a list request.
void ParameterCacheTest::cacheOnlyCheck()
{
    QFETCH(int, autopilot);
    QFETCH(bool, cached);
    QFETCH(QJsonObject, changes);
    QFETCH(bool, silent);
    QFETCH(bool, loaded);

    const QJsonObject params{{"list", px4Params()}, {"hash", true}, {"volatile", QJsonArray{"ASPD_SCALE_1"}}};
    if (cached) {
        ParameterPeer first;
        QVERIFY(first.start(params, MAV_AUTOPILOT_PX4));
        QVERIFY(first.loadAll());
    }
    QJsonArray list = px4Params();
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject entry = list.at(i).toObject();
        if (changes.contains(entry.value("name").toString())) {
            entry.insert("value", changes.value(entry.value("name").toString()));
            list.replace(i, entry);
        }
    }
    QJsonObject second = params;
    second.insert("list", list);
    // Set for the second vehicle alone. The first has to answer, or the "no answer" row would have
    // no cache file and would fail for another reason.
    second.insert("silent", silent);
    ParameterPeer peer;
    QVERIFY(peer.start(second, MAV_AUTOPILOT(autopilot)));
    ParameterManager *manager = peer.manager();
    QSignalSpy failed(manager, &ParameterManager::cacheCheckOnlyFailed);
    QSignalSpy ready(manager, &ParameterManager::parametersReadyChanged);

    manager->tryHashCheckCacheLoad();
    // At most 30 steps of 100 ms, ended early by whichever signal comes first.
    for (int step = 0; step < 30 && failed.isEmpty() && ready.isEmpty(); ++step) {
        peer.run(100);
    }
    if (loaded) {
        // The cache's CRC waits for the metadata, read on a worker.
        QVERIFY(ready.count() == 1 || ready.wait(20000));
    }
    // Runs on well past the outcome, so that a second signal, or a list request sent late as a
    // fallback, would show in the counts below.
    peer.run(6000);
    QCOMPARE(ready.count(), loaded ? 1 : 0);
    QCOMPARE(failed.count(), loaded ? 0 : 1);
    QCOMPARE(manager->parameterNames(-1).size(), loaded ? 21 : 0);
    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_LIST").size(), 0);
    // The PX4 rows must have asked for the hash at least once, while ArduPilot has to be turned
    // down without a request.
    QCOMPARE(peer.framesAtPeer("PARAM_REQUEST_READ", {{"param_id", "_HASH_CHECK"}}).isEmpty(),
             autopilot != MAV_AUTOPILOT_PX4);
}

OBK_REGISTER_TEST(ParameterCacheTest);
#include "ParameterCacheTest.moc"
