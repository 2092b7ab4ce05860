#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The ArduPilot setup plug-in on a scripted copter serving the offline Copter parameters: its
// pages, their finished state as parameters change, and the page that must be finished first.
class APMAutoPilotPluginTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { _peer.reset(); }
    void pagesAfterParameters();
    void frameBeforeRadio();
    void radioFollowsMapping();
    void powerSectionsFollowMonitors();

private:
    VehicleComponent *page(const QString &name) const;
    Fact *param(const QString &name) const { return _peer->manager()->getParameter(-1, name); }

    std::unique_ptr<ParameterPeer> _peer;
    AutoPilotPlugin *_plugin = nullptr;
};

void APMAutoPilotPluginTest::init()
{
    _peer = std::make_unique<ParameterPeer>();
    QVERIFY(_peer->start({{"file", QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/ardupilot/offline-editing/Copter.OfflineEditing.params")}},
                         MAV_AUTOPILOT_ARDUPILOTMEGA));
    _plugin = _peer->fixture().vehicle()->autopilotPlugin();
    QVERIFY(_plugin);
}

VehicleComponent *APMAutoPilotPluginTest::page(const QString &name) const
{
    for (const QVariant &element : _plugin->vehicleComponents()) {
        auto *component = qobject_cast<VehicleComponent *>(element.value<QObject *>());
        if (component && component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

void APMAutoPilotPluginTest::pagesAfterParameters()
{
    // Asked for too early: nothing is built, and a later call builds the list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Call to vehicleComponents prior to parametersReady"));
    QVERIFY(_plugin->vehicleComponents().isEmpty());
    QVERIFY(_peer->loadAll());

    QStringList names;
    const QVariantList pages = _plugin->vehicleComponents();
    for (const QVariant &element : pages) {
        names << qobject_cast<VehicleComponent *>(element.value<QObject *>())->name();
    }
    // Sorted by name, whatever order they were made in.
    QCOMPARE(names, (QStringList{"ESC", "Flight Modes", "Frame", "Joystick", "Logging", "Motors", "Power", "Radio"}));
    // Built once.
    QCOMPARE(_plugin->vehicleComponents(), pages);
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownRadioVehicleComponent), page("Radio"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownJoystickVehicleComponent), page("Joystick"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownPowerVehicleComponent), page("Power"));
    QCOMPARE(_plugin->findKnownVehicleComponent(AutoPilotPlugin::KnownFlightModesVehicleComponent), page("Flight Modes"));
    // FRAME_CLASS 0 and an uncalibrated radio: setup remains.
    QVERIFY(!_plugin->setupComplete());
}

void APMAutoPilotPluginTest::frameBeforeRadio()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *frame = page("Frame");
    VehicleComponent *radio = page("Radio");
    QVERIFY(frame && radio);
    QVERIFY(frame->requiresSetup());
    QVERIFY(!frame->setupComplete());
    QCOMPARE(_plugin->prerequisiteSetup(radio), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Power")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QStringLiteral("Frame"));
    QCOMPARE(_plugin->prerequisiteSetup(page("Joystick")), QString());

    QSignalSpy frameChanged(frame, &VehicleComponent::setupCompleteChanged);
    param("FRAME_CLASS")->setRawValue(1);
    QCOMPARE(frameChanged.count(), 1);
    QVERIFY(frame->setupComplete());
    QCOMPARE(_plugin->prerequisiteSetup(radio), QString());
    // Flight modes wait for the radio next; RC3_TRIM 1501 finishes it.
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QStringLiteral("Radio"));
    param("RC3_TRIM")->setRawValue(1501);
    QCOMPARE(_plugin->prerequisiteSetup(page("Flight Modes")), QString());
    QVERIFY(_plugin->setupComplete());
}

void APMAutoPilotPluginTest::radioFollowsMapping()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *radio = page("Radio");
    QVERIFY(radio);
    QSignalSpy changed(radio, &VehicleComponent::setupCompleteChanged);
    // Every mapped channel at 1100/1900/1500: not calibrated.
    QVERIFY(!radio->setupComplete());
    param("RC3_TRIM")->setRawValue(1501);
    QCOMPARE(changed.count(), 1);
    QVERIFY(radio->setupComplete());

    // The throttle moves to channel 5: channel 3 is no longer watched, channel 5 is.
    param("RCMAP_THROTTLE")->setRawValue(5);
    QCOMPARE(changed.count(), 2);
    param("RC3_TRIM")->setRawValue(1500);
    QCOMPARE(changed.count(), 2);
    param("RC5_TRIM")->setRawValue(1502);
    QCOMPARE(changed.count(), 3);

    // No throttle channel at all: never finished.
    param("RCMAP_THROTTLE")->setRawValue(0);
    QVERIFY(!radio->setupComplete());
}

void APMAutoPilotPluginTest::powerSectionsFollowMonitors()
{
    QVERIFY(_peer->loadAll());
    VehicleComponent *power = page("Power");
    QVERIFY(power);
    // Nine battery monitors, all off.
    QCOMPARE(power->sections(), QStringList{"Disabled Batteries"});
    QSignalSpy changed(power, &VehicleComponent::sectionsChanged);
    param("BATT_MONITOR")->setRawValue(4);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(power->sections(), (QStringList{"Battery 1", "Disabled Batteries"}));
    const QStringList keywords = power->sectionKeywords().value("Battery 1").toStringList();
    QVERIFY(keywords.contains("power module"));
    QVERIFY(keywords.contains("Amps per volt"));
}

OBK_REGISTER_TEST(APMAutoPilotPluginTest);
#include "APMAutoPilotPluginTest.moc"
