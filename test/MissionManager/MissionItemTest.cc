/*
 * Exercises MissionItem directly, without a plan or vehicle: construction, coordinates, JSON,
 * derived speed and gimbal values, copying and facts. Signal spies count notifications next to the
 * value checks, so a setter that notifies too often or not at all fails as well. The JSON tests
 * build their objects by hand or with simpleItemJson, and loadErrors takes its bad objects and
 * expected messages from loadErrors_data. Each test makes its own items, so none depends on
 * another having run.
 */
#include "common/OBKTestMain.h"

#include "MissionManager/MissionItem.h"

#include "MAVLinkLib.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtPositioning/QGeoCoordinate>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

namespace {
// Stands for a value that is not set. It never compares equal, even to itself, so the tests check
// for it with std::isnan().
constexpr double kItemNaN = std::numeric_limits<double>::quiet_NaN();

// Frame 3 is the relative-altitude global frame and command 16 a waypoint. The params go in
// unchecked, so a test can pass too few or one of the wrong type.
QJsonObject simpleItemJson(const QJsonArray &params)
{
    return QJsonObject{{"type", "SimpleItem"}, {"frame", 3},          {"command", 16},
                       {"autoContinue", true}, {"doJumpId", 4},       {"params", params}};
}
} // namespace

// The raw item: its defaults, the values it derives, and the plan file's "SimpleItem" object
// with the two older layouts and the errors of bad objects.
class MissionItemTest : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void coordinateNeedsLatitudeAndLongitude();
    void saveLoadRoundTrip();
    void loadLegacyLayouts();
    void loadErrors_data();
    void loadErrors();
    void specifiedValues();
    void nanParamAlwaysWritten();
    void copyKeepsValues();
    void factsMadeOnFirstRequest();
};

void MissionItemTest::defaults()
{
    MissionItem item;
    QCOMPARE(item.command(), int(MAV_CMD_NAV_WAYPOINT));
    QCOMPARE(item.frame(), int(MAV_FRAME_GLOBAL_RELATIVE_ALT));
    QVERIFY(item.autoContinue());
    QCOMPARE(item.sequenceNumber(), 0);
    // -1 means no jump id. Loading an object without the key gives the same value.
    QCOMPARE(item.doJumpId(), -1);
    QVERIFY(!item.isCurrentItem());
    for (const double value : {item.param1(), item.param2(), item.param3(), item.param4(), item.param5(),
                               item.param6(), item.param7()}) {
        QCOMPARE(value, 0.0);
    }
    // The label depends on how the item was made: the default constructor gives "Latitude:", the
    // one with values "Lat/X:".
    QCOMPARE(item.param5Fact()->name(), QStringLiteral("Latitude:"));

    // Sequence number 2 does not become the jump id, which stays -1. The last two arguments are
    // auto-continue and current item, set here to the reverse of the defaults.
    MissionItem full(2, MAV_CMD_NAV_LOITER_TIME, MAV_FRAME_GLOBAL, 1, 2, 3, 4, 5, 6, 7, false, true);
    QCOMPARE(full.param5Fact()->name(), QStringLiteral("Lat/X:"));
    QCOMPARE(full.doJumpId(), -1);
    QVERIFY(!full.autoContinue());
    QVERIFY(full.isCurrentItem());
}

void MissionItemTest::coordinateNeedsLatitudeAndLongitude()
{
    MissionItem item;
    // Params 5, 6 and 7 are latitude, longitude and altitude. One NaN among the first two makes
    // the whole coordinate invalid, even with the other values in place.
    item.setParam5(kItemNaN);
    item.setParam6(8.5);
    item.setParam7(30);
    QVERIFY(!item.coordinate().isValid());
    item.setParam5(47.1);
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.1, 8.5, 30));
}

