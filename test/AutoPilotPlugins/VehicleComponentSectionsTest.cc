/*
 * Checks how a VehicleComponent turns a page definition and the vehicle's parameters into a list
 * of section names and their search keywords. Each test starts a peer with just the parameters it
 * needs, builds a page on one of the test's definition files and compares the lists. Where
 * parameters change, the page must first connect its triggers, after which its signals are counted
 * as values are written.
 */
#include "Vehicle/Parameter/ParameterPeer.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/VehicleComponent.h"
#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A page reading one of the test's VehicleConfig files.
class SectionsComponent : public VehicleComponent
{
public:
    SectionsComponent(Vehicle *vehicle, const QString &file)
        : VehicleComponent(vehicle, vehicle->autopilotPlugin(), AutoPilotPlugin::UnknownVehicleComponent)
        , _file(file)
    {
    }
    QString name() const override { return QStringLiteral("Sections"); }
    QString iconResource() const override { return QString(); }
    bool requiresSetup() const override { return false; }
    bool setupComplete() const override { return true; }
    QUrl setupSource() const override { return QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    // The one override that matters for the sections: it tells the base class which definition to
    // read.
    QString vehicleConfigJson() const override { return _file; }
    QStringList setupCompleteTriggerParams() const override { return triggers; }

    // Public so that a test can fill it after construction; it has to be set before
    // connectSetupTriggers().
    QStringList triggers;

private:
    const QString _file;
};

const QString kSections = QStringLiteral(":/autopilotPluginsTest/Sections.VehicleConfig.json");

} // namespace

// A page's sections and keywords from its VehicleConfig file, with repeated hardware instances
// expanded from the parameters a scripted vehicle serves.
class VehicleComponentSectionsTest : public QObject
{
    Q_OBJECT

private slots:
    // Pages are locals of their test and so are gone before the vehicle they refer to.
    void cleanup() { _peer.reset(); }
    void expansion_data();
    void expansion();
    void disabledInstances();
    void plainNumberedInstancesAndTriggers();
    void unreadableFiles();

private:
    Vehicle *start(const QStringList &names, int value = 1);
    std::unique_ptr<ParameterPeer> _peer;
};

// Every name gets the same value. Returns null when the peer does not start or load, so callers
// check before use. The vehicle belongs to the peer and lasts until cleanup() or another start().
Vehicle *VehicleComponentSectionsTest::start(const QStringList &names, int value)
{
    QList<ParameterPeer::Param> params;
    for (const QString &name : names) {
        params << ParameterPeer::Param{name, 6, value};
    }
    _peer = std::make_unique<ParameterPeer>();
    if (!_peer->start({{"list", ParameterPeer::asList(params)}}) || !_peer->loadAll()) {
        return nullptr;
    }
    return _peer->fixture().vehicle();
}

void VehicleComponentSectionsTest::expansion_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("sections");
    const QStringList general{"General"};
    // A lone instance gets the bare title, with no number behind it.
    QTest::newRow("one battery, nothing numbered")
        << QStringList{"BATT_MONITOR", "BAT1_SOURCE", "SNS_TYPE"} << QStringList{"Battery", "Source", "Sensor"} + general;
    QStringList tenBatteries{"BATT_MONITOR"};
    QStringList tenSections{"Battery 1"};
    // Starts at 2 because the first battery's parameter has no number. With 2 to 9 that makes nine
    // batteries, and A is the tenth.
    for (int i = 2; i <= 9; ++i) {
        tenBatteries << QStringLiteral("BATT%1_MONITOR").arg(i);
        tenSections << QStringLiteral("Battery %1").arg(i);
    }
    tenBatteries << "BATTA_MONITOR";
    tenSections << "Battery A";
    QTest::newRow("ten batteries: letters after 9") << tenBatteries << tenSections + QStringList{"Source", "Sensor"} + general;
    QStringList all = tenBatteries;
    QStringList allSections = tenSections;
    // Seven more letters bring the parameters to seventeen, one above the limit, so the last name
    // is taken off the expected list below.
    for (const char *letter : {"B", "C", "D", "E", "F", "G", "H"}) {
        all << QStringLiteral("BATT%1_MONITOR").arg(letter);
        allSections << QStringLiteral("Battery %1").arg(letter);
    }
    // Sixteen at most: BATTH_ is never probed.
    allSections.removeLast();
    QTest::newRow("sixteen at most") << all << allSections + QStringList{"Source", "Sensor"} + general;
    // The first instance may carry a 1, as BAT1_SOURCE does, or no number, as SNS_TYPE does; both
    // count from 1 in the titles. With no BATT_ parameter at all, Battery is still listed once.
    QTest::newRow("plain numbering")
        << QStringList{"BAT1_SOURCE", "BAT2_SOURCE", "SNS_TYPE", "SNS2_TYPE", "SNS3_TYPE"}
        << QStringList{"Battery", "Source 1", "Source 2", "Sensor 1", "Sensor 2", "Sensor 3"} + general;
}

