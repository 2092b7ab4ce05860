/*
 * Drives the actuator model of a scripted PX4 vehicle and compares what reaches the vehicle with
 * what is expected. Each case calls start(), which builds the peer, lets the vehicle fetch its
 * actuator metadata, then loads the parameters and fills _peer and _plugin. The case then writes
 * parameters, moves sliders, clicks the geometry image or triggers actions, and lets time pass
 * with _peer->run(). Rebuilds that follow a parameter write come through the event loop, so they
 * are polled with the QTRY macros. The image provider is one shared instance that outlives the
 * peer, so motor highlights have to be switched off again.
 */
#include "MotorIdentificationChecks.h"
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/AppMessageRecorder.h"
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/Actuators/ActuatorAction.h"
#include "Vehicle/Actuators/ActuatorActionGroup.h"
#include "Vehicle/Actuators/ActuatorOutput.h"
#include "Vehicle/Actuators/ActuatorOutputChannel.h"
#include "Vehicle/Actuators/ActuatorOutputChannelConfig.h"
#include "Vehicle/Actuators/ActuatorOutputChannelConfigInstance.h"
#include "Vehicle/Actuators/ActuatorOutputSubgroup.h"
#include "Vehicle/Actuators/ActuatorTest.h"
#include "Vehicle/Actuators/ActuatorTestActuator.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Vehicle/Actuators/MixerChannel.h"
#include "Vehicle/Actuators/MixerChannelConfig.h"
#include "Vehicle/Actuators/MixerChannelConfigInstance.h"
#include "Vehicle/Actuators/MixerConfigGroup.h"
#include "Vehicle/Actuators/Mixers.h"
#include "Vehicle/Actuators/VehicleGeometryImageProvider.h"
#include "Vehicle/ComponentInformation/ComponentInformationManager.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <bit>
#include <cmath>
#include <memory>

namespace {
// Default metadata for start(), and the document that actionsSendConfigureCommand() extends with
// actions.
const QString kMetadataFile = QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/actuators.sitl-2023.json");

// Where the 200 x 200 image draws the scripted quad's motor at (x, y).
QPointF motorCentre(double x, double y)
{
    // With 200 pixels the shared layout leaves 175, a disc of 54.25 and 241.5 pixels per metre, so
    // the rotor at (0.25, 0.25) is centred at (167.875, 32.125), the upper right of the image.
    return MotorIdentificationChecks::motorCentre(200.0, x, y);
}
} // namespace

// The actuator model of a scripted PX4 quad with the vehicle's own metadata (PX4's simulator
// file): the page it brings, the output functions it offers, actuator testing and the motor
// identification, all against the scripted vehicle.
class PX4ActuatorsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test function and after each data row, also when it failed, so
    // no vehicle is carried over into the next case.
    void cleanup() { _peer.reset(); }
    void pageFollowsShowCondition_data();
    void pageFollowsShowCondition();
    void outputFunctionsFollowGeometry();
    void unsetRequiredFunction();
    void rebuildFollowsConfiguredFunctions();
    void reverseRangeIsBitOfParameter();
    void sliderSendsOneCommandPerAck();
    void unrefreshedSliderIsReleased();
    void slidersTakeTurns();
    void refusedTestShowsOnce_data();
    void refusedTestShowsOnce();
    void motorsIdentifiedByClicks();
    void refusedSpinEndsIdentification_data();
    void refusedSpinEndsIdentification();
    void imageShowsSpinColours();
    void motorsAssignedFirst();
    void notesFollowTheirCondition();
    void actionsSendConfigureCommand();
    void mixerAxesAndRules();

private:
    bool start(const QJsonArray &extraParams = {}, const QJsonObject &acks = {}, const QString &metadata = {});
    VehicleComponent *page(const QString &name) const;
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }
    Actuators *actuators() const { return _peer->fixture().vehicle()->actuators(); }
    QList<QJsonObject> testCommands() { return MotorIdentificationChecks::testCommands(*_peer); }
    ActuatorOutputs::ChannelConfigInstance *cell(int channel, int column) const;
    // The geometry table's cell of that column label, or null.
    Mixer::ChannelConfigInstance *mixerCell(int group, int channel, const QString &column) const;

    // Owns the scripted vehicle and the fixture around it; the model pointers the tests hold come
    // from here and must not be used once it is reset.
    std::unique_ptr<ParameterPeer> _peer;
    // Taken from the peer's vehicle by start(), so page() can be used only after start() and until
    // cleanup().
    AutoPilotPlugin *_plugin = nullptr;
};

void PX4ActuatorsTest::initTestCase()
{
    // Runs once before the first case, so the debug lines of this category are on for the entire
    // class.
    QLoggingCategory::setFilterRules(QStringLiteral("Vehicle.Actuators.PX4AutoPilotPlugin.debug=true"));
}

