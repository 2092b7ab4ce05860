/*
 * Feeds the JSON text of single command entries to MissionCommandUIInfo and checks the error text
 * or the values read back. The fullObject flag decides which rules apply: a full entry must name
 * itself, while an override carries just an id and the changes. load() serves the tests that
 * expect success; loadFailure() calls loadJsonInfo() itself because it needs the exact error text.
 * Overrides are then applied to a loaded full entry in place, one on top of the other. paramInfo()
 * answers in two parts throughout, a description pointer and a shown flag, and the two can
 * disagree.
 */
#include "common/OBKTestMain.h"

#include "MissionManager/MissionCmdParamInfo.h"
#include "MissionManager/MissionCommandUIInfo.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Malformed text gives an empty object here and no error, so a typo in a test's JSON surfaces
// later as missing required keys.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Returns null on failure and puts the reason in the log, so callers have to verify the pointer
// before using it. The entry has no QObject parent; the unique_ptr owns it.
std::unique_ptr<MissionCommandUIInfo> load(const char *json, bool fullObject)
{
    auto info = std::make_unique<MissionCommandUIInfo>();
    QString error;
    if (!info->loadJsonInfo(object(json), fullObject, error)) {
        qWarning() << "load failed:" << error;
        return nullptr;
    }
    return info;
}

} // namespace

// One command entry of a MavCmdInfo file: what the reader refuses and with which text, the
// defaults of a full entry, parameter descriptions, and the merge of an override.
class MissionCommandUIInfoTest : public QObject
{
    Q_OBJECT

private slots:
    void loadFailure_data();
    void loadFailure();
    void fullEntryDefaults();
    void parameterDescription();
    void paramRemoveKeepsEmptyParts();
    void removedParameterStillDescribed();
    void overrideMerge();
    void copyOwnsItsParameters();
};

void MissionCommandUIInfoTest::loadFailure_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fullObject");
    QTest::addColumn<QString>("error");

    // Until the raw name is stored, and always for an override, the prefix is empty: the text
    // begins with a blank.
    QTest::newRow("unknown key") << QByteArray(R"({"id": 16, "rawName": "R", "speed": 1})") << true
                                 << QStringLiteral(" Unknown key: speed");
    QTest::newRow("full entry without raw name") << QByteArray(R"({"id": 16, "comment": "x"})") << true
                                                 << QStringLiteral(" The following required keys are missing: rawName");
    // An override needs an id and nothing else; a full entry, as in the row above, needs the raw
    // name too.
    QTest::newRow("override without id") << QByteArray(R"({"paramRemove": "1"})") << false
                                         << QStringLiteral(" The following required keys are missing: id");
    QTest::newRow("override with raw name") << QByteArray(R"({"id": 16, "rawName": "MAV_CMD_NAV_WAYPOINT"})") << false
                                            << QStringLiteral(" Only the full object should specify rawName or friendlyName");
    QTest::newRow("override with friendly name") << QByteArray(R"({"id": 16, "friendlyName": "Waypoint"})") << false
                                                 << QStringLiteral(" Only the full object should specify rawName or friendlyName");
    // The text gives the key, the type found and the type expected. Qt holds JSON numbers as
    // doubles, and "16" in quotes is not converted.
    QTest::newRow("id as text") << QByteArray(R"({"id": "16", "rawName": "R"})") << true
                                << QStringLiteral(" Incorrect value type - key:type:expected id:String:Double");
    // From here on the raw name is already stored when the fault is found, so it opens the text.
    QTest::newRow("friendly edit without friendly name")
        << QByteArray(R"({"id": 16, "rawName": "MAV_CMD_NAV_WAYPOINT", "friendlyEdit": true})") << true
        << QStringLiteral("MAV_CMD_NAV_WAYPOINT Missing friendlyName for friendly edit");
    QTest::newRow("unknown param key")
        << QByteArray(R"({"id": 16, "rawName": "R", "friendlyName": "F", "param2": {"label": "L", "step": 1}})") << true
        << QStringLiteral("R Unknown param key: step");
    QTest::newRow("param without label")
        << QByteArray(R"({"id": 16, "rawName": "R", "friendlyName": "F", "param3": {"units": "m"}})") << true
        << QStringLiteral("R param object missing label key: param3");
    // Parameters are being read at this point, but an override has no raw name, so the prefix
    // stays empty.
    QTest::newRow("param label as number") << QByteArray(R"({"id": 16, "param1": {"label": 5}})") << false
                                           << QStringLiteral(" Incorrect value type - key:type:expected label:Double:String");
    // This text names the parameter number instead of the entry. The same null is accepted in
    // parameterDescription(), where nanUnchanged is set.
    QTest::newRow("null default without nanUnchanged")
        << QByteArray(R"({"id": 16, "rawName": "R", "friendlyName": "F", "param3": {"label": "L", "default": null}})")
        << true << QStringLiteral("Param 3 default value was null/NaN but NaN is not allowed");
    // Two strings and two values, so the count is right and the fault is the "x" alone. The text
    // names that part, not the whole list.
    QTest::newRow("bad enum value")
        << QByteArray(R"({"id": 16, "rawName": "R", "friendlyName": "F",
                          "param1": {"label": "L", "enumStrings": "A,B", "enumValues": "1,x"}})")
        << true << QStringLiteral("R Bad enumValue: x");
    // The trailing comma adds no third string: "A,B," counts as 2 against 1 value. paramRemove is
    // split differently and keeps its empty parts.
    QTest::newRow("enum count mismatch")
        << QByteArray(R"({"id": 16, "rawName": "R", "friendlyName": "F",
                          "param1": {"label": "Mode", "enumStrings": "A,B,", "enumValues": "1"}})")
        << true << QStringLiteral("R Enum strings/values count mismatch - label: 'Mode' strings: 'A,B,'[2] values: '1'[1]");
}

