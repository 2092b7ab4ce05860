/*
 * Creates vehicles from the offline placeholder types and changes the settings underneath them,
 * then checks what the vehicle takes over, which signals it sends and in what order. The settings
 * live in one shared SettingsManager, so init() puts the firmware class, vehicle class and speeds
 * back before each test and data row. Values the constructor is meant to pick up are written
 * before the vehicle is created; later writes reach it through its settings connections.
 */
#include "common/OBKTestMain.h"

#include "API/OBKCorePlugin.h"
#include "FactSystem/Fact.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "Settings/VideoSettings.h"
#include "Vehicle/InitialConnectStateMachine.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QFile>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// The offline-editing vehicle follows the offline-editing settings until told to stop; its
// speeds follow them always.
class VehicleOfflineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void startsFromTheSettings();
    void firmwareClassChangeOrder();
    void vehicleClassChangeKeepsPlugin();
    void afterDisconnectOnlySpeedsFollow();
    void advancedUiSwitchRefreshesFlightModes();
    void firmwareTypeString_data();
    void firmwareTypeString();
    void linkTotalsOfOtherSystemsIgnored();
    void subVideoDefault_data();
    void subVideoDefault();
    void parametersMadeAtFirstLookup_data();
    void parametersMadeAtFirstLookup();

private:
    static AppSettings *settings() { return SettingsManager::instance()->appSettings(); }
    static Vehicle *offlineVehicle();
};

void VehicleOfflineTest::initTestCase()
{
    SettingsManager::instance()->init();
}

// Baseline the tests count on: firmware class 12 (PX4), vehicle class 2 (multirotor) and speeds of
// 15.0 and 5.0. Tests write differing values to provoke a change.
void VehicleOfflineTest::init()
{
    settings()->offlineEditingFirmwareClass()->setRawValue(12);
    settings()->offlineEditingVehicleClass()->setRawValue(2);
    settings()->offlineEditingCruiseSpeed()->setRawValue(15.0);
    settings()->offlineEditingHoverSpeed()->setRawValue(5.0);
}

// The placeholders make the constructor take both types from the settings. The caller owns the
// result.
Vehicle *VehicleOfflineTest::offlineVehicle()
{
    return new Vehicle(static_cast<MAV_AUTOPILOT>(Vehicle::offlineFirmwarePlaceholder),
                       static_cast<MAV_TYPE>(Vehicle::offlineVehicleTypePlaceholder));
}

void VehicleOfflineTest::startsFromTheSettings()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    QVERIFY(vehicle->isOfflineEditingVehicle());
    QCOMPARE(vehicle->id(), 0);
    QCOMPARE(vehicle->firmwareType(), 12);
    QCOMPARE(vehicle->vehicleType(), 2);
    QVERIFY(vehicle->capabilitiesKnown());
    QCOMPARE(vehicle->capabilityBits(), quint64(0xC000));
    QVERIFY(!vehicle->autopilotPlugin());
    QVERIFY(vehicle->firmwarePlugin());
    QVERIFY(!vehicle->initialConnectStateMachine()->isRunning());
    QCOMPARE(vehicle->defaultCruiseSpeed(), 15.0);
    QCOMPARE(vehicle->defaultHoverSpeed(), 5.0);

    // The first vehicle is still alive while this changes. The new one must show the ArduPilot
    // bits from construction: 0xC200 against 0xC000, one bit more.
    settings()->offlineEditingFirmwareClass()->setRawValue(3);
    std::unique_ptr<Vehicle> ardupilot(offlineVehicle());
    QCOMPARE(ardupilot->capabilityBits(), quint64(0xC200));
}

void VehicleOfflineTest::firmwareClassChangeOrder()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    QStringList order;
    QList<quint64> bits;
    (void) connect(vehicle.get(), &Vehicle::firmwareTypeChanged, this, [&order] { order << "firmwareType"; });
    (void) connect(vehicle.get(), &Vehicle::capabilityBitsChanged, this, [&order, &bits](uint64_t capabilityBits) {
        order << "capabilityBits";
        bits << capabilityBits;
    });

    // One write must give two signals in this order, so a listener reacting to the bits has
    // already been told of the new firmware type.
    settings()->offlineEditingFirmwareClass()->setRawValue(3);
    QCOMPARE(order, (QStringList{"firmwareType", "capabilityBits"}));
    QCOMPARE(bits, QList<quint64>{0xC200});
    QCOMPARE(vehicle->firmwareType(), 3);
    QVERIFY(vehicle->apmFirmware());

    settings()->offlineEditingFirmwareClass()->setRawValue(12);
    QCOMPARE(bits.last(), quint64(0xC000));
    QVERIFY(vehicle->px4Firmware());
}