// Brings up a new scripted vehicle and returns true only when metadata, model and parameters are
// all in place. extraParams are added to the parameter file's values, acks maps a command number
// written as text to the peer's answer, such as "310" to "silent", and an empty metadata path
// selects kMetadataFile. Callers wrap it in QVERIFY, since the other helpers dereference what it
// sets up.
bool PX4ActuatorsTest::start(const QJsonArray &extraParams, const QJsonObject &acks, const QString &metadata)
{
    _peer = std::make_unique<ParameterPeer>();
    QJsonObject peerConfig{{"px4Actuators", QJsonObject{{"metadata", metadata.isEmpty() ? kMetadataFile : metadata},
                                                        {"xml", QStringLiteral(OBK_MAVLINK_DEFINITIONS_DIR "/common.xml")}}}};
    if (!acks.isEmpty()) {
        peerConfig.insert("acks", acks);
    }
    if (!_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/px4/PX4.OfflineEditing.params")},
                       {"hash", true},
                       {"list", extraParams}},
                      MAV_AUTOPILOT_PX4, peerConfig)) {
        return false;
    }
    Vehicle *vehicle = _peer->fixture().vehicle();
    _plugin = vehicle->autopilotPlugin();
    // The vehicle announces its actuator metadata through component information and serves the
    // files over MAVLink FTP; the vehicle takes it before the parameters arrive, as in its connect
    // sequence.
    QSignalSpy created(vehicle, &Vehicle::actuatorsChanged);
    // The callback counts its calls here, so the check for exactly 1 below also catches a
    // completion that is reported twice.
    int done = 0;
    vehicle->compInfoManager()->requestAllComponentInformation([](void *data) { ++*static_cast<int *>(data); }, &done);
    // Gives up after 600 steps of 100 ms, which is 60 s of the test clock, and ends early once the
    // callback has run.
    for (int step = 0; step < 600 && done == 0; ++step) {
        _peer->run(100);
    }
    // The order matters: loadAll() stands last, so the parameters are loaded only after the
    // metadata has arrived and the actuator model was created exactly once.
    return done == 1 && created.count() == 1 && vehicle->actuators() && _plugin != nullptr && _peer->loadAll();
}

// Finds a setup page by its displayed name, or returns null. Tests verify page("Actuators") right
// after start() to make sure that the vehicle really uses the actuator page before they work on
// the model behind it.
VehicleComponent *PX4ActuatorsTest::page(const QString &name) const
{
    for (const QVariant &element : _plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

// Walks the first output's first subgroup to a table cell. Both indices count from 0, so cell(2,
// 1) is the second column of channel 3. Nothing is checked on the way down, so the row and column
// must exist.
ActuatorOutputs::ChannelConfigInstance *PX4ActuatorsTest::cell(int channel, int column) const
{
    auto *output = actuators()->actuatorOutputs()->value<ActuatorOutputs::ActuatorOutput *>(0);
    auto *subgroup = output->subgroups()->value<ActuatorOutputs::ActuatorOutputSubgroup *>(0);
    auto *row = subgroup->channels()->value<ActuatorOutputs::ActuatorOutputChannel *>(channel);
    return row->configInstances()->value<ActuatorOutputs::ChannelConfigInstance *>(column);
}

// Returns null while a group, row or column does not exist, so a test can poll it with QTRY_VERIFY
// until a rebuild has produced the cell. Looking the cell up by label again after a rebuild also
// avoids keeping a pointer to a replaced one.
Mixer::ChannelConfigInstance *PX4ActuatorsTest::mixerCell(int group, int channel, const QString &column) const
{
    QmlObjectListModel *groups = actuators()->mixer()->groups();
    if (group >= groups->count()) {
        return nullptr;
    }
    auto *rows = groups->value<Mixer::MixerConfigGroup *>(group)->channels();
    if (channel >= rows->count()) {
        return nullptr;
    }
    QmlObjectListModel *cells = rows->value<Mixer::MixerChannel *>(channel)->configInstances();
    for (int i = 0; i < cells->count(); ++i) {
        auto *instance = cells->value<Mixer::ChannelConfigInstance *>(i);
        if (instance->channelConfig()->label() == column) {
            return instance;
        }
    }
    return nullptr;
}

void PX4ActuatorsTest::pageFollowsShowCondition_data()
{
    // QtTest runs pageFollowsShowCondition() once for each row below, and the column names have to
    // match its QFETCH calls.
    QTest::addColumn<QJsonArray>("extraParams");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QStringList>("logLines");

    // The parameter file lacks SYS_CTRL_ALLOC: the metadata's "show-ui-if" reads false.
    QTest::newRow("no control allocation")
        << QJsonArray{}
        << QStringList{"Airframe", "Flight Behavior", "Flight Modes", "Joystick", "Motors", "PID Tuning", "Power", "Radio",
                       "Safety", "Sensors"}
        << QStringList{"Actuators page will NOT show because:", "  - Condition 'show-ui-if' evaluated to false",
                       "    (see 'Evaluating [show-ui-if]' log above for details)", "  → Using legacy Motor page instead"};
    // With the parameter set to 1 "Actuators" takes the place of "Motors"; the other nine pages
    // stay the same.
    QTest::newRow("control allocation")
        << QJsonArray{QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}
        << QStringList{"Actuators", "Airframe", "Flight Behavior", "Flight Modes", "Joystick", "PID Tuning", "Power", "Radio",
                       "Safety", "Sensors"}
        << QStringList{"Actuators page WILL show (all conditions passed)"};
}

void PX4ActuatorsTest::pageFollowsShowCondition()
{
    QFETCH(QJsonArray, extraParams);
    QFETCH(QStringList, pages);
    QFETCH(QStringList, logLines);
    // Created before start(), because the lines about the page decision are logged while the
    // vehicle connects and its pages are built.
    LogLineRecorder log(QStringLiteral("Vehicle.Actuators"));
    QVERIFY(start(extraParams));
    QStringList names;
    for (const QVariant &element : _plugin->vehicleComponents()) {
        names << qobject_cast<VehicleComponent *>(element.value<QObject *>())->name();
    }
    // Compares the order as well as the names, so a page that moves in the list fails the case
    // too.
    QCOMPARE(names, pages);
    for (const QString &line : logLines) {
        QVERIFY2(log.contains(line), qPrintable(line));
    }
    // Holds in both rows: the model is initialised from the metadata even when its page is not
    // shown.
    QVERIFY(actuators()->initialized());
}

void PX4ActuatorsTest::outputFunctionsFollowGeometry()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    Fact *function1 = param("PWM_MAIN_FUNC1");
    // The two lists run in parallel: the position of a value in the first gives its text in the
    // second.
    const QVariantList values = function1->enumValues();
    const QStringList texts = function1->enumStrings();
    for (int motor = 101; motor <= 104; ++motor) {
        // Has to come before the lookup, since indexOf() gives -1 for a missing value and at()
        // does not accept that.
        QVERIFY2(values.contains(motor), qPrintable(QString::number(motor)));
        QCOMPARE(texts.at(values.indexOf(motor)), QStringLiteral("Motor %1").arg(motor - 100));
    }
    // Motors the geometry does not use and servos (no control surfaces on a quad) are not offered.
    for (int unused : {105, 106, 107, 108, 201, 204, 208}) {
        QVERIFY2(!values.contains(unused), qPrintable(QString::number(unused)));
    }
    // Outside every actuator type's range (motors 101 to 108 here) the firmware's entries stay.
    QCOMPARE(texts.at(values.indexOf(0)), QStringLiteral("Disabled"));
    for (int other = 109; other <= 112; ++other) {
        QVERIFY2(values.contains(other), qPrintable(QString::number(other)));
        QCOMPARE(texts.at(values.indexOf(other)), QStringLiteral("Motor %1").arg(other - 100));
    }
    // The parameter file already puts the four motors on outputs, so no required function is
    // missing.
    QVERIFY(!actuators()->hasUnsetRequiredFunctions());
    QVERIFY(actuators()->isMultirotor());
}

// Takes motor 4 off its output and puts it back. The Actuators page must count as incomplete in
// between and must announce the change through its signal, because that is how a view learns about
// it.
void PX4ActuatorsTest::unsetRequiredFunction()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    VehicleComponent *actuatorsPage = page("Actuators");
    QVERIFY(actuatorsPage);
    QVERIFY(actuatorsPage->setupComplete());
    QSignalSpy changed(actuatorsPage, &VehicleComponent::setupCompleteChanged);
    // Changes are taken in once per turn of the event loop.
    param("PWM_MAIN_FUNC4")->setRawValue(0);
    // Keeps motor 3 assigned, so that motor 4 is the one missing function once both writes are
    // taken in.
    param("PWM_MAIN_FUNC3")->setRawValue(103);
    QTRY_VERIFY(actuators()->hasUnsetRequiredFunctions());
    QVERIFY(!actuatorsPage->setupComplete());
    // Only a lower bound, as the number of signals depends on how the writes are grouped.
    QVERIFY(changed.count() >= 1);
    param("PWM_MAIN_FUNC4")->setRawValue(104);
    QTRY_VERIFY(!actuators()->hasUnsetRequiredFunctions());
}