void MissionCommandUIInfoTest::loadFailure()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fullObject);
    QFETCH(QString, error);

    MissionCommandUIInfo info;
    QString errorString;
    QVERIFY(!info.loadJsonInfo(QJsonDocument::fromJson(json).object(), fullObject, errorString));
    QCOMPARE(errorString, error);
}

void MissionCommandUIInfoTest::fullEntryDefaults()
{
    // `comment` is a known key whose value is not used, so even an array is accepted and causes no
    // error.
    const auto info = load(R"({"id": 93, "rawName": "MAV_CMD_NAV_DELAY", "comment": ["ignored"]})", true);
    QVERIFY(info);
    QCOMPARE(info->command(), 93);
    QCOMPARE(info->category(), QStringLiteral("Advanced"));
    // Without a friendly name the raw name takes its place, so the entry never shows up nameless.
    // It does not become friendly-editable by that.
    QCOMPARE(info->friendlyName(), QStringLiteral("MAV_CMD_NAV_DELAY"));
    QCOMPARE(info->description(), QString());
    QVERIFY(!info->friendlyEdit());
    QVERIFY(!info->specifiesCoordinate() && !info->isStandaloneCoordinate() && !info->specifiesAltitudeOnly());
    QVERIFY(!info->isLandCommand() && !info->isTakeoffCommand() && !info->isLoiterCommand());

    // A parameter object makes the entry friendly-editable.
    const auto withParam = load(R"({"id": 93, "rawName": "R", "friendlyName": "F", "param1": {"label": "L"}})", true);
    QVERIFY(withParam);
    QVERIFY(withParam->friendlyEdit());
}