void VehicleOfflineTest::vehicleClassChangeKeepsPlugin()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    FirmwarePlugin *plugin = vehicle->firmwarePlugin();
    QSignalSpy typeChanged(vehicle.get(), &Vehicle::vehicleTypeChanged);
    QSignalSpy firmwareChanged(vehicle.get(), &Vehicle::firmwareTypeChanged);
    QSignalSpy inFwdFlight(vehicle.get(), &Vehicle::inFwdFlightChanged);

    // Class 1 is fixed wing, and the forward flight state is announced along with the type. The
    // plug-in pointer compared below must stay the same, as the firmware has not changed.
    settings()->offlineEditingVehicleClass()->setRawValue(1);
    QCOMPARE(typeChanged.count(), 1);
    QCOMPARE(inFwdFlight.count(), 1);
    QCOMPARE(firmwareChanged.count(), 0);
    QCOMPARE(vehicle->vehicleType(), 1);
    QVERIFY(vehicle->fixedWing());
    QCOMPARE(vehicle->firmwarePlugin(), plugin);

    // Sent by hand, which works because Qt signals are public: the vehicle has to pass it on as
    // inFwdFlightChanged, taking the count from 1 to 2.
    emit vehicle->vtolInFwdFlightChanged(true);
    QCOMPARE(inFwdFlight.count(), 2);
}

void VehicleOfflineTest::afterDisconnectOnlySpeedsFollow()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    // Cuts the firmware and vehicle class connections but leaves those of the two speeds, which is
    // why the vehicle keeps 12 and 2 below while the speeds move.
    vehicle->_disconnectOfflineSettings();
    QSignalSpy firmwareChanged(vehicle.get(), &Vehicle::firmwareTypeChanged);
    QSignalSpy typeChanged(vehicle.get(), &Vehicle::vehicleTypeChanged);
    QSignalSpy cruise(vehicle.get(), &Vehicle::defaultCruiseSpeedChanged);
    QSignalSpy hover(vehicle.get(), &Vehicle::defaultHoverSpeedChanged);

    settings()->offlineEditingFirmwareClass()->setRawValue(3);
    settings()->offlineEditingVehicleClass()->setRawValue(1);
    QCOMPARE(firmwareChanged.count(), 0);
    QCOMPARE(typeChanged.count(), 0);
    QCOMPARE(vehicle->firmwareType(), 12);
    QCOMPARE(vehicle->vehicleType(), 2);

    settings()->offlineEditingCruiseSpeed()->setRawValue(21.5);
    settings()->offlineEditingHoverSpeed()->setRawValue(3.5);
    QCOMPARE(cruise.count(), 1);
    QCOMPARE(cruise.at(0).at(0).toDouble(), 21.5);
    QCOMPARE(hover.count(), 1);
    QCOMPARE(vehicle->defaultHoverSpeed(), 3.5);

    // Reconnecting takes the settings as they are now.
    vehicle->_connectOfflineSettings();
    QCOMPARE(vehicle->firmwareType(), 3);
    QCOMPARE(vehicle->vehicleType(), 1);
}

void VehicleOfflineTest::advancedUiSwitchRefreshesFlightModes()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    QSignalSpy modes(vehicle.get(), &Vehicle::flightModesChanged);
    OBKCorePlugin *plugin = OBKCorePlugin::instance();
    // The plug-in is a singleton, so the flag is flipped and then flipped back; this restores it
    // for later tests and gives two switches to count.
    const bool shown = plugin->showAdvancedUI();

    plugin->setShowAdvancedUI(!shown);
    QCOMPARE(modes.count(), 1);
    plugin->setShowAdvancedUI(shown);
    QCOMPARE(modes.count(), 2);
}

void VehicleOfflineTest::firmwareTypeString_data()
{
    QTest::addColumn<int>("firmwareType");
    QTest::addColumn<QString>("text");

    QTest::newRow("generic") << 0 << "Generic";
    QTest::newRow("ArduPilot") << 3 << "ArduPilot";
    QTest::newRow("PX4") << 12 << "PX4 Pro";
    QTest::newRow("other") << 4 << "Unknown";
}

void VehicleOfflineTest::firmwareTypeString()
{
    QFETCH(int, firmwareType);
    QFETCH(QString, text);

    // Created before the setting changes, so the text has to follow a live switch away from 12; in
    // the PX4 row the value simply stays 12.
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    settings()->offlineEditingFirmwareClass()->setRawValue(firmwareType);
    QCOMPARE(vehicle->firmwareTypeString(), text);
}

void VehicleOfflineTest::linkTotalsOfOtherSystemsIgnored()
{
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    QSignalSpy status(vehicle.get(), &Vehicle::mavlinkStatusChanged);
    // The first argument is the system id. The offline vehicle has id 0, so totals for system 5
    // must leave its counters at zero and send nothing.
    vehicle->_mavlinkMessageStatus(5, 10, 20, 3, 13.0F);
    QCOMPARE(status.count(), 0);
    QCOMPARE(vehicle->mavlinkReceivedCount(), 0u);

    // The same numbers under the vehicle's own id: 10 sent, 20 received, 3 lost and 13 percent,
    // all announced by one signal.
    vehicle->_mavlinkMessageStatus(vehicle->id(), 10, 20, 3, 13.0F);
    QCOMPARE(status.count(), 1);
    QCOMPARE(vehicle->mavlinkSentCount(), 10u);
    QCOMPARE(vehicle->mavlinkReceivedCount(), 20u);
    QCOMPARE(vehicle->mavlinkLossCount(), 3u);
    QCOMPARE(vehicle->mavlinkLossPercent(), 13.0F);
}