// Shows that the sliders are rebuilt from the functions set on the outputs, while everything that
// depends on the geometry alone is left untouched. The highlight and the spy are set up before the
// writes, so an unwanted rebuild of the geometry would show in either of them.
void PX4ActuatorsTest::rebuildFollowsConfiguredFunctions()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    ActuatorTesting::ActuatorTest *test = actuators()->actuatorTest();
    QCOMPARE(test->actuators()->count(), 4);
    actuators()->highlightActuators(true);
    QSignalSpy enums(param("PWM_MAIN_FUNC1"), &Fact::enumsChanged);

    // One slider per function, in function order: a motor, a servo, and a function outside every
    // type's range that takes the "DEFAULT" values.
    param("PWM_MAIN_FUNC1")->setRawValue(400);
    param("PWM_MAIN_FUNC2")->setRawValue(101);
    // Function 101 is on two channels now, yet it gets one slider: 400, 101, 101, 201 become 101,
    // 201, 400.
    param("PWM_MAIN_FUNC3")->setRawValue(101);
    param("PWM_MAIN_FUNC4")->setRawValue(201);
    QTRY_COMPARE(test->actuators()->count(), 3);
    // Looks the slider up on each call, since a rebuild replaces the objects in the list.
    const auto slider = [test](int i) { return test->actuators()->value<ActuatorTesting::Actuator *>(i); };
    QCOMPARE(slider(0)->function(), 101);
    QVERIFY(slider(0)->isMotor());
    QCOMPARE(slider(1)->function(), 201);
    QVERIFY(!slider(1)->isMotor());
    QCOMPARE(slider(1)->min(), -1.0f);
    QCOMPARE(slider(1)->defaultValue(), 0.0f);
    QCOMPARE(slider(2)->function(), 400);
    QCOMPARE(slider(2)->label(), QStringLiteral("Landing Gear"));
    QVERIFY(!slider(2)->isMotor());
    QCOMPARE(slider(2)->defaultValue(), -1.0f);
    // One motor function among the three is enough to keep the slider for all motors.
    QVERIFY(test->allMotorsActuator());

    // The geometry did not change: the function lists stay as they were, the motors stay lit.
    QCOMPARE(enums.count(), 0);
    // All four rotors are still drawn although only motor 1 is left on an output, because the
    // image follows the geometry and not the output functions.
    const QList<ActuatorGeometry> drawn = GeometryImage::VehicleGeometryImageProvider::instance()->actuators();
    QCOMPARE(drawn.size(), 4);
    for (const ActuatorGeometry &motor : drawn) {
        QVERIFY(motor.highlighted);
    }
    // Resets the shared image provider, which would otherwise carry the lit motors into the next
    // case.
    actuators()->highlightActuators(false);
}

