#include "common/OBKTestMain.h"

#include "EventArguments.h"
#include "MAVLink/LibEvents/ArmingCheckCollector.h"
#include "MAVLink/LibEvents/MetadataParser.h"
#include "MAVLink/LibEvents/ParsedEvent.h"

#include <QtTest/QTest>

using events::ArmingCheckCollector;

namespace {

// Health components of the shipped test metadata: none 1, absolute_pressure 2,
// differential_pressure 4, gps 8. Mode groups: manual 1, altctl 2, posctl 4, mission 8, rtl 32.
constexpr uint32_t kGps = 8;
constexpr uint32_t kPressure = 2;

// Events of component 0 ("test2") of the shipped test metadata.
class Burst
{
public:
    Burst() { _loaded = _parser.loadFile(autopilotDataFile("mavlink-libevents/test.json").toStdString()); }
    bool loaded() const { return _loaded; }

    bool summary(uint8_t report, uint32_t errors, uint32_t warnings, uint32_t canArm, uint32_t canRun = 0)
    {
        return _feed(11047904, EventArguments().add(report).add(errors).add(warnings).add(canArm).add(canRun));
    }
    bool check(uint32_t modes, uint8_t logLevel = 3, uint32_t number = 10011251)
    {
        return _feed(number, EventArguments().add(modes).add(uint8_t(0)), logLevel);
    }
    bool health(uint8_t report, uint32_t present, uint32_t errors, uint32_t warnings)
    {
        return _feed(1914663, EventArguments().add(report).add(present).add(errors).add(warnings));
    }
    // An event of the default group (component 1): not for the collector.
    bool other() { return _feed((1u << 24) | 2306236, EventArguments()); }

    ArmingCheckCollector collector;

private:
    bool _feed(uint32_t number, const EventArguments &arguments, uint8_t logLevel = 6)
    {
        const std::unique_ptr<events::parser::ParsedEvent> event = _parser.parseEvent(arguments.raw(number, logLevel));
        return event && collector.handleEvent(*event);
    }

    events::parser::MetadataParser _parser;
    bool _loaded = false;
};

QStringList messages(const std::vector<events::CheckEntry> &checks)
{
    QStringList texts;
    for (const events::CheckEntry &check : checks) {
        texts.append(QString::fromStdString(check.message));
    }
    return texts;
}

} // namespace

// Health and arming-check bursts collected into reports and merged.
class ArmingCheckCollectorTest : public QObject
{
    Q_OBJECT

private slots:
    void checkBeforeSummaryIsDropped();
    void completeReport();
    void mismatchedReportCompletesNothing();
    void reportsMerge();
    void restartWaitsForASummary();
};

void ArmingCheckCollectorTest::checkBeforeSummaryIsDropped()
{
    Burst burst;
    QVERIFY(burst.loaded());
    QVERIFY(!burst.check(1));
    // Nor does a health summary complete a report whose arming-check summary never came: it would
    // be shown as valid with its checks missing.
    QVERIFY(!burst.health(0, 0, 0, 0));
    QVERIFY(burst.collector.results().modeGroups.empty());
    QVERIFY(burst.collector.results().checks.empty());
}

void ArmingCheckCollectorTest::completeReport()
{
    Burst burst;
    QVERIFY(burst.loaded());
    QVERIFY(!burst.summary(1, kGps, kPressure, 1 | 2, 2 | 8));
    QVERIFY(!burst.check(1 | 4, 3));
    QVERIFY(!burst.check(2, 4, 12689900));
    QVERIFY(burst.health(1, kGps | kPressure, kGps, 0));

    const events::CheckResults &results = burst.collector.results();
    QCOMPARE(messages(results.checks), (QStringList{"No valid global position estimate", "No valid altitude estimate"}));
    QCOMPARE(results.checks[0].affectedModeGroups, 5u);
    QCOMPARE(results.checks[1].logLevels, 4);

    // Entry 32 (rtl) lands at position 5; nothing fills position 4.
    QCOMPARE(results.modeGroups.size(), 6u);
    QCOMPARE(QString::fromStdString(results.modeGroups[3].name), "mission");
    QVERIFY(results.modeGroups[4].name.empty());
    QCOMPARE(QString::fromStdString(results.modeGroups[5].name), "rtl");
    QVERIFY(results.modeGroups[0].canArm && results.modeGroups[1].canArm && !results.modeGroups[2].canArm);
    QVERIFY(!results.modeGroups[0].canRun && results.modeGroups[1].canRun && results.modeGroups[3].canRun);

    const events::HealthComponentState &gps = results.healthComponents.at("gps");
    QCOMPARE(QString::fromStdString(gps.label), "GPS");
    QCOMPARE(gps.bit, kGps);
    QVERIFY(gps.armingCheck.error && !gps.armingCheck.warning);
    QVERIFY(gps.health.isPresent && gps.health.error && !gps.health.warning);
    const events::HealthComponentState &pressure = results.healthComponents.at("absolute_pressure");
    QVERIFY(pressure.armingCheck.warning && pressure.health.isPresent && !pressure.health.error);
    QVERIFY(!results.healthComponents.at("none").health.isPresent);

    QCOMPARE(messages(burst.collector.checksForModeGroup(2)), QStringList{"No valid global position estimate"});
    QCOMPARE(messages(burst.collector.checksForModeGroup(1)), QStringList{"No valid altitude estimate"});
    QCOMPARE(messages(burst.collector.checksForModeGroup(64)).size(), 1);
}

