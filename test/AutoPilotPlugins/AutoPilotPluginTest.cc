/*
 * Tests how a plug-in derives the vehicle's setup state from its pages, when it reminds the user,
 * and how it finds a page by kind. FakePlugin supplies a page list that the tests fill through
 * add(), and each FakeComponent answers with whatever the test stored in it.
 * parametersReadyPreChecks() makes the plug-in ask the pages, store the result and raise the
 * reminder; later a page's setupCompleteChanged makes it ask again. An AppMessageRecorder has to
 * exist before that call to catch the reminder.
 */
#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include "AutoPilotPlugins/AutoPilotPlugin.h"
#include "AutoPilotPlugins/GenericAutoPilotPlugin.h"
#include "AutoPilotPlugins/VehicleComponent.h"
#include "Vehicle/Vehicle.h"
#include "common/OBKTestHelpers.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A page whose state the test sets; counts how often its state is asked for.
class FakeComponent : public VehicleComponent
{
public:
    FakeComponent(AutoPilotPlugin *plugin, AutoPilotPlugin::KnownVehicleComponent kind, bool complete, bool needsSetup = true)
        : VehicleComponent(nullptr, plugin, kind, plugin)
        , complete(complete)
        , needsSetup(needsSetup)
    {
    }

    QString name() const override { return QStringLiteral("Fake"); }
    QString iconResource() const override { return QString(); }
    bool requiresSetup() const override { return needsSetup; }
    bool setupComplete() const override
    {
        ++asked;
        return complete;
    }
    QUrl setupSource() const override { return QUrl(); }
    QUrl summaryQmlSource() const override { return QUrl(); }
    QStringList setupCompleteTriggerParams() const override { return {}; }

    bool complete;
    bool needsSetup;
    // Mutable because setupComplete() is const and still has to count its calls.
    mutable int asked = 0;
};

class FakePlugin : public AutoPilotPlugin
{
public:
    // Without a vehicle the reminder is still raised, which lets most tests do without one;
    // onlyTheActiveVehicleReminds() passes real vehicles.
    explicit FakePlugin(Vehicle *vehicle = nullptr)
        : AutoPilotPlugin(vehicle, nullptr)
    {
    }
    // Returns a reference to the member, so pages added later are seen by the next call.
    const QVariantList &vehicleComponents() override { return components; }
    QString prerequisiteSetup(VehicleComponent *) const override { return QString(); }

    FakeComponent *add(AutoPilotPlugin::KnownVehicleComponent kind, bool complete, bool needsSetup = true)
    {
        auto *component = new FakeComponent(this, kind, complete, needsSetup);
        // A variant records the declared pointer type, so the page is stored as its base class,
        // the type a page list carries.
        components << QVariant::fromValue(static_cast<VehicleComponent *>(component));
        return component;
    }

    QVariantList components;
};

// Compared word for word with what the plug-in raises, so a change of wording there has to be made
// here as well.
const QString kRemainText =
    QStringLiteral("Configuration tasks remain before this vehicle is ready to fly. See Vehicle Configuration for details.");

} // namespace

// The vehicle-wide setup state and the page lookup, on pages whose state the test sets.
class AutoPilotPluginTest : public QObject
{
    Q_OBJECT

private slots:
    // The fake pages have no vehicle, which their base warns about.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("AutoPilotPlugins.VehicleComponent.warning=false")); }
    void setupCompleteFollowsPages_data();
    void setupCompleteFollowsPages();
    void refreshConnectsPagesOnce();
    void findKnownComponent();
    void onlyTheActiveVehicleReminds();
};

// The two lists run in parallel: entry i of each describes page i.
void AutoPilotPluginTest::setupCompleteFollowsPages_data()
{
    QTest::addColumn<QList<bool>>("complete");
    QTest::addColumn<QList<bool>>("needsSetup");
    QTest::addColumn<bool>("expected");
    // With nothing left unfinished, an empty page list counts as complete.
    QTest::newRow("no pages") << QList<bool>{} << QList<bool>{} << true;
    QTest::newRow("all finished") << QList<bool>{true, true} << QList<bool>{true, false} << true;
    // A page that needs no setup still counts when it says it is unfinished.
    QTest::newRow("one unfinished") << QList<bool>{false, true} << QList<bool>{false, true} << false;
}

void AutoPilotPluginTest::setupCompleteFollowsPages()
{
    QFETCH(QList<bool>, complete);
    QFETCH(QList<bool>, needsSetup);
    QFETCH(bool, expected);
    AppMessageRecorder messages;
    FakePlugin plugin;
    for (int i = 0; i < complete.size(); ++i) {
        plugin.add(AutoPilotPlugin::UnknownVehicleComponent, complete.at(i), needsSetup.at(i));
    }
    // The state is false until the first pre-check, even in the rows that end up complete; it is
    // not worked out on demand.
    QVERIFY(!plugin.setupComplete());
    plugin.parametersReadyPreChecks();
    QCOMPARE(plugin.setupComplete(), expected);
    QCOMPARE(messages.texts(), expected ? QStringList() : QStringList{kRemainText});
}