// The switches of a column are single bits of one parameter shared by all channels. The test goes
// both ways: a switch has to set its bit in the parameter, and a write to the parameter has to
// show in the switches.
void PX4ActuatorsTest::reverseRangeIsBitOfParameter()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    ActuatorOutputs::ChannelConfigInstance *reverse = cell(0, 1);
    // Makes sure that column 1 is the expected one before its value is used.
    QCOMPARE(reverse->channelConfig()->label(), QStringLiteral("Rev Range\n(for Servos)"));
    QVERIFY(reverse->fact());
    QVERIFY(reverse->fact()->typeIsBool());
    reverse->fact()->setRawValue(true);
    QCOMPARE(param("PWM_MAIN_REV")->rawValue().toInt(), 1);
    // Channel 3's switch is bit 2.
    param("PWM_MAIN_REV")->setRawValue(4);
    // 4 is binary 100, so bit 0 for channel 1 is clear again and bit 2 for channel 3 is set.
    QVERIFY(!reverse->fact()->rawValue().toBool());
    QVERIFY(cell(2, 1)->fact()->rawValue().toBool());
}

// The peer is told to stay silent on command 310, so the first command remains unanswered until
// the test sends the ack itself. That makes visible that further slider values are held back
// meanwhile instead of piling up at the vehicle.
void PX4ActuatorsTest::sliderSendsOneCommandPerAck()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", "silent"}}));
    QVERIFY(page("Actuators"));
    ActuatorTesting::ActuatorTest *test = actuators()->actuatorTest();
    QCOMPARE(test->actuators()->count(), 4);
    QVERIFY(test->allMotorsActuator());
    QCOMPARE(test->allMotorsActuator()->label(), QStringLiteral("All Motors"));

    // The sliders are not active yet, so this value must be dropped and not sent later either.
    test->setChannelTo(0, 0.5f);
    _peer->run(100);
    QVERIFY(testCommands().isEmpty()); // sliders off
    test->setActive(true);
    test->setChannelTo(0, 0.5f);
    test->setChannelTo(0, 0.6f);
    // 50 ms is enough for a command to arrive but stays below the 100 ms after which an untouched
    // slider is released, so no release command gets into the count.
    _peer->run(50);
    QList<QJsonObject> sent = testCommands();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("target_component").toInt(), 1);
    // The first value won: 0.5 was sent at once, and 0.6 found the command still unanswered.
    QCOMPARE(sent.first().value("param1").toDouble(), 0.5);
    // Here the spin is limited to one second, against half a second during motor identification.
    QCOMPARE(sent.first().value("param2").toDouble(), 1.0);
    // The output function plus 1000, so slider 0 with function 101 gives 1101.
    QCOMPARE(sent.first().value("param5").toDouble(), 1101.0);

    // The next value goes out once the vehicle answered.
    _peer->peer().command({{"do", "ack"}, {"command", 310}, {"result", 0}});
    test->setChannelTo(0, 0.6f);
    _peer->run(50);
    sent = testCommands();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(float(sent.last().value("param1").toDouble()), 0.6f);
}

// A slider runs only as long as it is refreshed. The vehicle accepts each command here, so a
// missing answer can't be what stops the slider; only the pause without setChannelTo() can.
void PX4ActuatorsTest::unrefreshedSliderIsReleased()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", "accept"}}));
    QVERIFY(page("Actuators"));
    ActuatorTesting::ActuatorTest *test = actuators()->actuatorTest();
    LogLineRecorder log(QStringLiteral("Vehicle.Actuators"));
    test->setActive(true);
    // Refreshed every 50 ms: kept running.
    for (int i = 0; i < 4; ++i) {
        // Four rounds make 200 ms, twice the watchdog's time, so without the refreshes the timeout
        // would already have been logged.
        test->setChannelTo(1, 0.3f);
        _peer->run(50);
    }
    QVERIFY(!log.contains("Stopping actuator due to timeout:"));
    _peer->run(300);
    // The log counts sliders from 0, so slider 1 is motor 2, whose function 102 appears as 1102 in
    // the command.
    QVERIFY(log.contains("Stopping actuator due to timeout: 1"));
    const QJsonObject last = testCommands().last();
    QVERIFY(std::isnan(last.value("param1").toDouble()) || last.value("param1").isNull());
    QCOMPARE(last.value("param2").toDouble(), 0.0);
    QCOMPARE(last.value("param5").toDouble(), 1102.0);
}

// With several sliders held at once, each answer from the vehicle lets one more command out, and
// the sliders must share these turns fairly instead of the first one taking them all.
void PX4ActuatorsTest::slidersTakeTurns()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", "silent"}}));
    QVERIFY(page("Actuators"));
    ActuatorTesting::ActuatorTest *test = actuators()->actuatorTest();
    // Answers the outstanding command with success and gives the next one 30 ms to arrive.
    const auto ack = [this] {
        _peer->peer().command({{"do", "ack"}, {"command", 310}, {"result", 0}});
        _peer->run(30);
    };
    test->setActive(true);
    // Two sliders held, refreshed well within the watchdog's 100 ms.
    const auto hold = [test] {
        test->setChannelTo(0, 0.2f);
        test->setChannelTo(1, 0.3f);
    };
    hold();
    _peer->run(30);
    // The first hold() sends one command and each of the three acks frees the next, which makes
    // four in total.
    for (int i = 0; i < 3; ++i) {
        ack();
        hold();
    }
    QList<double> functions;
    for (const QJsonObject &command : testCommands()) {
        functions << command.value("param5").toDouble();
    }
    // One command at a time, the actuators in turn.
    QCOMPARE(functions, (QList<double>{1101, 1102, 1101, 1102}));

    // An index past the last actuator is ignored; switching off releases both.
    test->stopControl(4);
    // The fourth command is still unanswered at this point, so neither release can leave yet; each
    // of the two acks below lets one out.
    test->setActive(false);
    ack();
    ack();
    const QList<QJsonObject> sent = testCommands();
    QCOMPARE(sent.size(), 6);
    QList<double> released;
    // Skips the four commands already checked, leaving the two releases.
    for (const QJsonObject &command : sent.mid(4)) {
        QVERIFY(std::isnan(command.value("param1").toDouble()) || command.value("param1").isNull());
        QCOMPARE(command.value("param2").toDouble(), 0.0);
        released << command.value("param5").toDouble();
    }
    QCOMPARE(released, (QList<double>{1101, 1102}));
}

