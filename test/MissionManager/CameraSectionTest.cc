/*
 * Runs the camera section in both directions: settings turned into mission commands by
 * appendSectionItems(), and commands turned back into settings by scanForSection(). Both
 * directions describe commands as rows of a command number and seven parameters, so that the
 * expected items can be read as a table. The append test compares each item with its row, and the
 * scan test builds a mission from the rows and counts what stays in the list. Further tests cover
 * the photo counter and the change signals around the gimbal. Each test creates a plan of its own
 * and needs only the settings prepared in initTestCase().
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MissionManager/CameraSection.h"
#include "MissionManager/MissionItem.h"
#include "MissionManager/PlanMasterController.h"
#include "MissionManager/SimpleMissionItem.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Settings/SettingsManager.h"

#include "MAVLinkLib.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <limits>

namespace CameraSectionTestData {
// In these rows NaN marks a parameter that carries no value, which is different from 0. The scan
// relies on the distinction, as the row with a number in param3 shows.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A command and its seven parameters.
using Row = QList<double>;

// Index 0 of the row is the command and indexes 1 to 7 are its parameters, so a row needs all
// eight values. The frame and the sequence number are not compared here; appendedItems() checks
// them separately.
bool sameRow(const MissionItem &item, const Row &row)
{
    const double params[] = {item.param1(), item.param2(), item.param3(), item.param4(),
                             item.param5(), item.param6(), item.param7()};
    if (item.command() != int(row.at(0))) {
        return false;
    }
    for (int i = 0; i < 7; ++i) {
        const double expected = row.at(i + 1);
        // NaN is unequal even to itself, so a plain comparison would reject every row that holds
        // one. An expected NaN is met only by NaN, and an expected 0 is not met by NaN, because
        // NaN != 0 is true.
        if (std::isnan(expected) ? !std::isnan(params[i]) : params[i] != expected) {
            return false;
        }
    }
    return true;
}

// Prints the item in the column order of a row, so a failure message can be laid beside the table.
// It shows the actual item only, not the expected row.
QString describe(const MissionItem &item)
{
    return QStringLiteral("%1: %2 %3 %4 %5 %6 %7 %8")
        .arg(item.command())
        .arg(item.param1())
        .arg(item.param2())
        .arg(item.param3())
        .arg(item.param4())
        .arg(item.param5())
        .arg(item.param6())
        .arg(item.param7());
}
} // namespace CameraSectionTestData

using namespace CameraSectionTestData;

// The test data columns carry rows as QVariant values, which needs the type known to Qt's
// meta-type system. The macro must stand outside any namespace and ahead of the first use of the
// column.
Q_DECLARE_METATYPE(QList<QList<double>>)

// The camera section of a waypoint: the commands it adds behind the item, numbered and with their
// parameters, and the commands it takes back out of a loaded mission.
class CameraSectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void appendedItems_data();
    void appendedItems();
    void singlePhotosCountUp();
    void scan_data();
    void scan();
    void gimbalCountsOnlyWhenSpecified();
};

void CameraSectionTest::initTestCase()
{
    SettingsManager::instance()->init();
}

void CameraSectionTest::appendedItems_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("gimbalAndMode");
    QTest::addColumn<QList<Row>>("rows");

    // All settings are filled in for this row too, but nothing is specified, so no item may
    // appear.
    QTest::newRow("none") << int(CameraSection::CameraActionNone) << false << QList<Row>{};
    // The 25 is the distance set in appendedItems(). A distance turns the trigger on, while the
    // same command with 0 turns it off, as in the last row of this table.
    QTest::newRow("photos by distance") << int(CameraSection::TakePhotoIntervalDistance) << false
                                        << QList<Row>{{206, 25, 0, 1, 0, 0, 0, 0}};
    // Here the second parameter is the interval of 7 seconds and the third, the number of photos,
    // is 0 for no limit. The single photo below has it the other way round: no interval and a
    // count of 1.
    QTest::newRow("photos by time") << int(CameraSection::TakePhotosIntervalTime) << false
                                    << QList<Row>{{2000, 0, 7, 0, kNaN, kNaN, kNaN, kNaN}};
    QTest::newRow("single photo") << int(CameraSection::TakePhoto) << false
                                  << QList<Row>{{2000, 0, 0, 1, 0, kNaN, kNaN, kNaN}};
    QTest::newRow("video") << int(CameraSection::TakeVideo) << false
                           << QList<Row>{{2500, 0, 0.2, kNaN, kNaN, kNaN, kNaN, kNaN}};
    QTest::newRow("stop video") << int(CameraSection::StopTakingVideo) << false
                                << QList<Row>{{2501, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}};
    // The order is part of the expectation: camera mode, then gimbal, then the action. Stopping
    // photos takes two commands, since one ends triggering by distance and the other ends capture
    // by time; hence four items for three settings.
    QTest::newRow("stop photos, gimbal and mode")
        << int(CameraSection::StopTakingPhotos) << true
        << QList<Row>{{530, 0, 2, kNaN, kNaN, kNaN, kNaN, kNaN},
                      {205, -45, 0, 30, 0, 0, 0, 2},
                      {206, 0, 0, 0, 0, 0, 0, 0},
                      {2001, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}};
}

void CameraSectionTest::appendedItems()
{
    QFETCH(int, action);
    QFETCH(bool, gimbalAndMode);
    QFETCH(QList<Row>, rows);

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraSection section(&plan);
    // Every row gets the same values, whichever action it chooses. Values that belong to another
    // action must not leak into the items, and must not make the section count as specified.
    section.cameraPhotoIntervalDistance()->setRawValue(25.0);
    section.cameraPhotoIntervalTime()->setRawValue(7);
    section.gimbalPitch()->setRawValue(-45.0);
    section.gimbalYaw()->setRawValue(30.0);
    section.cameraMode()->setRawValue(CameraSection::CameraModeSurvey);
    section.setSpecifyGimbal(gimbalAndMode);
    section.setSpecifyCameraMode(gimbalAndMode);
    section.cameraAction()->setRawValue(action);
    // itemCount() is a forecast that has to agree with what appendSectionItems() really adds,
    // because sequence numbers are planned from it.
    QCOMPARE(section.settingsSpecified(), !rows.isEmpty());
    QCOMPARE(section.itemCount(), rows.count());

    QObject parent;
    QList<MissionItem *> items;
    int seqNum = 5;
    // The sequence number is passed by reference and moved on past the added items. Starting from
    // 5, the row with four items uses 5 to 8 and leaves 9 for the next caller.
    section.appendSectionItems(items, &parent, seqNum);
    QCOMPARE(seqNum, 5 + rows.count());
    QCOMPARE(items.count(), rows.count());
    for (int i = 0; i < items.count(); ++i) {
        const MissionItem &item = *items.at(i);
        QVERIFY2(sameRow(item, rows.at(i)), qPrintable(describe(item)));
        QCOMPARE(item.sequenceNumber(), 5 + i);
        // The commands hold no position, so they use the mission frame and not one of the global
        // frames.
        QCOMPARE(item.frame(), int(MAV_FRAME_MISSION));
        QVERIFY(item.autoContinue() && !item.isCurrentItem());
        // The items belong to the parent passed in and are deleted with it; the list holds plain
        // pointers.
        QCOMPARE(item.parent(), &parent);
    }
}

void CameraSectionTest::singlePhotosCountUp()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraSection section(&plan);
    section.cameraAction()->setRawValue(int(CameraSection::TakePhoto));
    QObject parent;
    QList<MissionItem *> items;
    int seqNum = 1;
    section.appendSectionItems(items, &parent, seqNum);
    // The second call on the same section continues the photo number in param4, from 0 to 1. It
    // does not start again, so two photos of one section can be told apart.
    section.appendSectionItems(items, &parent, seqNum);
    QCOMPARE(items.count(), 2);
    QCOMPARE(items.at(0)->param4(), 0.0);
    QCOMPARE(items.at(1)->param4(), 1.0);
}

void CameraSectionTest::scan_data()
{
    // The distance 1.0 and the interval 10 are what a section holds when the scan sets neither, so
    // they recur in the rows about other commands.
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<bool>("available");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("gimbal");
    QTest::addColumn<bool>("mode");
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("interval");

    const Row gimbal{205, -30, 0, 10, 0, 0, 0, 2};
    const Row waypoint{16, 0, 0, 0, kNaN, 47.2, 8.6, 50};
    const int none = CameraSection::CameraActionNone;

    // The rows follow a waypoint; "left" counts the items behind it that the scan did not take.
    QTest::newRow("photo, gimbal and mode in any order")
        << QList<Row>{{2000, 0, 0, 1, 3, kNaN, kNaN, kNaN}, gimbal, {530, 0, 1, kNaN, kNaN, kNaN, kNaN, kNaN}}
        << true << 0 << int(CameraSection::TakePhoto) << true << true << 1.0 << 10;
    QTest::newRow("photos by distance") << QList<Row>{{206, 25, 0, 1, 0, 0, 0, 0}, waypoint} << true << 1
                                        << int(CameraSection::TakePhotoIntervalDistance) << false << false << 25.0 << 10;
    // The shortest interval is one second.
    QTest::newRow("photos every second") << QList<Row>{{2000, 0, 1, 0, kNaN, kNaN, kNaN, kNaN}} << true << 0
                                         << int(CameraSection::TakePhotosIntervalTime) << false << false << 1.0 << 1;
    // A zero distance on its own reads as photos by distance with the value 0. Only when the stop
    // command follows, as in the next row, do the two together mean stopping photos, so the scan
    // has to look one item ahead before it decides.
    QTest::newRow("lone zero trigger distance") << QList<Row>{{206, 0, 0, 0, 0, 0, 0, 0}} << true << 0
                                                << int(CameraSection::TakePhotoIntervalDistance) << false << false
                                                << 0.0 << 10;
    QTest::newRow("stop photos") << QList<Row>{{206, 0, 0, 0, 0, 0, 0, 0}, {2001, 0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}, waypoint}
                                 << true << 1 << int(CameraSection::StopTakingPhotos) << false << false << 1.0 << 10;
    // The section can hold one gimbal setting. Taking the second command as well would overwrite
    // the first and lose an item, so it stays in the mission.
    QTest::newRow("second gimbal stops the scan") << QList<Row>{gimbal, gimbal} << true << 1 << none << true << false
                                                  << 1.0 << 10;
    // The section has no setting for this frequency and writes 0.2 itself. If it took the item,
    // saving the mission would change 0.5 to 0.2.
    QTest::newRow("video status frequency other than 0.2")
        << QList<Row>{{2500, 0, 0.5, kNaN, kNaN, kNaN, kNaN, kNaN}} << true << 1 << none << false << false << 1.0 << 10;
    // Appended items have NaN in param3. An item with another pattern is left alone, since it
    // could not be written back as it was.
    QTest::newRow("camera mode with a number in param3")
        << QList<Row>{{530, 0, 1, 0, kNaN, kNaN, kNaN, kNaN}} << true << 1 << none << false << false << 1.0 << 10;
    QTest::newRow("section not available") << QList<Row>{gimbal} << false << 1 << none << false << false << 1.0 << 10;
}

void CameraSectionTest::scan()
{
    QFETCH(QList<Row>, rows);
    QFETCH(bool, available);
    QFETCH(int, left);
    QFETCH(int, action);
    QFETCH(bool, gimbal);
    QFETCH(bool, mode);
    QFETCH(double, distance);
    QFETCH(int, interval);

    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    QmlObjectListModel list;
    // The owner is item 0 and does not count as part of the section. Its own camera section is the
    // one scanned, starting at index 1 behind it.
    auto *owner = new SimpleMissionItem(
        &plan, false, MissionItem(0, MAV_CMD_NAV_WAYPOINT, MAV_FRAME_GLOBAL_RELATIVE_ALT, 0, 0, 0, kNaN, 47.1, 8.5, 50, true, false));
    list.append(owner);
    int seq = 1;
    for (const Row &row : rows) {
        list.append(new SimpleMissionItem(&plan, false,
                                          MissionItem(seq++, int(row.at(0)), MAV_FRAME_MISSION, row.at(1), row.at(2),
                                                      row.at(3), row.at(4), row.at(5), row.at(6), row.at(7), true, false)));
    }
    CameraSection *section = owner->cameraSection();
    // Availability is set before the spy is created, so the signals counted below can only come
    // from the scan.
    section->setAvailable(available);
    QSignalSpy specified(section, &CameraSection::settingsSpecifiedChanged);

    // The expected return value follows from the row: the scan reports success when it took at
    // least one of action, gimbal or mode.
    const bool found = action != CameraSection::CameraActionNone || gimbal || mode;
    QCOMPARE(section->scanForSection(&list, 1), found);
    // Accepted items are removed from the list, so the count without the owner is the number left
    // over. For the distance row two items go in and the waypoint remains.
    QCOMPARE(list.count() - 1, left);
    QCOMPARE(section->cameraAction()->rawValue().toInt(), action);
    QCOMPARE(section->specifyGimbal(), gimbal);
    QCOMPARE(section->specifyCameraMode(), mode);
    QCOMPARE(section->cameraPhotoIntervalDistance()->rawValue().toDouble(), distance);
    QCOMPARE(section->cameraPhotoIntervalTime()->rawValue().toInt(), interval);
    QCOMPARE(section->settingsSpecified(), found);
    // A scan announces its result even when it found nothing new.
    QCOMPARE(specified.isEmpty(), !available);
    if (available) {
        QCOMPARE(specified.last().at(0).toBool(), found);
    }
    if (gimbal) {
        QCOMPARE(section->gimbalPitch()->rawValue().toDouble(), -30.0);
        QCOMPARE(section->gimbalYaw()->rawValue().toDouble(), 10.0);
        QVERIFY(section->dirty());
    }
    if (mode) {
        QCOMPARE(section->cameraMode()->rawValue().toInt(), 1);
    }
}

void CameraSectionTest::gimbalCountsOnlyWhenSpecified()
{
    PlanMasterController plan(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    CameraSection section(&plan);
    QSignalSpy yawSpy(&section, &CameraSection::specifiedGimbalYawChanged);
    QSignalSpy pitchSpy(&section, &CameraSection::specifiedGimbalPitchChanged);
    QSignalSpy countSpy(&section, &CameraSection::itemCountChanged);

    // While the gimbal is not specified its yaw reads as NaN, not as the stored angle, so callers
    // must test for NaN before they calculate with it.
    QVERIFY(std::isnan(section.specifiedGimbalYaw()));
    // The angle is stored but has no effect on the mission yet, so it neither marks the section
    // dirty nor sends a signal.
    section.gimbalYaw()->setRawValue(45.0);
    QVERIFY(!section.dirty());
    QCOMPARE(yawSpy.count(), 0);

    // Any interval is the operator's edit, even with no camera action chosen.
    section.cameraPhotoIntervalTime()->setRawValue(3);
    QVERIFY(section.dirty());
    section.setDirty(false);

    // Switching the gimbal on brings the stored 45 degrees into force. Yaw and pitch are both
    // announced, and the item count goes from 0 to 1 for the single gimbal command.
    section.setSpecifyGimbal(true);
    QVERIFY(section.dirty());
    QCOMPARE(yawSpy.count(), 1);
    QCOMPARE(yawSpy.last().at(0).toDouble(), 45.0);
    QCOMPARE(pitchSpy.count(), 1);
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(countSpy.last().at(0).toInt(), 1);
    QVERIFY(section.settingsSpecified());

    // The flag is cleared so that the next check proves the angle change alone sets it again, now
    // that the gimbal is specified.
    section.setDirty(false);
    section.gimbalYaw()->setRawValue(-20.0);
    QVERIFY(section.dirty());
    QCOMPARE(yawSpy.last().at(0).toDouble(), -20.0);
}

OBK_REGISTER_TEST(CameraSectionTest);
#include "CameraSectionTest.moc"