void MissionItemTest::saveLoadRoundTrip()
{
    MissionItem item(5, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL, 1, 2, 3, kItemNaN, 47.1, 8.5, 30, true, false);
    QJsonObject json;
    item.save(json);
    QCOMPARE(json["type"].toString(), QStringLiteral("SimpleItem"));
    // The item was never given a jump id. save() writes the sequence number, 5, under this key.
    QCOMPARE(json["doJumpId"].toInt(), 5);
    QCOMPARE(json["frame"].toInt(), int(MAV_FRAME_GLOBAL));
    // JSON has no NaN, so an unset param is stored as null and load() turns it back into NaN.
    QVERIFY(json["params"].toArray()[3].isNull());

    MissionItem loaded;
    // Made current before the spies are attached, so the one signal counted below comes from
    // load() clearing the flag.
    loaded.setIsCurrentItem(true);
    QSignalSpy sequence(&loaded, &MissionItem::sequenceNumberChanged);
    QSignalSpy current(&loaded, &MissionItem::isCurrentItemChanged);
    QString error;
    // The 9 passed in becomes the sequence number, while the 5 in the file stays the jump id. The
    // two are kept apart.
    QVERIFY2(loaded.load(json, 9, error), qPrintable(error));
    QCOMPARE(loaded.sequenceNumber(), 9);
    QCOMPARE(sequence.count(), 1);
    QCOMPARE(current.count(), 1);
    QVERIFY(!loaded.isCurrentItem());
    QCOMPARE(loaded.doJumpId(), 5);
    QCOMPARE(loaded.frame(), int(MAV_FRAME_GLOBAL));
    QVERIFY(std::isnan(loaded.param4()));
    QCOMPARE(loaded.coordinate(), QGeoCoordinate(47.1, 8.5, 30));

    // The same item is loaded again while it still holds jump id 5, which shows that a missing key
    // resets the id rather than keeping the old one.
    json.remove("doJumpId");
    QVERIFY(loaded.load(json, 9, error));
    QCOMPARE(loaded.doJumpId(), -1);
}

void MissionItemTest::loadLegacyLayouts()
{
    // Here params 1 to 4 have keys of their own and the coordinate array supplies params 5 to 7.
    const QJsonObject legacy{{"type", "missionItem"}, {"frame", 3}, {"command", 16}, {"autoContinue", false},
                             {"param1", 1},          {"param2", 2}, {"param3", 3},   {"param4", 4},
                             {"coordinate", QJsonArray{47.1, 8.5, 30}}};
    MissionItem item;
    QString error;
    QVERIFY2(item.load(legacy, 3, error), qPrintable(error));
    QCOMPARE(item.param1(), 1.0);
    QCOMPARE(item.param4(), 4.0);
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.1, 8.5, 30));
    QVERIFY(!item.autoContinue());

    // A string among params 5 to 7 is not refused: it reads as 0.
    QVERIFY(item.load(simpleItemJson({0, 0, 0, 0, 47.1, "x", 30}), 0, error));
    QCOMPARE(item.param6(), 0.0);
}

void MissionItemTest::loadErrors_data()
{
    // The messages are compared as whole strings, so rewording one in load() means changing its
    // row here.
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QString>("error");

    // Valid except for the type: an object with a "params" array must be a "SimpleItem", not the
    // older "missionItem".
    QJsonObject typed = simpleItemJson({0, 0, 0, 0, 0, 0, 0});
    typed["type"] = "missionItem";
    QTest::newRow("params with old type") << typed << "Type found: missionItem must be: SimpleItem";
    QTest::newRow("six params") << simpleItemJson({0, 0, 0, 0, 0, 0}) << "params key must contains 7 values";
    // The message counts params from one, so the string at index 2 is param 3. Type 3 is
    // QJsonValue::String.
    QTest::newRow("string param 3") << simpleItemJson({0, 0, "x", 0, 0, 0, 0})
                                    << "Param 3 incorrect type 3, must be double or null";
    QJsonObject shortCoordinate{{"type", "missionItem"}, {"frame", 3}, {"command", 16}, {"autoContinue", true},
                                {"param1", 0},           {"param2", 0}, {"param3", 0},   {"param4", 0},
                                {"coordinate", QJsonArray{47.1, 8.5}}};
    QTest::newRow("two-value coordinate") << shortCoordinate << "Coordinate array must contain 3 values";
    QJsonObject noAutoContinue = simpleItemJson({0, 0, 0, 0, 0, 0, 0});
    noAutoContinue.remove("autoContinue");
    QTest::newRow("missing key") << noAutoContinue << "The following required keys are missing: autoContinue";
    // The copy still has the two-value coordinate, yet the expected message names the missing key,
    // so the keys are checked before the coordinate.
    QJsonObject noParam2 = shortCoordinate;
    noParam2.remove("param2");
    QTest::newRow("legacy without param2") << noParam2 << "The following required keys are missing: param2";
}