void PX4ActuatorsTest::refusedTestShowsOnce_data()
{
    // A QJsonValue column lets a row give either a short word or an object with a numeric result.
    QTest::addColumn<QJsonValue>("answer");
    QTest::addColumn<QString>("shown");

    QTest::newRow("denied") << QJsonValue("deny") << "Actuator test command denied";
    // Result 1 is MAVLink's code for a temporary rejection.
    QTest::newRow("temporarily rejected") << QJsonValue(QJsonObject{{"result", 1}})
                                          << "Actuator test command temporarily rejected";
    QTest::newRow("unsupported") << QJsonValue("unsupported") << "Actuator test command not supported";
    QTest::newRow("failed") << QJsonValue("failed") << "Actuator test command failed";
}

// Moving two sliders makes the vehicle refuse two commands, but the operator must not be shown the
// same message again for each of them. The recorder and the spy exist before the first command so
// that they count from the start.
void PX4ActuatorsTest::refusedTestShowsOnce()
{
    QFETCH(QJsonValue, answer);
    QFETCH(QString, shown);
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", answer}}));
    QVERIFY(page("Actuators"));
    ActuatorTesting::ActuatorTest *test = actuators()->actuatorTest();
    AppMessageRecorder messages;
    QSignalSpy failure(test, &ActuatorTesting::ActuatorTest::hadFailureChanged);
    test->setActive(true);
    test->setChannelTo(0, 0.2f);
    _peer->run(100);
    test->setChannelTo(1, 0.2f);
    _peer->run(100);
    // The second slider's command still goes out after the first refusal, so the single message is
    // not due to a missing command.
    QCOMPARE(testCommands().size(), 2);
    QCOMPARE(messages.texts(), QStringList{shown});
    QVERIFY(test->hadFailure());
    // The flag changes once and stays set through the second refusal.
    QCOMPARE(failure.count(), 1);
}

// Plays a full identification in which the motors are wired differently from their numbers. For
// each spin the click tells which rotor really turned, and when all four are known the output
// functions must be rewritten to match.
void PX4ActuatorsTest::motorsIdentifiedByClicks()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", "accept"}}));
    QVERIFY(page("Actuators"));
    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    QVERIFY(actuators()->motorAssignmentEnabled());
    QVERIFY(actuators()->initMotorAssignment());
    QVERIFY(actuators()->motorAssignmentMessage().startsWith("This will automatically spin individual motors at 15% thrust."));
    actuators()->startMotorAssignment();
    QVERIFY(actuators()->motorAssignmentActive());
    MotorIdentificationChecks::checkFirstSpin(*_peer);
    // A failed QVERIFY or QCOMPARE in the helper returns only from the helper, so the test has to
    // stop here itself.
    if (QTest::currentTestFailed()) {
        return;
    }

    // The page draws the image, then the user clicks the motor that spun, one after the other.
    const QSize size(200, 200);
    QSize drawn;
    provider->requestPixmap(QString(), &drawn, size);
    // Entry i is the place of motor i + 1, so a click on entry 2 means that motor 3 turned.
    const QPointF rotors[4] = {motorCentre(0.25, 0.25), motorCentre(-0.25, 0.25), motorCentre(-0.25, -0.25),
                               motorCentre(0.25, -0.25)};
    int spins = 1;
    // Motor 1 spins first and entry 2 is clicked, so channel 1 becomes 103; spins 2, 3 and 4 give
    // 101, 104 and 102 in the same way.
    for (int motor : {2, 0, 3, 1}) {
        provider->requestPixmap(QString(), &drawn, size);
        actuators()->imageClicked(QSizeF(size), float(rotors[motor].x()), float(rotors[motor].y()));
        // Covers the pause before the next spin, which is over 900 ms for the first one and less
        // than 1100.
        _peer->run(1100);
        // After the first click spins is 2 and the command must carry 1102. The fourth click
        // raises it to 5, where no further spin is checked.
        if (++spins <= 4) {
            QCOMPARE(testCommands().size(), spins);
            QCOMPARE(testCommands().last().value("param5").toDouble(), 1100.0 + spins);
        }
    }
    QVERIFY(!actuators()->motorAssignmentActive());
    QCOMPARE(param("PWM_MAIN_FUNC1")->rawValue().toInt(), 103);
    QCOMPARE(param("PWM_MAIN_FUNC2")->rawValue().toInt(), 101);
    QCOMPARE(param("PWM_MAIN_FUNC3")->rawValue().toInt(), 104);
    QCOMPARE(param("PWM_MAIN_FUNC4")->rawValue().toInt(), 102);
}

void PX4ActuatorsTest::refusedSpinEndsIdentification_data()
{
    QTest::addColumn<QJsonValue>("answer");
    // Whether the identification must be over once the answer, or the lack of one, has been dealt
    // with.
    QTest::addColumn<bool>("ends");

    QTest::newRow("temporarily rejected") << QJsonValue(QJsonObject{{"result", 1}}) << true;
    QTest::newRow("denied") << QJsonValue("deny") << true;
    QTest::newRow("unsupported") << QJsonValue("unsupported") << true;
    QTest::newRow("failed") << QJsonValue("failed") << true;
    // The operator clicks, or spins the motor again.
    QTest::newRow("no answer") << QJsonValue("silent") << false;
}