void ArmingCheckCollectorTest::mismatchedReportCompletesNothing()
{
    Burst burst;
    QVERIFY(burst.loaded());
    QVERIFY(!burst.summary(1, 0, 0, 1));
    QVERIFY(!burst.check(1));
    QVERIFY(!burst.health(2, 0, 0, 0));
    QVERIFY(burst.collector.results().modeGroups.empty());
    // Waiting for a summary again: the next check is dropped, and so is a health summary, which is
    // taken only while checks are expected.
    QVERIFY(!burst.check(1));
    QVERIFY(!burst.health(1, 0, 0, 0));
    QVERIFY(burst.collector.results().modeGroups.empty());
}

void ArmingCheckCollectorTest::reportsMerge()
{
    Burst burst;
    QVERIFY(burst.loaded());
    QVERIFY(!burst.summary(1, kGps, 0, 1 | 2));
    QVERIFY(!burst.check(1));
    QVERIFY(burst.health(1, kGps, 0, 0));
    QCOMPARE(burst.collector.results().healthComponents.at("gps").bit, kGps);

    QVERIFY(!burst.summary(2, 0, kGps, 2));
    QVERIFY(!burst.check(2, 4, 12689900));
    QVERIFY(burst.health(2, 0, 0, kGps));

    const events::CheckResults &results = burst.collector.results();
    QVERIFY(!results.modeGroups[0].canArm);
    QVERIFY(results.modeGroups[1].canArm);
    const events::HealthComponentState &gps = results.healthComponents.at("gps");
    QVERIFY(gps.armingCheck.error && gps.armingCheck.warning && gps.health.isPresent && gps.health.warning);
    QCOMPARE(gps.bit, 0u);
    QCOMPARE(messages(results.checks), (QStringList{"No valid global position estimate", "No valid altitude estimate"}));

    // Report 1 again replaces its earlier version.
    QVERIFY(!burst.summary(1, 0, 0, 1 | 2));
    QVERIFY(burst.health(1, 0, 0, 0));
    QCOMPARE(messages(burst.collector.results().checks), QStringList{"No valid altitude estimate"});
}

void ArmingCheckCollectorTest::restartWaitsForASummary()
{
    Burst burst;
    QVERIFY(burst.loaded());
    QVERIFY(!burst.summary(1, 0, 0, 1));
    QVERIFY(!burst.other());
    QVERIFY(!burst.check(1));
    burst.collector.restart();
    QVERIFY(!burst.check(2, 3, 12689900));
    // Events were lost: the health summary must not complete report 1 with only the first check.
    QVERIFY(!burst.health(1, 0, 0, 0));
    QVERIFY(burst.collector.results().checks.empty());
    // The next whole burst does, and replaces what the broken one had gathered.
    QVERIFY(!burst.summary(1, 0, 0, 1));
    QVERIFY(!burst.check(2, 3, 12689900));
    QVERIFY(burst.health(1, 0, 0, 0));
    QCOMPARE(messages(burst.collector.results().checks), QStringList{"No valid altitude estimate"});
}

OBK_REGISTER_TEST(ArmingCheckCollectorTest);
#include "ArmingCheckCollectorTest.moc"