void VehicleOfflineTest::subVideoDefault_data()
{
    QTest::addColumn<int>("vehicleClass");
    QTest::addColumn<bool>("disabledBefore");
    QTest::addColumn<bool>("udpAfter");

    QTest::newRow("sub with video disabled") << 12 << true << true;
    QTest::newRow("sub with a source chosen") << 12 << false << false;
    QTest::newRow("multirotor with video disabled") << 2 << true << false;
}

void VehicleOfflineTest::subVideoDefault()
{
    QFETCH(int, vehicleClass);
    QFETCH(bool, disabledBefore);
    QFETCH(bool, udpAfter);

    VideoSettings *video = SettingsManager::instance()->videoSettings();
    const QString chosen = QStringLiteral("RTSP Video Stream");
    // The video choice is made while the vehicle is constructed, so source, latency mode and class
    // all have to be in place first. Starting low latency at false shows that a true afterwards
    // came from the vehicle.
    video->videoSource()->setRawValue(disabledBefore ? video->disabledVideoSource() : chosen);
    video->lowLatencyMode()->setRawValue(false);
    settings()->offlineEditingVehicleClass()->setRawValue(vehicleClass);

    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    // A source already chosen is kept: it is the disabled source on a submarine that becomes UDP,
    // and low latency mode is switched on with it.
    const QString expected = udpAfter ? video->udp264VideoSource()
                                      : (disabledBefore ? video->disabledVideoSource() : chosen);
    QCOMPARE(video->videoSource()->rawValue().toString(), expected);
    QCOMPARE(video->lowLatencyMode()->rawValue().toBool(), udpAfter);
}

void VehicleOfflineTest::parametersMadeAtFirstLookup_data()
{
    QTest::addColumn<int>("firmwareClass");
    QTest::addColumn<QString>("resource");

    QTest::newRow("PX4") << 12 << ":/FirmwarePlugin/PX4/PX4.OfflineEditing.params";
    QTest::newRow("ArduPilot copter") << 3 << ":/FirmwarePlugin/APM/Copter.OfflineEditing.params";
    // The generic firmware names no set: no parameters, and never ready.
    QTest::newRow("generic") << 0 << QString();
}

// Ready at once, with the default component known, but no fact is made until one is looked up;
// then every row of the firmware's set is there with its value.
void VehicleOfflineTest::parametersMadeAtFirstLookup()
{
    QFETCH(int, firmwareClass);
    QFETCH(QString, resource);

    settings()->offlineEditingFirmwareClass()->setRawValue(firmwareClass);
    std::unique_ptr<Vehicle> vehicle(offlineVehicle());
    ParameterManager *parameters = vehicle->parameterManager();
    if (resource.isEmpty()) {
        QVERIFY(!parameters->parametersReady());
        QVERIFY(parameters->componentIdList().isEmpty());
        return;
    }
    QVERIFY(parameters->parametersReady());
    QCOMPARE(vehicle->defaultComponentId(), 1);
    // Has to run before the first lookup, since that lookup creates the facts. They are direct
    // children of the manager, so counting those shows whether it has happened.
    QCOMPARE(parameters->findChildren<Fact *>(Qt::FindDirectChildrenOnly).size(), 0);

    QFile file(resource);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The resource is parsed again here, independently of the manager. QMap keeps its keys sorted,
    // and parameterNames() has to return the names in that same order.
    QMap<QString, QPair<QString, int>> rows;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith('#')) {
            // Tab-separated columns, of which index 2 is the name, 3 the value and 4 the numeric
            // MAV_PARAM_TYPE.
            const QStringList fields = line.split('\t');
            rows.insert(fields.at(2), {fields.at(3), fields.at(4).toInt()});
        }
    }
    // Guards the loop below, which would pass without checking anything if no row had been parsed.
    QVERIFY2(rows.size() > 800, qPrintable(QString::number(rows.size())));

    QCOMPARE(parameters->componentIdList(), QList<int>{1});
    QCOMPARE(parameters->parameterNames(1), rows.keys());
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        const Fact *fact = parameters->getParameter(1, row.key());
        const QString &text = row.value().first;
        // Floats are compared after parsing the text as float, so both sides are rounded alike;
        // the other types go through a 64-bit integer, which holds signed and unsigned 32-bit
        // values exactly.
        if (row.value().second == MAV_PARAM_TYPE_REAL32) {
            QCOMPARE(fact->type(), FactMetaData::valueTypeFloat);
            QCOMPARE(fact->rawValue().toFloat(), text.toFloat());
        } else {
            QVERIFY2(fact->type() != FactMetaData::valueTypeFloat, qPrintable(row.key()));
            QCOMPARE(fact->rawValue().toLongLong(), text.toLongLong());
        }
    }
    // One fact per row: the whole set now exists, and the lookups added no extra or duplicate
    // facts.
    QCOMPARE(parameters->findChildren<Fact *>(Qt::FindDirectChildrenOnly).size(), rows.size());
}

OBK_REGISTER_TEST(VehicleOfflineTest);
#include "VehicleOfflineTest.moc"