// Any refusal of a spin ends the identification with one message; silence leaves it running.
void PX4ActuatorsTest::refusedSpinEndsIdentification()
{
    QFETCH(QJsonValue, answer);
    QFETCH(bool, ends);
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", answer}}));
    QVERIFY(page("Actuators"));
    AppMessageRecorder messages;
    QVERIFY(actuators()->initMotorAssignment());
    actuators()->startMotorAssignment();
    // Past the first spin and every resend of an unanswered one.
    _peer->run(10000);
    // Only the first command is looked at, since an unanswered spin may be sent more than once.
    QVERIFY(!testCommands().isEmpty());
    QCOMPARE(testCommands().first().value("param5").toDouble(), 1101.0);
    QCOMPARE(actuators()->motorAssignmentActive(), !ends);
    // The text is the same for all four refusals, unlike the slider messages, which name the
    // reason.
    QCOMPARE(messages.texts(), ends ? QStringList{"Actuator test command failed"} : QStringList{});
    // The image provider is shared: its motor highlights must not outlive the case.
    actuators()->abortMotorAssignment();
}

// Reads single pixels of the rendered image to make sure that the colour of a rotor tells its spin
// direction and that the layout in motorCentre() matches the drawing, on which the click test
// depends as well.
void PX4ActuatorsTest::imageShowsSpinColours()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    QSize drawn;
    const QImage image =
        GeometryImage::VehicleGeometryImageProvider::instance()->requestPixmap(QString(), &drawn, QSize(200, 200)).toImage();
    QCOMPARE(drawn, QSize(200, 200));
    QCOMPARE(image.size(), QSize(200, 200));
    struct Rotor
    {
        double x;
        double y;
        QColor colour;
    };
    // Positive CA_ROTORn_KM spins counter-clockwise; the quad's rotors alternate.
    const QColor counterClockwise(78, 195, 232, 200);
    const QColor clockwise(21, 158, 31, 200);
    // Rotors on the same diagonal turn the same way, so the first and third entries share a
    // colour, as do the second and fourth.
    const Rotor rotors[] = {{0.25, 0.25, counterClockwise}, {-0.25, 0.25, clockwise}, {-0.25, -0.25, counterClockwise},
                            {0.25, -0.25, clockwise}};
    for (const Rotor &rotor : rotors) {
        // Below the motor's number, inside the disc and away from its arm.
        const QPointF centre = motorCentre(rotor.x, rotor.y) + QPointF(0, 16);
        // The disc has a radius of about 27 pixels, so 16 below the centre is still inside. For
        // the first rotor (167.875, 48.125) is rounded to pixel (168, 48).
        const QColor pixel = image.pixelColor(centre.toPoint());
        // Allows 3 steps in each channel, as blending and rounding a partly transparent colour may
        // shift it slightly.
        QVERIFY2(std::abs(pixel.red() - rotor.colour.red()) <= 3 && std::abs(pixel.green() - rotor.colour.green()) <= 3 &&
                     std::abs(pixel.blue() - rotor.colour.blue()) <= 3 && std::abs(pixel.alpha() - rotor.colour.alpha()) <= 3,
                 qPrintable(QStringLiteral("(%1, %2): %3").arg(rotor.x).arg(rotor.y).arg(pixel.name(QColor::HexArgb))));
    }
}

// Covers what happens before the first spin when motors lack an output: a partial assignment is
// turned down with an explanation, while an empty one is filled in automatically.
void PX4ActuatorsTest::motorsAssignedFirst()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"310", "accept"}}));
    QVERIFY(page("Actuators"));
    // Two motors on the output, two nowhere: nothing to do automatically.
    param("PWM_MAIN_FUNC3")->setRawValue(0);
    param("PWM_MAIN_FUNC4")->setRawValue(0);
    // Asked right after the writes without a turn of the event loop, so initMotorAssignment() has
    // to work with the current parameter values.
    QVERIFY(!actuators()->initMotorAssignment());
    QCOMPARE(actuators()->motorAssignmentMessage(),
             QStringLiteral("Not all motors are assigned yet. Either clear all existing assignments or assign all motors to an output."));

    // None assigned: the motors go to the output's first channels before the first spin.
    param("PWM_MAIN_FUNC1")->setRawValue(0);
    param("PWM_MAIN_FUNC2")->setRawValue(0);
    QVERIFY(actuators()->initMotorAssignment());
    QVERIFY(actuators()->motorAssignmentMessage().contains(QStringLiteral("No motors are assigned yet.")));
    QVERIFY(actuators()->motorAssignmentMessage().contains(QStringLiteral("first 4 channels of the selected output (SIM)")));
    actuators()->startMotorAssignment();
    // The assignment is complete as soon as startMotorAssignment() returns: channel 1 holds 101
    // and channel 4 holds 104.
    for (int channel = 1; channel <= 4; ++channel) {
        QCOMPARE(param(QStringLiteral("PWM_MAIN_FUNC%1").arg(channel))->rawValue().toInt(), 100 + channel);
    }
    // The vehicle gets time to take the new functions: the first motor spins after 3 s.
    _peer->run(2900);
    QVERIFY(testCommands().isEmpty());
    _peer->run(200);
    QCOMPARE(testCommands().size(), 1);
    QCOMPARE(testCommands().first().value("param5").toDouble(), 1101.0);
    // The last write counts, as the parameter was set to 0 earlier in this case. The bits of the
    // integer 104 read as a float of about 1.46e-43, which a double holds exactly, so narrowing it
    // and reinterpreting the bits gives 104 again.
    const QList<QJsonObject> sets = _peer->framesAtPeer(QStringLiteral("PARAM_SET"), {{"param_id", "PWM_MAIN_FUNC4"}});
    QVERIFY(!sets.isEmpty());
    // PX4 takes integers bytewise in the float field.
    QCOMPARE(std::bit_cast<qint32>(float(sets.last().value("param_value").toDouble())), 104);
    // Ends the identification, which still waits for a click, so that no motor stays highlighted
    // in the shared provider.
    actuators()->abortMotorAssignment();
    QVERIFY(!actuators()->motorAssignmentActive());
}