void AutoPilotPluginTest::refreshConnectsPagesOnce()
{
    AppMessageRecorder messages;
    FakePlugin plugin;
    FakeComponent *page = plugin.add(AutoPilotPlugin::KnownRadioVehicleComponent, false);
    // A list element that is no page is skipped with a warning.
    plugin.components << QVariant::fromValue(static_cast<QObject *>(&plugin));
    // One registration covers one warning, and each pass over the pages warns about the wrong
    // element anew. That makes three in this test: two loads and the recalculation.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Incorrectly typed VehicleComponent"));
    plugin.parametersReadyPreChecks();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Incorrectly typed VehicleComponent"));
    plugin.parametersReadyPreChecks();
    // The reminder comes with each load that finds setup unfinished, not just the first.
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY(!plugin.setupComplete());

    // The page finishes: one recalculation, whatever the number of parameter loads before.
    QSignalSpy changed(&plugin, &AutoPilotPlugin::setupCompleteChanged);
    page->complete = true;
    // The loads have asked the page already, so the count restarts here. The new state is set
    // before the signal, which carries no value and only makes the plug-in ask again.
    page->asked = 0;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Incorrectly typed VehicleComponent"));
    emit page->setupCompleteChanged();
    // Two loads came before. Had each connected the page again, one signal would ask twice and
    // this would read 2.
    QCOMPARE(page->asked, 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY(plugin.setupComplete());
}

void AutoPilotPluginTest::findKnownComponent()
{
    FakePlugin plugin;
    // Placed ahead of the radio page so that the lookup has to pass over a page that does not
    // match.
    plugin.add(AutoPilotPlugin::UnknownVehicleComponent, true);
    FakeComponent *radio = plugin.add(AutoPilotPlugin::KnownRadioVehicleComponent, true);
    QCOMPARE(plugin.findKnownVehicleComponent(AutoPilotPlugin::KnownRadioVehicleComponent), radio);
    QVERIFY(plugin.knownVehicleComponentAvailable(AutoPilotPlugin::KnownRadioVehicleComponent));
    QVERIFY(!plugin.findKnownVehicleComponent(AutoPilotPlugin::KnownPowerVehicleComponent));
    // Pages of unknown kind exist, yet the unknown kind finds none.
    QVERIFY(!plugin.findKnownVehicleComponent(AutoPilotPlugin::UnknownVehicleComponent));

    // A firmware without a plug-in of its own gets the joystick page, built once.
    GenericAutoPilotPlugin generic(nullptr);
    QVERIFY(generic.knownVehicleComponentAvailable(AutoPilotPlugin::KnownJoystickVehicleComponent));
    // The lookup above has already used the page list; a second page here would mean that it is
    // built again on each request.
    QCOMPARE(generic.vehicleComponents().size(), 1);
    QCOMPARE(generic.vehicleComponents().first().value<QObject *>(),
             generic.findKnownVehicleComponent(AutoPilotPlugin::KnownJoystickVehicleComponent));
    QCOMPARE(generic.prerequisiteSetup(generic.findKnownVehicleComponent(AutoPilotPlugin::KnownJoystickVehicleComponent)), QString());
}

void AutoPilotPluginTest::onlyTheActiveVehicleReminds()
{
    Vehicle active(MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR);
    Vehicle other(MAV_AUTOPILOT_ARDUPILOTMEGA, MAV_TYPE_FIXED_WING);
    OBKTest::setActiveVehicleNow(&active);
    // Runs on the way out, also after a failed check. Locals are destroyed in reverse order, so
    // the active vehicle is cleared while `active` still exists.
    const auto noneActive = qScopeGuard([] { OBKTest::setActiveVehicleNow(nullptr); });
    AppMessageRecorder messages;
    FakePlugin otherPlugin(&other);
    otherPlugin.add(AutoPilotPlugin::UnknownVehicleComponent, false);
    FakePlugin activePlugin(&active);
    activePlugin.add(AutoPilotPlugin::UnknownVehicleComponent, false);

    // A crowd would raise one box per vehicle: the others' state shows in their setup view.
    otherPlugin.parametersReadyPreChecks();
    // The state is still worked out for the vehicle that is not active; only the message is held
    // back.
    QVERIFY(!otherPlugin.setupComplete());
    QVERIFY(messages.texts().isEmpty());
    activePlugin.parametersReadyPreChecks();
    // Exactly one text in total, so the reminder is the active vehicle's.
    QCOMPARE(messages.texts(), QStringList{kRemainText});
}

OBK_REGISTER_TEST(AutoPilotPluginTest);
#include "AutoPilotPluginTest.moc"