void MissionItemTest::loadErrors()
{
    QFETCH(QJsonObject, json);
    QFETCH(QString, error);
    MissionItem item;
    QString errorString;
    QVERIFY(!item.load(json, 0, errorString));
    QCOMPARE(errorString, error);
}

void MissionItemTest::specifiedValues()
{
    MissionItem speed;
    speed.setCommand(MAV_CMD_DO_CHANGE_SPEED);
    // Param 2 is still 0 at this point, and that reads as no speed given rather than a speed of
    // zero.
    QVERIFY(std::isnan(speed.specifiedFlightSpeed()));
    QSignalSpy speedSpy(&speed, &MissionItem::specifiedFlightSpeedChanged);
    speed.setParam2(12);
    QCOMPARE(speed.specifiedFlightSpeed(), 12.0);
    QCOMPARE(speedSpy.count(), 1);
    QCOMPARE(speedSpy.at(0).at(0).toDouble(), 12.0);

    MissionItem mount;
    mount.setCommand(MAV_CMD_DO_MOUNT_CONTROL);
    // Param 1 is the pitch and param 3 the yaw. They count only while param 7 holds the MAVLink
    // targeting mode, so both read as NaN until it is set.
    mount.setParam1(-45);
    mount.setParam3(90);
    QVERIFY(std::isnan(mount.specifiedGimbalYaw()));
    QVERIFY(std::isnan(mount.specifiedGimbalPitch()));
    QSignalSpy yawSpy(&mount, &MissionItem::specifiedGimbalYawChanged);
    QSignalSpy pitchSpy(&mount, &MissionItem::specifiedGimbalPitchChanged);
    mount.setParam7(MAV_MOUNT_MODE_MAVLINK_TARGETING);
    QCOMPARE(mount.specifiedGimbalYaw(), 90.0);
    QCOMPARE(mount.specifiedGimbalPitch(), -45.0);
    mount.setParam3(80);
    mount.setParam1(-30);
    // Each spy was attached before the mode was set, yet holds one signal. The pitch signal
    // carries -30, so it came from the param and not from the change of mode.
    QCOMPARE(yawSpy.count(), 1);
    QCOMPARE(pitchSpy.count(), 1);
    QCOMPARE(pitchSpy.at(0).at(0).toDouble(), -30.0);
}

void MissionItemTest::nanParamAlwaysWritten()
{
    MissionItem item;
    item.setParam3(kItemNaN);
    // The first NaN went in before this spy existed, so the signal counted below comes from
    // writing NaN over NaN. Param 4 is the contrast: writing 0 over its default 0 gives no signal.
    QSignalSpy changed(item.param3Fact(), &Fact::rawValueChanged);
    QSignalSpy unchanged(item.param4Fact(), &Fact::rawValueChanged);
    item.setParam3(kItemNaN);
    item.setParam4(0);
    QVERIFY(std::isnan(item.param3()));
    QCOMPARE(unchanged.count(), 0);
    // NaN never equals NaN, so the setter hands it on and the fact takes it as a change.
    QCOMPARE(changed.count(), 1);
}