// A note belongs to a function on an output and shows only while its condition holds. Both
// directions are tested: the notes have to appear with the functions and vanish when the
// triggering parameter changes, without any output being touched.
void PX4ActuatorsTest::notesFollowTheirCondition()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    auto *output = actuators()->actuatorOutputs()->value<ActuatorOutputs::ActuatorOutput *>(0);
    QVERIFY(output->notes().isEmpty());
    // The camera trigger on two channels while triggering is off (TRIG_MODE 0): its note, once a channel.
    param("PWM_MAIN_FUNC5")->setRawValue(2000);
    param("PWM_MAIN_FUNC6")->setRawValue(2000);
    const QString note = QStringLiteral("Camera triggering needs to be enabled and configured via TRIG_* parameters.");
    QTRY_COMPARE(output->notes(), (QStringList{note, note}));
    // Excluded from testing: still the four motors only.
    QCOMPARE(actuators()->actuatorTest()->actuators()->count(), 4);
    param("TRIG_MODE")->setRawValue(1);
    // Both notes go at once, although channels 5 and 6 still carry function 2000.
    QTRY_VERIFY(output->notes().isEmpty());
}

// Follows actions from the metadata to the command and back to the answer, including an answer
// that arrives after the action that asked for it was deleted. No shipped file is changed: the
// metadata is edited in memory and served from a temporary directory.
void PX4ActuatorsTest::actionsSendConfigureCommand()
{
    // The simulator's file with actions on its channels: beep for any actuator, a spin direction
    // for servos only.
    QFile file(kMetadataFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray outputs = document.value("outputs_v1").toArray();
    QJsonObject output = outputs.at(0).toObject();
    QJsonArray subgroups = output.value("subgroups").toArray();
    QJsonObject subgroup = subgroups.at(0).toObject();
    subgroup.insert("supported-actions",
                    QJsonObject{{"beep", QJsonObject{{"actuator-types", QJsonArray{}}}},
                                {"set-spin-direction1", QJsonObject{{"actuator-types", QJsonArray{"servo"}}}},
                                {"explode", QJsonObject{}}});
    // The JSON classes hand out copies, so the changed object has to be put back level by level,
    // from the subgroup up to the document.
    subgroups[0] = subgroup;
    output.insert("subgroups", subgroups);
    outputs[0] = output;
    document.insert("outputs_v1", outputs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile changed(dir.filePath("actuators.json"));
    QVERIFY(changed.open(QIODevice::WriteOnly));
    changed.write(QJsonDocument(document).toJson());
    // Flushes the text to disk before the peer reads the file.
    changed.close();

    // Has to be announced before start(), during which the warning appears; the test also fails if
    // it never comes.
    QTest::ignoreMessage(QtWarningMsg, "Unknown 'supported-actions': \"explode\"");
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}, {{"311", "silent"}}, changed.fileName()));
    QVERIFY(page("Actuators"));
    QmlObjectListModel *groups = actuators()->actuatorActions();
    // Only "beep" is left: the quad has no servo for the spin direction, and the unknown action is
    // dropped.
    QCOMPARE(groups->count(), 1);
    auto *beep = groups->value<ActuatorActions::ActionGroup *>(0);
    QCOMPARE(beep->label(), QStringLiteral("Beep"));
    QStringList labels;
    for (int i = 0; i < beep->actions()->count(); ++i) {
        labels << beep->actions()->value<ActuatorActions::Action *>(i)->label();
    }
    QCOMPARE(labels, (QStringList{"Motor 1", "Motor 2", "Motor 3", "Motor 4"}));

    // One command while the first waits for its answer, however often it is asked for.
    AppMessageRecorder messages;
    auto *first = beep->actions()->value<ActuatorActions::Action *>(0);
    first->trigger();
    // Has no effect, because the action is already waiting for its answer.
    first->trigger();
    _peer->run(50);
    const QJsonObject configure{{"command", MAV_CMD_CONFIGURE_ACTUATOR}};
    QList<QJsonObject> sent = _peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), configure);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value("target_component").toInt(), 1);
    QCOMPARE(sent.first().value("param1").toDouble(), 1.0);
    QCOMPARE(sent.first().value("param5").toDouble(), 1101.0);
    QVERIFY(messages.texts().isEmpty());
    // Another motor's beep meanwhile: the command queue refuses the duplicate, and says so.
    auto *second = beep->actions()->value<ActuatorActions::Action *>(1);
    second->trigger();
    // The refused action must also stop being in progress, or it could never be triggered again.
    QTRY_COMPARE(messages.texts(), QStringList{"Actuator action command failed"});
    QVERIFY(!second->commandInProgress());
    _peer->peer().command({{"do", "ack"}, {"command", MAV_CMD_CONFIGURE_ACTUATOR}, {"result", 0}});
    QTRY_VERIFY(!first->commandInProgress());
    // The accepted beep adds no message, so the count is still the one from the refused duplicate.
    QCOMPARE(messages.texts().size(), 1);

    // A parameter change rebuilds the actions while one waits: its refusal is still shown, and
    // reaches no deleted action.
    second->trigger();
    _peer->run(50);
    // A new motor function on channel 5 changes the set of actuators and so forces the rebuild.
    param("PWM_MAIN_FUNC5")->setRawValue(105);
    // A different group object shows that the rebuild is done; from here on beep, first and second
    // must not be used.
    QTRY_VERIFY(groups->count() == 1 && groups->value<ActuatorActions::ActionGroup *>(0) != beep);
    // Carries out pending deleteLater() calls, so the old actions are really gone when the answer
    // arrives.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Result 4 is MAVLink's code for a failed command, which must bring up the second message.
    _peer->peer().command({{"do", "ack"}, {"command", MAV_CMD_CONFIGURE_ACTUATOR}, {"result", 4}});
    QTRY_COMPARE(messages.texts().size(), 2);
    QCOMPARE(_peer->framesAtPeer(QStringLiteral("COMMAND_LONG"), configure).last().value("param5").toDouble(), 1102.0);
}

