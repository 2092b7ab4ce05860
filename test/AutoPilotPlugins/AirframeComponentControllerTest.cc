/*
 * Exercises the PX4 airframe list and the controller that shows and applies it, with a scripted
 * peer in place of the autopilot. The list tests need no vehicle: they read the embedded list or
 * parse XML given in a row. The others call start() first, which loads the parameters with a
 * chosen SYS_AUTOSTART and makes that vehicle the active one. The controller is then built without
 * arguments, so start() has to come before it. What the controller sends is read back from the
 * frames and events recorded at the peer.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/PX4/Airframe.h"
#include "AutoPilotPlugins/PX4/AirframeComponentController.h"
#include "AutoPilotPlugins/PX4/AirframeType.h"
#include "AutoPilotPlugins/PX4/PX4AirframeLoader.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/MultiVehicleManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtTest/QTest>

#include <memory>

// PX4's airframe list and the airframe page's controller on a scripted quad: the groups offered,
// the current airframe from SYS_AUTOSTART, and applying a choice (writes, then the reboot).
class AirframeComponentControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void embeddedListInDisplayOrder();
    void overrideFiles_data();
    void overrideFiles();
    void currentAirframe_data();
    void currentAirframe();
    void applyWritesThenReboots();
    void refusedWithTwoVehicles();

private:
    bool start(int autostart);

    std::unique_ptr<ParameterPeer> _peer;
};

// Qt Test runs this after each test function and each data row, also when a check failed half-way.
// The active vehicle is cleared first because it comes from the peer's fixture: resetting the peer
// first could leave the manager pointing at a vehicle that is gone.
void AirframeComponentControllerTest::cleanup()
{
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

// Returns false when the peer does not start or its parameters do not load; the active vehicle is
// then left unset. Callers wrap it in QVERIFY so that a test stops there instead of building a
// controller on nothing.
bool AirframeComponentControllerTest::start(int autostart)
{
    _peer = std::make_unique<ParameterPeer>();
    // The parameter file supplies the whole set and "values" puts the wanted SYS_AUTOSTART over
    // it. loadAll() runs only once start() has succeeded.
    if (!_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true},
                       {"values", QJsonObject{{"SYS_AUTOSTART", autostart}}}},
                      MAV_AUTOPILOT_PX4) ||
        !_peer->loadAll()) {
        return false;
    }
    OBKTest::setActiveVehicleNow(_peer->fixture().vehicle());
    return true;
}

void AirframeComponentControllerTest::embeddedListInDisplayOrder()
{
    // Loading comes before groups() is read, since the order and the totals below are taken from
    // what it filled.
    PX4AirframeLoader::loadAirframeMetaData();
    const PX4AirframeLoader::GroupTable &groups = PX4AirframeLoader::groups();
    const QStringList order = PX4AirframeLoader::displayOrder(groups);
    // The order is not simply alphabetical: the three common types lead, and Airship, Autogyro,
    // Balloon then start the alphabet again.
    QCOMPARE(order.mid(0, 6),
             (QStringList{"Quadrotor x", "Standard Plane", "Standard VTOL", "Airship", "Autogyro", "Balloon"}));
    // 26 groups and 56 airframes are totals of the embedded list, so a change to that list has to
    // be followed here, in the repeated load below and in currentAirframe().
    QCOMPARE(order.size(), 26);
    int airframes = 0;
    for (const auto &group : groups) {
        airframes += group.airframes.size();
    }
    QCOMPARE(airframes, 56);
    // Every type shows a picture of its own (Balloon and Dodecarotor once showed none).
    for (const auto &group : groups) {
        // QFile does not open qrc: URLs. Dropping the first three characters turns "qrc:/a" into
        // ":/a", the resource path it does open.
        QVERIFY2(group.imageResource.startsWith(QLatin1String("qrc:/")) && QFile::exists(group.imageResource.mid(3)),
                 qPrintable(group.name + QLatin1String(": ") + group.imageResource));
    }
    // Three groups of that name become one box, in file order.
    const PX4AirframeLoader::AirframeGroup simulation = groups.value("Simulation");
    QStringList names;
    for (const auto &airframe : simulation.airframes) {
        names << airframe.name;
    }
    QCOMPARE(names, (QStringList{"HIL Quadcopter X", "SIH Quadcopter X", "SIH plane AERT", "SIH Tailsitter Duo",
                                 "SIH Standard VTOL QuadPlane"}));
    QCOMPARE(groups.value("Quadrotor x").airframes.first().autostartId, 4001);
    // Loaded once: a second call changes nothing.
    PX4AirframeLoader::loadAirframeMetaData();
    QCOMPARE(PX4AirframeLoader::groups().size(), 26);
    // Compares only the directories: an override file belongs beside the application's settings
    // file, whether or not it exists.
    QCOMPARE(QFileInfo(PX4AirframeLoader::overrideFile()).dir(), QFileInfo(QSettings().fileName()).dir());
}

// "airframes" is the number found in the table after the parse, whatever parse() returned;
// "badlyFormed" says whether a warning must appear. The two are separate from "completed" because
// a parse can stop without that warning, and can stop after it has already stored something.
void AirframeComponentControllerTest::overrideFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("airframes");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("badlyFormed");

    QFile full(QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/AirframeFactMetaData.full.xml"));
    QVERIFY(full.open(QIODevice::ReadOnly));
    QTest::newRow("full list") << full.readAll() << 61 << true << false;
    // An unusable version ends the parse before the group is stored, so airframe A is not counted.
    // No badly formed warning is expected for this row or the next.
    QTest::newRow("version 0") << QByteArray("<airframes><version>0</version>"
                                             "<airframe_group name=\"G\" image=\"QuadRotorX\"><airframe name=\"A\" id=\"1\"/>"
                                             "</airframe_group></airframes>")
                               << 0 << false << false;
    QTest::newRow("no version") << QByteArray("<airframes><airframe_group name=\"G\" image=\"\"/></airframes>") << 0 << false << false;
    // The first root is read in full before the second one ends the parse, so airframe 7 stays in
    // the table: one airframe found, yet the result is false.
    QTest::newRow("second root") << QByteArray("<airframes><version>1</version><airframe_group name=\"G\" image=\"\">"
                                               "<airframe name=\"A\" id=\"7\"/></airframe_group><airframes/></airframes>")
                                 << 1 << false << true;
    QTest::newRow("airframe without id") << QByteArray("<airframes><version>1</version><airframe_group name=\"G\" image=\"\">"
                                                       "<airframe name=\"A\"/></airframe_group></airframes>")
                                         << 0 << false << true;
}

void AirframeComponentControllerTest::overrideFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, airframes);
    QFETCH(bool, completed);
    QFETCH(bool, badlyFormed);
    // A local table receives the result, so the counts cover just this row's XML and not the
    // embedded list.
    PX4AirframeLoader::GroupTable groups;
    // Registered before the parse, which is when the warning comes. It is a check too: Qt Test
    // fails the test if an expected message never arrives.
    if (badlyFormed) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Badly formed XML"));
    }
    QCOMPARE(PX4AirframeLoader::parse(xml, QStringLiteral("override.xml"), groups), completed);
    int found = 0;
    for (const auto &group : groups) {
        found += group.airframes.size();
    }
    QCOMPARE(found, airframes);
}

void AirframeComponentControllerTest::currentAirframe_data()
{
    QTest::addColumn<int>("autostart");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("vehicleName");
    QTest::addColumn<bool>("customPanel");

    QTest::newRow("generic quad") << 4001 << "Quadrotor x" << "Generic Quadcopter" << false;
    QTest::newRow("simulation, third group") << 1102 << "Simulation" << "SIH Tailsitter Duo" << false;
    // No airframe: nothing named, so the page says the airframe is not set (naming the 0 read "You've connected a 0.").
    QTest::newRow("unset") << 0 << "" << "" << false;
    // An id found in no group is not an error: the type stays empty, the number itself serves as
    // the name, and the custom panel is shown.
    QTest::newRow("custom") << 123456 << "" << "123456" << true;
}

void AirframeComponentControllerTest::currentAirframe()
{
    QFETCH(int, autostart);
    QFETCH(QString, type);
    QFETCH(QString, vehicleName);
    QFETCH(bool, customPanel);
    QVERIFY(start(autostart));
    AirframeComponentController controller;
    QCOMPARE(controller.currentAirframeType(), type);
    QCOMPARE(controller.currentVehicleName(), vehicleName);
    QCOMPARE(controller.showCustomConfigPanel(), customPanel);
    QCOMPARE(controller.autostartId(), autostart);
    const QVariantList types = controller.airframeTypes();
    QCOMPARE(types.size(), 26);
    // The lists hand QObject pointers to QML inside variants, so each entry is cast back before
    // its properties can be read. The first type must agree with the head of the display order.
    auto *first = qobject_cast<AirframeType *>(types.first().value<QObject *>());
    QCOMPARE(first->name(), QStringLiteral("Quadrotor x"));
    auto *generic = qobject_cast<Airframe *>(first->airframes().first().value<QObject *>());
    QCOMPARE(generic->text(), QStringLiteral("Generic Quadcopter"));
    QCOMPARE(generic->autostartId(), 4001);
    if (type == QLatin1String("Simulation")) {
        // The index counts from zero through the merged Simulation box: HIL Quadcopter X is 0, SIH
        // Quadcopter X 1, SIH plane AERT 2, SIH Tailsitter Duo 3.
        QCOMPARE(controller.currentVehicleIndex(), 3);
    }
}

void AirframeComponentControllerTest::applyWritesThenReboots()
{
    QVERIFY(start(4001));
    AirframeComponentController controller;
    // The same airframe again: both values still go out.
    controller.changeAutostart();
    // Long enough for both writes to go out and be answered. The second answer starts the reboot
    // delay, so the reboot falls due between 800 and 900 ms from the start of this step.
    _peer->run(100);
    QCOMPARE(_peer->peer().events(QStringLiteral("paramSet"), {{"name", "SYS_AUTOSTART"}}).size(), 1);
    QCOMPARE(_peer->peer().events(QStringLiteral("paramSet"), {{"name", "SYS_AUTOCONFIG"}}).size(), 1);
    const QJsonObject reboot{{"command", MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN}};
    // The answers came back in that step; the reboot follows 800 ms after the second.
    _peer->run(600);
    QVERIFY(_peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), reboot).isEmpty());
    // The clock stood at 100 + 600 = 700 ms, before the earliest possible reboot; this brings it
    // to 900 ms, past the latest.
    _peer->run(200);
    const QList<QJsonObject> sent = _peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), reboot);
    QCOMPARE(sent.size(), 1);
    // In this command param1 = 1 asks the autopilot to reboot.
    QCOMPARE(sent.first().value("param1").toDouble(), 1.0);
}

void AirframeComponentControllerTest::refusedWithTwoVehicles()
{
    QVERIFY(start(4001));
    ParameterPeer second(*_peer, 2);
    QVERIFY(second.start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")}, {"hash", true}},
                         MAV_AUTOPILOT_PX4));
    // Both vehicles in the manager's list, as once both were heard from.
    QmlObjectListModel *vehicles = MultiVehicleManager::instance()->vehicles();
    // The manager is shared by the whole test program, so the list must start empty for the count
    // of two to be this test's own.
    QVERIFY(vehicles->count() == 0);
    vehicles->append(_peer->fixture().vehicle());
    vehicles->append(second.fixture().vehicle());
    AppMessageRecorder messages;
    AirframeComponentController controller;
    // Differs from the 4001 that was loaded, so the choice is a real change that is refused.
    controller.setAutostartId(4014);
    controller.changeAutostart();
    // Longer than the 900 ms in which a permitted change would have written and rebooted, so the
    // empty frame lists below mean refusal and not lateness.
    _peer->run(1000);
    // Taken out before the first check: a failing check returns at once and would leave the shared
    // list holding vehicles that are about to be destroyed.
    vehicles->removeOne(second.fixture().vehicle());
    vehicles->removeOne(_peer->fixture().vehicle());
    QCOMPARE(messages.texts(), QStringList{"You cannot change airframe configuration while connected to multiple vehicles."});
    QVERIFY(_peer->framesAtPeer(QStringLiteral("PARAM_SET")).isEmpty());
    QVERIFY(_peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), {{"command", MAV_CMD_PREFLIGHT_REBOOT_SHUTDOWN}}).isEmpty());
}

OBK_REGISTER_TEST(AirframeComponentControllerTest);
#include "AirframeComponentControllerTest.moc"