void VehicleComponentSectionsTest::expansion()
{
    QFETCH(QStringList, params);
    QFETCH(QStringList, sections);
    Vehicle *vehicle = start(params);
    QVERIFY(vehicle);
    SectionsComponent page(vehicle, kSections);
    QCOMPARE(page.sections(), sections);
    const QVariantMap keywords = page.sectionKeywords();
    // Title, keywords, then labels; a title seen again replaces the keywords.
    QCOMPARE(keywords.value(sections.first()).toStringList(), (QStringList{"Battery", "power", "Monitor"}));
    QCOMPARE(keywords.value("General").toStringList(), (QStringList{"General", "second"}));
    QVERIFY(!keywords.contains(QString()));
    // One entry for each listed section, so repeated instances have keywords of their own.
    QCOMPARE(keywords.size(), sections.size());
}

void VehicleComponentSectionsTest::disabledInstances()
{
    // All three start at 4, which counts as switched on; 0 is the disabled value here.
    Vehicle *vehicle = start({"BATT_MONITOR", "BATT2_MONITOR", "BATT3_MONITOR"}, 4);
    QVERIFY(vehicle);
    SectionsComponent page(vehicle, kSections);
    page.connectSetupTriggers();
    QSignalSpy changed(&page, &VehicleComponent::sectionsChanged);
    const QStringList enabled{"Battery 1", "Battery 2", "Battery 3", "Source", "Sensor", "General"};
    QCOMPARE(page.sections(), enabled);

    Fact *second = vehicle->parameterManager()->getParameter(-1, "BATT2_MONITOR");
    Fact *third = vehicle->parameterManager()->getParameter(-1, "BATT3_MONITOR");
    second->setRawValue(0);
    third->setRawValue(0);
    // One signal for each write, already there when setRawValue() returns.
    QCOMPARE(changed.count(), 2);
    // The heading once per rule, after the other sections.
    QCOMPARE(page.sections(), (QStringList{"Battery 1", "Source", "Sensor", "General", "Disabled Batteries"}));
    second->setRawValue(4);
    third->setRawValue(4);
    // Switched on again, the batteries return to their old places and the extra heading goes.
    QCOMPARE(page.sections(), enabled);
}

void VehicleComponentSectionsTest::plainNumberedInstancesAndTriggers()
{
    Vehicle *vehicle = start({"BAT_SOURCE", "BAT2_SOURCE"});
    QVERIFY(vehicle);
    SectionsComponent page(vehicle, QStringLiteral(":/autopilotPluginsTest/Plain.VehicleConfig.json"));
    // The second name is not among the vehicle's parameters, so connecting has to cope with a
    // trigger that does not exist.
    page.triggers = QStringList{"BAT2_SOURCE", "NOT_THERE"};
    page.connectSetupTriggers();
    QSignalSpy sectionsChanged(&page, &VehicleComponent::sectionsChanged);
    QSignalSpy setupChanged(&page, &VehicleComponent::setupCompleteChanged);
    // Sections marked for fixed wings stay out of a multirotor's list.
    QCOMPARE(page.sections(), (QStringList{"Battery 1", "Battery 2", "Rotor"}));

    // The first instance's enable parameter carries no number; the disabled value is a plain number.
    vehicle->parameterManager()->getParameter(-1, "BAT_SOURCE")->setRawValue(7);
    QCOMPARE(sectionsChanged.count(), 1);
    // BAT_SOURCE is not a setup trigger, so only the sections change.
    QCOMPARE(setupChanged.count(), 0);
    // Battery 2 keeps its number although it is now the only one enabled.
    QCOMPARE(page.sections(), (QStringList{"Battery 2", "Rotor", "Disabled Batteries"}));
    vehicle->parameterManager()->getParameter(-1, "BAT2_SOURCE")->setRawValue(7);
    // BAT2_SOURCE is a trigger, so this write reports a setup change as well.
    QCOMPARE(setupChanged.count(), 1);
    QCOMPARE(page.sections(), (QStringList{"Rotor", "Disabled Batteries"}));
}

void VehicleComponentSectionsTest::unreadableFiles()
{
    Vehicle *vehicle = start({"BATT_MONITOR"});
    QVERIFY(vehicle);
    // Announced before the page exists, because the warning comes when the file is read. Qt Test
    // also fails the test if an announced message never arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to open page definition: \":/autopilotPluginsTest/none.json\""));
    SectionsComponent missing(vehicle, QStringLiteral(":/autopilotPluginsTest/none.json"));
    QVERIFY(missing.sections().isEmpty());
    QVERIFY(missing.sectionKeywords().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to parse page definition: .*Broken.VehicleConfig.json"));
    SectionsComponent broken(vehicle, QStringLiteral(":/autopilotPluginsTest/Broken.VehicleConfig.json"));
    // The file exists but does not parse; the result is the same empty list as for a missing one.
    QVERIFY(broken.sections().isEmpty());
    // Read once: no second warning.
    QVERIFY(broken.sectionKeywords().isEmpty());
}

OBK_REGISTER_TEST(VehicleComponentSectionsTest);
#include "VehicleComponentSectionsTest.moc"