// Checks how a choice in one cell of the geometry table drives the others: which ones it hides,
// which values it presets and within which limits they stay. It does so first for rotor axes and
// then, after a change of airframe, for control surfaces.
void PX4ActuatorsTest::mixerAxesAndRules()
{
    QVERIFY(start({QJsonObject{{"name", "SYS_CTRL_ALLOC"}, {"value", 1}}}));
    QVERIFY(page("Actuators"));
    // Rotors with a thrust axis: the three axis values of each row become one choice.
    param("CA_AIRFRAME")->setRawValue(7);
    QTRY_VERIFY(mixerCell(0, 0, QStringLiteral("Axis")));
    Mixer::ChannelConfigInstance *axis = mixerCell(0, 0, QStringLiteral("Axis"));
    QVERIFY(axis->fact());
    // The z axis points down, so the vehicle's value of -1 for it reads as upwards.
    QCOMPARE(axis->fact()->enumStringValue(), QStringLiteral("Upwards"));
    const QStringList axes{"Axis X", "Axis Y", "Axis Z"};
    for (const QString &column : axes) {
        QVERIFY2(!mixerCell(0, 0, column)->visible(), qPrintable(column));
    }
    axis->fact()->setRawValue(0); // Custom: the axes show, unchanged
    for (const QString &column : axes) {
        QVERIFY2(mixerCell(0, 0, column)->visible(), qPrintable(column));
    }
    QCOMPARE(param("CA_ROTOR0_AZ")->rawValue().toFloat(), -1.0f);
    // Sets all three axis values together, so the old -1 in z has to be cleared along with setting
    // x to 1.
    axis->fact()->setRawValue(3); // Forwards
    QCOMPARE(param("CA_ROTOR0_AX")->rawValue().toFloat(), 1.0f);
    QCOMPARE(param("CA_ROTOR0_AZ")->rawValue().toFloat(), 0.0f);
    QVERIFY(!mixerCell(0, 0, QStringLiteral("Axis X"))->visible());
    // The second rotor's row must not follow the choice made in the first.
    QCOMPARE(mixerCell(0, 1, QStringLiteral("Axis"))->fact()->enumStringValue(), QStringLiteral("Upwards"));

    // A plane's control surfaces: the type presets and bounds the torques.
    param("CA_AIRFRAME")->setRawValue(1);
    param("CA_SV_CS_COUNT")->setRawValue(2);
    // Waits for the second row of group 1, which can only be there once both parameter changes
    // have been taken in.
    QTRY_VERIFY(mixerCell(1, 1, QStringLiteral("Type")));
    mixerCell(1, 0, QStringLiteral("Type"))->fact()->setRawValue(1); // left aileron
    QCOMPARE(param("CA_SV_CS0_TRQ_R")->rawValue().toFloat(), -0.5f);
    QCOMPARE(param("CA_SV_CS0_TRQ_P")->rawValue().toFloat(), 0.0f);
    QVERIFY(!mixerCell(1, 0, QStringLiteral("Pitch Torque"))->visible());
    QVERIFY(mixerCell(1, 0, QStringLiteral("Roll Torque"))->visible());
    // Another row keeps its own values.
    QCOMPARE(param("CA_SV_CS1_TRQ_R")->rawValue().toFloat(), 0.0f);
    // After the rebuild the type's rule still bounds the roll torque of a left aileron (-1 to 0).
    QTRY_VERIFY(mixerCell(1, 0, QStringLiteral("Roll Torque")) && mixerCell(1, 0, QStringLiteral("Roll Torque"))->fact() &&
                !mixerCell(1, 0, QStringLiteral("Pitch Torque"))->visible());
    // 0.5 lies above the upper limit of 0, so 0 is stored instead.
    mixerCell(1, 0, QStringLiteral("Roll Torque"))->fact()->setRawValue(0.5);
    QCOMPARE(param("CA_SV_CS0_TRQ_R")->rawValue().toFloat(), 0.0f);
    // The bounded value is what the vehicle gets last.
    const auto lastSent = [this] {
        _peer->run(100);
        const QList<QJsonObject> sets = _peer->framesAtPeer(QStringLiteral("PARAM_SET"), {{"param_id", "CA_SV_CS0_TRQ_R"}});
        // -9 stands for nothing sent yet; it lies outside the torque range and so can't be taken
        // for the expected 0.
        return sets.isEmpty() ? -9.0 : sets.last().value("param_value").toDouble();
    };
    QTRY_COMPARE(lastSent(), 0.0);
}

// The class is declared in a .cc file, so its moc output has to be included here for the Q_OBJECT
// code to be built.
OBK_REGISTER_TEST(PX4ActuatorsTest);
#include "PX4ActuatorsTest.moc"
