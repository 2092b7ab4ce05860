/*
 * Works on the rally controller of an offline plan that init builds anew for each test and each
 * data row, after putting three settings back to known values. The tests call the controller or
 * change a point or its facts, then look at the list, the selection, the dirty flag and the
 * signals counted by spies. Since adding a point already sets the dirty flag, tests that ask
 * whether a later step sets it clear it first.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/RallyPoint.h"
#include "MissionManager/RallyPointController.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The rally part of an offline plan: adding, removing and selecting points, their default
// altitudes, the plan file's "rallyPoints" object and the point facts.
class RallyPointControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPointAltitude_data();
    void firstPointAltitude();
    void addSelectsAndDirtiesOnce();
    void removeFirstOfThreeSelectsLast();
    void removeOnlyPointClearsSelection();
    void load_data();
    void load();
    void saveWritesLoadedPoints();
    void factEditMovesWithoutDirty();
    void pointEditsMarkPlan();

private:
    static AppSettings *settings() { return SettingsManager::instance()->appSettings(); }
    // Looks the index up anew on each call, so the same index can mean another point after a
    // removal.
    RallyPoint *point(int index) const { return _rally->points()->value<RallyPoint *>(index); }

    std::unique_ptr<PlanMasterController> _master;
    // Fetched from _master in init. cleanup destroys _master and leaves this pointer as it was, so
    // it may be used just between the two.
    RallyPointController *_rally = nullptr;
};

void RallyPointControllerTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void RallyPointControllerTest::init()
{
    // The settings belong to a singleton and outlast a test, so the vehicle class changed in
    // firstPointAltitude would carry over into later tests without this.
    settings()->offlineEditingFirmwareClass()->setRawValue(12);
    settings()->offlineEditingVehicleClass()->setRawValue(2);
    // 57 differs from the metadata default of 0 and from the altitudes used in the tests, so a
    // point at 57 shows where its altitude came from.
    settings()->defaultMissionItemAltitude()->setRawValue(57.0);
    _master = std::make_unique<PlanMasterController>();
    _master->setFlyView(false);
    _master->start();
    _rally = _master->rallyPointController();
}

void RallyPointControllerTest::cleanup()
{
    // Without this the old controller would still be alive while the next init changes the
    // settings, and until the new one had been built.
    _master.reset();
}

void RallyPointControllerTest::firstPointAltitude_data()
{
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<double>("altitude");
    QTest::newRow("multirotor: the metadata default") << 2 << 0.0;
    QTest::newRow("fixed wing: the default mission altitude") << 1 << 57.0;
}

void RallyPointControllerTest::firstPointAltitude()
{
    QFETCH(int, vehicleType);
    QFETCH(double, altitude);
    // init has already built the controller with class 2, so the fixed-wing row also needs the
    // controller to follow a later change of the setting.
    settings()->offlineEditingVehicleClass()->setRawValue(vehicleType);

    // The 999 must not come through: the expected altitude is 0 or 57, depending on the row.
    _rally->addPoint(QGeoCoordinate(47.1, 8.5, 999));
    QCOMPARE(point(0)->coordinate(), QGeoCoordinate(47.1, 8.5, altitude));

    // The next point takes the altitude of the last one, whatever the vehicle.
    point(0)->setCoordinate(QGeoCoordinate(47.1, 8.5, 33));
    // This coordinate has no altitude of its own, and 33 is neither of the defaults, so it has to
    // come from the first point.
    _rally->addPoint(QGeoCoordinate(47.2, 8.6));
    QCOMPARE(point(1)->coordinate(), QGeoCoordinate(47.2, 8.6, 33));
    // The last, not the first.
    point(1)->setCoordinate(QGeoCoordinate(47.2, 8.6, 48));
    _rally->addPoint(QGeoCoordinate(47.3, 8.7));
    QCOMPARE(point(2)->coordinate(), QGeoCoordinate(47.3, 8.7, 48));
}

void RallyPointControllerTest::addSelectsAndDirtiesOnce()
{
    QSignalSpy dirty(_rally, &PlanElementController::dirtyChanged);
    QSignalSpy current(_rally, &RallyPointController::currentRallyPointChanged);
    QSignalSpy contains(_rally, &PlanElementController::containsItemsChanged);

    _rally->addPoint(QGeoCoordinate(47.1, 8.5));
    _rally->addPoint(QGeoCoordinate(47.2, 8.6));

    // The second add finds the flag already set and sends no further signal, whereas the selection
    // below changes with both adds.
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(dirty.at(0).at(0).toBool(), true);
    QCOMPARE(current.count(), 2);
    QCOMPARE(_rally->currentRallyPoint(), point(1));
    // How often this signal is sent is left open; it must come at least once.
    QVERIFY(contains.count() >= 1);
    QVERIFY(_rally->containsItems());
    QCOMPARE(_rally->editorQml(), QStringLiteral("qrc:/FirmwarePlugin/RallyPointEditor.qml"));
}

void RallyPointControllerTest::removeFirstOfThreeSelectsLast()
{
    for (int i = 0; i < 3; ++i) {
        _rally->addPoint(QGeoCoordinate(47.0 + i * 0.01, 8.5));
    }
    // Taken before the removal, because point(0) is the second point afterwards. first is not used
    // again once it has been handed to removePoint.
    RallyPoint *first = point(0);
    RallyPoint *second = point(1);
    RallyPoint *third = point(2);
    // With the middle point selected, the later check on the third fails if the selection merely
    // stays where it was.
    _rally->setCurrentRallyPoint(second);
    // The three adds have set the flag; it is cleared so that the check below shows the removal
    // setting it.
    _rally->setDirty(false);

    _rally->removePoint(first);

    QCOMPARE(_rally->points()->count(), 2);
    QCOMPARE(point(0), second);
    // The last remaining point, not the one that took the removed point's place.
    QCOMPARE(_rally->currentRallyPoint(), third);
    // Departs from leaving the flag alone: the vehicle keeps the point until the plan goes out again.
    QVERIFY(_rally->dirty());

    // An object not in the list removes nothing and still selects the last point.
    _rally->setCurrentRallyPoint(second);
    // A plain QObject on the stack, not a RallyPoint: removePoint has to cope with the other type
    // and must not delete what it did not find in its list.
    QObject stranger;
    _rally->removePoint(&stranger);
    QCOMPARE(_rally->points()->count(), 2);
    QCOMPARE(_rally->currentRallyPoint(), third);
}

void RallyPointControllerTest::removeOnlyPointClearsSelection()
{
    _rally->addPoint(QGeoCoordinate(47.1, 8.5));
    // Created after the add, so the one signal counted below belongs to the removal.
    QSignalSpy current(_rally, &RallyPointController::currentRallyPointChanged);

    _rally->removePoint(point(0));

    QCOMPARE(_rally->points()->count(), 0);
    QCOMPARE(current.count(), 1);
    // The signal carries the new selection, here a null pointer, so listeners learn that nothing
    // is selected any more.
    QCOMPARE(current.at(0).at(0).value<QObject *>(), nullptr);
    QVERIFY(!_rally->containsItems());
}

void RallyPointControllerTest::load_data()
{
    // error is a piece of text that the message must contain, and is not looked at when ok is
    // true. count is the length of the list after the load.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");

    // An accepted load that ignores its data: the file holds one point, yet the count is 0.
    QTest::newRow("version 1 loads nothing") << QByteArray(R"({"version": 1, "points": [[47.1, 8.5, 50]]})") << true
                                             << QString() << 0;
    QTest::newRow("version 3") << QByteArray(R"({"version": 3, "points": []})") << false
                               << QStringLiteral("Rally Points supports version 2") << 0;
    QTest::newRow("no version") << QByteArray(R"({"points": []})") << false << QStringLiteral("version") << 0;
    // Two numbers are not enough for a rally point; the altitude is required.
    QTest::newRow("point without altitude") << QByteArray(R"({"version": 2, "points": [[47.1, 8.5]]})") << false
                                            << QStringLiteral("Rally: ") << 0;
    QTest::newRow("two points") << QByteArray(R"({"version": 2, "points": [[47.1, 8.5, 50], [47.2, 8.6, 60]]})")
                                << true << QString() << 2;
}

void RallyPointControllerTest::load()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(int, count);

    // Gives the load something to replace. In the rows with count 0 this point must be gone, and
    // in the row with two points it must not be a third.
    _rally->addPoint(QGeoCoordinate(40, 8));
    QString errorString;
    QCOMPARE(_rally->load(QJsonDocument::fromJson(json).object(), errorString), ok);
    QCOMPARE(_rally->points()->count(), count);
    if (ok) {
        QVERIFY(errorString.isEmpty());
    } else {
        QVERIFY2(errorString.contains(error), qPrintable(errorString));
        // A failed load leaves an empty, dirty list with nothing selected.
        QVERIFY(_rally->dirty());
        QCOMPARE(_rally->currentRallyPoint(), nullptr);
    }
    // This branch reads point(1), so a row with a count above 0 needs at least two points, the
    // second at 47.2, 8.6, 60. The add above made the list dirty, so a successful load has to
    // clear the flag itself.
    if (count > 0) {
        QVERIFY(!_rally->dirty());
        QCOMPARE(_rally->currentRallyPoint(), point(0));
        QCOMPARE(point(1)->coordinate(), QGeoCoordinate(47.2, 8.6, 60));
    } else if (ok) {
        // Version 1: nothing taken over, and the plan counts as changed.
        QVERIFY(_rally->dirty());
    }
}

void RallyPointControllerTest::saveWritesLoadedPoints()
{
    const QJsonObject stored = QJsonDocument::fromJson(R"({"version": 2, "points": [[47.1, 8.5, 50], [47.2, 8.6, 60]]})").object();
    QString errorString;
    QVERIFY(_rally->load(stored, errorString));
    QJsonObject saved;
    _rally->save(saved);
    // JSON objects compare by content whatever the order of their keys, so this fails on a
    // missing, changed or additional key.
    QCOMPARE(saved, stored);
}

void RallyPointControllerTest::factEditMovesWithoutDirty()
{
    // Stands alone without a controller, so the flag checked here is the point's own.
    RallyPoint rallyPoint(QGeoCoordinate(0, 0, 0));
    QVERIFY(!rallyPoint.dirty());
    QCOMPARE(rallyPoint.textFieldFacts().count(), 3);
    auto *latitude = rallyPoint.textFieldFacts().at(0).value<Fact *>();
    QCOMPARE(latitude->name(), QStringLiteral("Latitude"));
    QSignalSpy moved(&rallyPoint, &RallyPoint::coordinateChanged);

    // The edit of a single fact reaches the coordinate with one signal and leaves the other two
    // values at 0, but does not set the flag. setCoordinate further down does set it.
    latitude->setRawValue(47.5);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).value<QGeoCoordinate>(), QGeoCoordinate(47.5, 0, 0));
    QVERIFY(!rallyPoint.dirty());

    rallyPoint.setCoordinate(QGeoCoordinate(47.6, 8.1, 20));
    QVERIFY(rallyPoint.dirty());

    // A copy is clean and has the same place.
    const RallyPoint copy(rallyPoint);
    QVERIFY(!copy.dirty());
    QCOMPARE(copy.coordinate(), QGeoCoordinate(47.6, 8.1, 20));
}

// Departs from leaving the controller clean: a point moved or edited after a save or an upload
// would otherwise be lost on closing, and the vehicle keep its old place unasked.
void RallyPointControllerTest::pointEditsMarkPlan()
{
    QString errorString;
    QVERIFY(_rally->load(QJsonDocument::fromJson(R"({"version": 2, "points": [[47.1, 8.5, 50]]})").object(), errorString));
    // As after a save.
    _master->setDirtyForSave(false);
    QVERIFY(!_rally->dirty());

    // The change has to pass two levels: from the point to the controller, and from there to the
    // plan's own flag for saving.
    point(0)->setCoordinate(QGeoCoordinate(47.11, 8.5, 50));
    QVERIFY(_rally->dirty());
    QVERIFY(_master->dirtyForSave());

    // Cleared again so that the next check speaks for the fact edit alone.
    _rally->setDirty(false);
    // factEditMovesWithoutDirty shows that a fact edit does not set the point's own flag, so the
    // controller cannot rely on that flag to notice this change.
    point(0)->textFieldFacts().at(2).value<Fact *>()->setRawValue(70.0);
    QVERIFY(_rally->dirty());
}

OBK_REGISTER_TEST(RallyPointControllerTest);
#include "RallyPointControllerTest.moc"
