/*
 * Asks the one FirmwarePluginManager for plug-ins and class lists and compares them with fixed
 * tables. The manager and the factory register are singletons shared by the tests, so plug-ins
 * made in one test are still there in the next, and the tests must not count on a fresh start. The
 * numbers are the raw autopilot, vehicle type and class values that the manager takes as int.
 */
#include "FirmwarePlugin/APM/ArduCopterFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduPlaneFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduRoverFirmwarePlugin.h"
#include "FirmwarePlugin/APM/ArduSubFirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePlugin.h"
#include "FirmwarePlugin/FirmwarePluginFactory.h"
#include "FirmwarePlugin/FirmwarePluginManager.h"
#include "FirmwarePlugin/PX4/PX4FirmwarePlugin.h"

#include "common/OBKTestMain.h"

#include <QtCore/QFile>
#include <QtTest/QTest>

// The register of factories as the program links it: which plug-in serves an
// (autopilot, vehicle type) pair, and which firmware and vehicle classes exist.
class FirmwarePluginManagerTest : public QObject
{
    Q_OBJECT

private slots:
    void pluginForAutopilot_data();
    void pluginForAutopilot();
    void pluginsAreShared();
    void supportedFirmwareClasses();
    void supportedVehicleClasses_data();
    void supportedVehicleClasses();
};

// ArduPilot (3) picks its plug-in by vehicle type, PX4 (12) takes the same one for any type listed
// here, and the other autopilots get the base class.
void FirmwarePluginManagerTest::pluginForAutopilot_data()
{
    QTest::addColumn<int>("autopilot");
    QTest::addColumn<int>("vehicleType");
    QTest::addColumn<QString>("className");

    // Taking the names from the meta-objects keeps the table right when a class is renamed.
    const QString copter = ArduCopterFirmwarePlugin::staticMetaObject.className();
    const QString plane = ArduPlaneFirmwarePlugin::staticMetaObject.className();
    const QString rover = ArduRoverFirmwarePlugin::staticMetaObject.className();
    const QString sub = ArduSubFirmwarePlugin::staticMetaObject.className();
    const QString px4 = PX4FirmwarePlugin::staticMetaObject.className();
    const QString generic = FirmwarePlugin::staticMetaObject.className();

    for (int type : {2, 3, 4, 13, 14, 15}) {
        QTest::addRow("ardupilot copter type %d", type) << 3 << type << copter;
    }
    for (int type : {1, 19, 20, 21, 22, 23, 24, 25}) {
        QTest::addRow("ardupilot plane type %d", type) << 3 << type << plane;
    }
    QTest::newRow("ardupilot rover") << 3 << 10 << rover;
    QTest::newRow("ardupilot boat") << 3 << 11 << rover;
    QTest::newRow("ardupilot sub") << 3 << 12 << sub;
    // A type without an ArduPilot plug-in falls back to the base plug-in instead of null.
    QTest::newRow("ardupilot antenna tracker") << 3 << 5 << generic;
    QTest::newRow("px4 quad") << 12 << 2 << px4;
    // 99 stands for a type the program does not know; PX4 still serves it.
    QTest::newRow("px4 unknown type") << 12 << 99 << px4;
    QTest::newRow("autopilot 8") << 8 << 2 << generic;
    QTest::newRow("generic") << 0 << 1 << generic;
}

void FirmwarePluginManagerTest::pluginForAutopilot()
{
    QFETCH(int, autopilot);
    QFETCH(int, vehicleType);
    QFETCH(QString, className);

    FirmwarePlugin *plugin = FirmwarePluginManager::instance()->firmwarePluginForAutopilot(autopilot, vehicleType);
    QVERIFY(plugin);
    // metaObject() is virtual and tells the class of the object itself; staticMetaObject through
    // this pointer's type would give FirmwarePlugin for every row.
    QCOMPARE(QString::fromLatin1(plugin->metaObject()->className()), className);
    // The vehicle pictures it names are ones the program has (the base plug-in named two it lacked).
    for (const QString &image : {plugin->vehicleImageOpaque(nullptr), plugin->vehicleImageOutline(nullptr)}) {
        // The plug-in names a resource path without the leading colon that QFile needs. The
        // vehicle passed is null, so naming the picture must not depend on one.
        QVERIFY2(QFile::exists(QLatin1Char(':') + image), qPrintable(image));
    }
}

// Compares pointers: vehicle types of one family share a plug-in object, so state kept in a
// plug-in is common to those vehicles. Copter types 2 and 13 give the same object, plane type 1
// another.
void FirmwarePluginManagerTest::pluginsAreShared()
{
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    QCOMPARE(manager->firmwarePluginForAutopilot(3, 2), manager->firmwarePluginForAutopilot(3, 13));
    QVERIFY(manager->firmwarePluginForAutopilot(3, 2) != manager->firmwarePluginForAutopilot(3, 1));
    QCOMPARE(manager->firmwarePluginForAutopilot(12, 2), manager->firmwarePluginForAutopilot(12, 20));

    FirmwarePlugin *generic = manager->firmwarePluginForAutopilot(0, 2);
    QCOMPARE(manager->firmwarePluginForAutopilot(3, 5), generic);
    QCOMPARE(manager->firmwarePluginForAutopilot(8, 1), generic);
    // The manager is the parent and so the owner; callers must not delete a plug-in. The cast
    // gives both sides of QCOMPARE the same type.
    QCOMPARE(generic->parent(), static_cast<QObject *>(manager));
}

void FirmwarePluginManagerTest::supportedFirmwareClasses()
{
    FirmwarePluginManager *manager = FirmwarePluginManager::instance();
    QCOMPARE(manager->supportedFirmwareClasses(), (QList<int>{3, 12, 0}));
    // Asked again on purpose: a list that grew with each call would now read 3, 12, 0, 3, 12, 0.
    QCOMPARE(manager->supportedFirmwareClasses(), (QList<int>{3, 12, 0}));
    // Two factories stand against three classes above: the generic class 0 is listed as well.
    QCOMPARE(FirmwarePluginFactoryRegister::instance()->pluginFactories().size(), 2);
}

void FirmwarePluginManagerTest::supportedVehicleClasses_data()
{
    QTest::addColumn<int>("firmwareClass");
    QTest::addColumn<QList<int>>("vehicleClasses");

    // Order counts in this comparison. The lists of the two real firmwares end with the generic
    // vehicle class 0, which the generic firmware's list leaves out.
    QTest::newRow("ardupilot") << 3 << QList<int>{1, 10, 12, 2, 20, 0};
    QTest::newRow("px4") << 12 << QList<int>{1, 10, 12, 2, 20, 0};
    QTest::newRow("generic") << 0 << QList<int>{1, 10, 12, 2, 20};
    QTest::newRow("unknown") << 7 << QList<int>();
}

void FirmwarePluginManagerTest::supportedVehicleClasses()
{
    QFETCH(int, firmwareClass);
    QFETCH(QList<int>, vehicleClasses);

    if (vehicleClasses.isEmpty()) {
        // The text carries the 7 of the "unknown" row, so another row with an empty list would
        // need its own number here.
        QTest::ignoreMessage(QtWarningMsg, "Request for unknown firmware plugin factory 7");
    }
    QCOMPARE(FirmwarePluginManager::instance()->supportedVehicleClasses(firmwareClass), vehicleClasses);
}

OBK_REGISTER_TEST(FirmwarePluginManagerTest);
#include "FirmwarePluginManagerTest.moc"