void MissionCommandUIInfoTest::parameterDescription()
{
    // Parameter 3 is left out on purpose: the last check of this test asks for it.
    const auto info = load(R"({"id": 178, "rawName": "R", "friendlyName": "F",
        "param1": {"label": "Type", "enumStrings": "Air,Ground,", "enumValues": "0,1", "default": 1},
        "param2": {"label": "Speed", "units": "m/s", "decimalPlaces": 2, "min": -2, "max": 40,
                   "userMin": 0, "userMax": 30, "advanced": true},
        "param4": {"label": "Yaw", "nanUnchanged": true, "default": null},
        "param5": {"label": "Yaw2", "nanUnchanged": true}})", true);
    QVERIFY(info);
    bool shown = false;

    const MissionCmdParamInfo *type = info->paramInfo(1, shown);
    QVERIFY(type && shown);
    QCOMPARE(type->param(), 1);
    // The trailing comma is dropped here as well, which leaves two strings for the two values.
    QCOMPARE(type->enumStrings(), QStringList({QStringLiteral("Air"), QStringLiteral("Ground")}));
    // Enum values are doubles even when written as whole numbers, like the parameter values they
    // are compared with.
    QCOMPARE(type->enumValues(), QVariantList({0.0, 1.0}));
    QCOMPARE(type->defaultValue(), 1.0);
    // -1 means that the entry gives no number of decimals; 0 would be a real setting.
    QCOMPARE(type->decimalPlaces(), -1);
    // lowest() is the most negative double. min() would be the smallest positive one and would
    // shut out zero and all negative values.
    QCOMPARE(type->min(), std::numeric_limits<double>::lowest());
    QCOMPARE(type->max(), std::numeric_limits<double>::max());
    // Missing user limits are NaN, which equals nothing, not even itself. They have to be tested
    // with isnan(), since a plain comparison would never match.
    QVERIFY(std::isnan(type->userMin()) && std::isnan(type->userMax()));
    QVERIFY(!type->advanced() && !type->nanUnchanged());
    // The entry is the QObject parent of its descriptions and deletes them with itself, so a
    // description must not be used after its entry is gone.
    QCOMPARE(type->parent(), info.get());

    const MissionCmdParamInfo *speed = info->paramInfo(2, shown);
    QVERIFY(speed && shown);
    QCOMPARE(speed->units(), QStringLiteral("m/s"));
    QCOMPARE(speed->decimalPlaces(), 2);
    // No default was given and NaN is not allowed for this parameter, so it falls back to 0.
    QCOMPARE(speed->defaultValue(), 0.0);
    QCOMPARE(speed->min(), -2.0);
    QCOMPARE(speed->max(), 40.0);
    // The user range 0 to 30 lies inside the hard range -2 to 40. The two pairs are read
    // separately, and neither narrows the other.
    QCOMPARE(speed->userMin(), 0.0);
    QCOMPARE(speed->userMax(), 30.0);
    QVERIFY(speed->advanced());

    // NaN, written as null or left out, is a default only where it means "unchanged".
    for (int param : {4, 5}) {
        const MissionCmdParamInfo *yaw = info->paramInfo(param, shown);
        QVERIFY(yaw && shown && yaw->nanUnchanged());
        QVERIFY(std::isnan(yaw->defaultValue()));
    }

    // `shown` is still true from the loop above, so the next check proves that paramInfo() writes
    // false when there is no description.
    QVERIFY(!info->paramInfo(3, shown));
    QVERIFY(!shown);
}

void MissionCommandUIInfoTest::paramRemoveKeepsEmptyParts()
{
    // The empty part reads as parameter 0, which no description has: 1 and 2 are hidden.
    const auto info = load(R"({"id": 16, "rawName": "R", "friendlyName": "F", "paramRemove": "1,,2",
        "param1": {"label": "A"}, "param2": {"label": "B"}, "param3": {"label": "C"}})", true);
    QVERIFY(info);
    bool shown = true;
    // The order around && matters: the left side calls paramInfo(), which writes `shown`, and only
    // then is the flag read on the right.
    QVERIFY(info->paramInfo(1, shown) && !shown);
    QVERIFY(info->paramInfo(2, shown) && !shown);
    QVERIFY(info->paramInfo(3, shown) && shown);
    // Parameter 0 is in the removed set but was never described, so the result is null and not a
    // hidden description.
    QVERIFY(!info->paramInfo(0, shown) && !shown);
}

void MissionCommandUIInfoTest::removedParameterStillDescribed()
{
    const auto info = load(R"({"id": 95, "rawName": "R", "friendlyName": "F", "paramRemove": "5",
        "param5": {"label": "Latitude", "decimalPlaces": 7}})", true);
    QVERIFY(info);
    bool shown = true;
    // A hidden parameter still returns its description, so a non-null pointer does not mean it is
    // to be displayed. Callers must look at the flag.
    const MissionCmdParamInfo *latitude = info->paramInfo(5, shown);
    QVERIFY(latitude);
    QVERIFY(!shown);
    QCOMPARE(latitude->label(), QStringLiteral("Latitude"));
}