void MissionItemTest::copyKeepsValues()
{
    MissionItem source(7, MAV_CMD_NAV_LAND, MAV_FRAME_GLOBAL, 1, kItemNaN, 3, 4, 47, 8, 10, false, true);
    QJsonObject json;
    source.save(json);
    // save() wrote the sequence number, 7, here. Loading 12 instead makes the jump id differ from
    // the sequence number, so a copy that mixed them up would fail.
    json["doJumpId"] = 12;
    QString error;
    QVERIFY(source.load(json, 7, error));

    MissionItem copy(source);
    QCOMPARE(copy.doJumpId(), 12);
    QCOMPARE(copy.sequenceNumber(), 7);
    QJsonObject copied;
    copy.save(copied);
    // Saving the copy writes its sequence number again, not jump id 12, so the expected object
    // goes back to 7.
    json["doJumpId"] = 7;
    QCOMPARE(copied, json);
}

// Items keep plain values until an editor asks for a fact; from then on the facts hold them, and
// edits either way are seen both ways.
void MissionItemTest::factsMadeOnFirstRequest()
{
    MissionItem item(3, MAV_CMD_DO_CHANGE_SPEED, MAV_FRAME_MISSION, 1, 5, -1, 0, kItemNaN, 8, 10, true, false);
    QSignalSpy speed(&item, &MissionItem::specifiedFlightSpeedChanged);
    // No fact has been asked for yet, and the signal must still come. The three setters after it
    // add none, so the count stays at 1.
    item.setParam2(7);
    item.setCommand(MAV_CMD_DO_CHANGE_SPEED);
    item.setFrame(MAV_FRAME_GLOBAL);
    item.setAutoContinue(false);
    QCOMPARE(speed.count(), 1);

    // Facts made now must start from the current values, not the constructor's: param 2 is 7
    // rather than 5, and the frame is global rather than mission.
    QCOMPARE(item.commandFact()->rawValue().toInt(), int(MAV_CMD_DO_CHANGE_SPEED));
    QCOMPARE(item.frameFact()->rawValue().toInt(), int(MAV_FRAME_GLOBAL));
    QVERIFY(!item.autoContinueFact()->rawValue().toBool());
    QCOMPARE(item.param2Fact()->rawValue().toDouble(), 7.0);
    QVERIFY(std::isnan(item.param5Fact()->rawValue().toDouble()));
    QCOMPARE(item.param6Fact()->rawValue().toDouble(), 8.0);
    QCOMPARE(item.param7Fact()->name(), QStringLiteral("Alt/Z:"));

    // From the fact to the item: the edit changes the derived speed and brings the second signal.
    item.param2Fact()->setRawValue(9.5);
    QCOMPARE(item.specifiedFlightSpeed(), 9.5);
    QCOMPARE(speed.count(), 2);
    item.param5Fact()->setRawValue(47.5);
    QCOMPARE(item.coordinate(), QGeoCoordinate(47.5, 8, 10));
    // From the item to the fact: the setter must reach the existing fact and notify once, or an
    // editor showing it would keep the old latitude.
    QSignalSpy latitude(item.param5Fact(), &Fact::rawValueChanged);
    item.setParam5(47.25);
    QCOMPARE(latitude.count(), 1);
    QCOMPARE(item.param5Fact()->rawValue().toDouble(), 47.25);

    // A copy takes the values wherever they are held.
    MissionItem copy(item);
    // 9.5 was written through the fact and 47.25 through the setter, so both ways of editing have
    // to reach the copy.
    QCOMPARE(copy.param2(), 9.5);
    QCOMPARE(copy.param5(), 47.25);
    QVERIFY(!copy.autoContinue());
    QCOMPARE(copy.frame(), int(MAV_FRAME_GLOBAL));
}

OBK_REGISTER_TEST(MissionItemTest);
#include "MissionItemTest.moc"