void MissionCommandUIInfoTest::overrideMerge()
{
    auto merged = load(R"({"id": 16, "rawName": "MAV_CMD_NAV_WAYPOINT", "friendlyName": "Waypoint",
        "category": "Basic", "specifiesCoordinate": true, "paramRemove": "4",
        "param1": {"label": "Hold"}, "param2": {"label": "Acceptance"}, "param3": {"label": "Pass"},
        "param4": {"label": "Yaw"}})", true);
    QVERIFY(merged);

    // Hiding only: the rest of the base entry stays.
    const auto hide = load(R"({"id": 16, "paramRemove": "2,3,2"})", false);
    QVERIFY(hide);
    // Changes `merged` in place and leaves the override to its own unique_ptr.
    merged->applyOverride(hide.get());
    bool shown = false;
    QVERIFY(merged->paramInfo(1, shown) && shown);
    QVERIFY(merged->paramInfo(2, shown) && !shown);
    QVERIFY(merged->paramInfo(3, shown) && !shown);
    QCOMPARE(merged->friendlyName(), QStringLiteral("Waypoint"));
    QCOMPARE(merged->rawName(), QStringLiteral("MAV_CMD_NAV_WAYPOINT"));
    QCOMPARE(merged->category(), QStringLiteral("Basic"));
    // The override does not mention the coordinate, and a missing key must not be taken for false.
    QVERIFY(merged->specifiesCoordinate());

    // Removing and describing a parameter leaves it shown with the override's description.
    const auto replace = load(R"({"id": 16, "category": "Loiter", "specifiesCoordinate": false,
        "paramRemove": "3", "param3": {"label": "Orbit"}, "param4": {"label": "Heading"}})", false);
    QVERIFY(replace);
    // Applied on top of the first override, not on the bare base entry, so what the first one hid
    // is still in force.
    merged->applyOverride(replace.get());
    const MissionCmdParamInfo *orbit = merged->paramInfo(3, shown);
    QVERIFY(orbit && shown);
    QCOMPARE(orbit->label(), QStringLiteral("Orbit"));
    // Parameter 4 was hidden by the base entry itself. A new description is enough to bring it
    // back, without any key that says so.
    const MissionCmdParamInfo *heading = merged->paramInfo(4, shown);
    QVERIFY(heading && shown);
    QCOMPARE(heading->label(), QStringLiteral("Heading"));
    // Hidden by the first override and not mentioned by the second, so it stays hidden: later
    // overrides add to the earlier ones.
    QVERIFY(merged->paramInfo(2, shown) && !shown);
    QCOMPARE(merged->category(), QStringLiteral("Loiter"));
    QVERIFY(!merged->specifiesCoordinate());
    QCOMPARE(merged->command(), 16);
}

void MissionCommandUIInfoTest::copyOwnsItsParameters()
{
    QObject owner;
    // Given a parent so that the test can show the copy does not take it over: copy.parent() must
    // be null, or `owner` would try to delete an object on the stack.
    auto *source = new MissionCommandUIInfo(&owner);
    QString error;
    QVERIFY(source->loadJsonInfo(object(R"({"id": 22, "rawName": "R", "friendlyName": "Takeoff",
        "isTakeoffCommand": true, "paramRemove": "2", "param1": {"label": "Pitch", "default": 15},
        "param2": {"label": "Flags"}})"),
                                 true, error));
    const MissionCommandUIInfo copy(*source);
    // Deleted before the copy is looked at. Had the copy shared the parameter objects, the reads
    // below would touch freed memory. Deleting a child also detaches it from `owner`, so it is not
    // deleted twice.
    delete source;

    QCOMPARE(copy.parent(), nullptr);
    QCOMPARE(copy.command(), 22);
    QVERIFY(copy.isTakeoffCommand());
    bool shown = false;
    const MissionCmdParamInfo *pitch = copy.paramInfo(1, shown);
    QVERIFY(pitch && shown);
    // The description has to be a new object whose parent is the copy, as for a loaded entry, so
    // that its lifetime follows the copy.
    QCOMPARE(pitch->parent(), &copy);
    QCOMPARE(pitch->defaultValue(), 15.0);
    QCOMPARE(pitch->label(), QStringLiteral("Pitch"));
    // The set of removed parameters is copied too: "Flags" is still described and still hidden.
    QVERIFY(copy.paramInfo(2, shown));
    QVERIFY(!shown);
}

OBK_REGISTER_TEST(MissionCommandUIInfoTest);
#include "MissionCommandUIInfoTest.moc"
