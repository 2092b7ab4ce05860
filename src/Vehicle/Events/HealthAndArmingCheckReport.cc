/*
 * Turns the autopilot's collected check results into the properties the interface reads. An
 * accepted update rebuilds the problem list for the given mode group, works out the arm, takeoff
 * and mission flags and the GPS colour, and ends with a single updated signal, so listeners see
 * one consistent state. setModeGroups has to supply the takeoff and mission groups beforehand;
 * while they are -1 those two flags keep their last value.
 */
#include "HealthAndArmingCheckReport.h"

#include "EventHandler.h"
#include "HealthAndArmingCheckProblem.h"
#include "MAVLink/LibEvents/ArmingCheckCollector.h"
#include "MAVLink/LibEvents/EventDefinitions.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(HealthAndArmingCheckReportLog, "MAVLink.LibEvents.HealthAndArmingCheckReport")

namespace {

constexpr uint8_t kAutopilotComponentId = 1;

bool canArmInGroup(const events::CheckResults &results, int group)
{
    // A group out of range counts as not able to arm: with three groups, 3 and -1 both give false.
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return group >= 0 && size_t(group) < results.modeGroups.size() && results.modeGroups[size_t(group)].canArm;
}

} // namespace

HealthAndArmingCheckReport::HealthAndArmingCheckReport(QObject *parent)
    : QObject(parent)
    , _problemsForCurrentMode(new QmlObjectListModel(this))
{
}

HealthAndArmingCheckReport::~HealthAndArmingCheckReport() = default;

void HealthAndArmingCheckReport::setModeGroups(int takeoffModeGroup, int missionModeGroup)
{
    _takeoffModeGroup = takeoffModeGroup;
    _missionModeGroup = missionModeGroup;
}

void HealthAndArmingCheckReport::update(uint8_t componentId, const EventHandler &handler, int modeGroup)
{
    if (componentId != kAutopilotComponentId) {
        return;
    }
    // Without a group the previous report stays as it is and no signal is sent.
    if (modeGroup == -1) {
        qCWarning(HealthAndArmingCheckReportLog) << "Flight mode group not set";
        return;
    }
    const events::ArmingCheckCollector &collector = handler.healthAndArmingCheckResults();
    const events::CheckResults &results = collector.results();

    _supported = true;
    _problemsForCurrentMode->clearAndDeleteContents();
    _hasWarningsOrErrors = false;

    for (const events::CheckEntry &check : collector.checksForModeGroup(modeGroup)) {
        const int level = events::externalLogLevel(check.logLevels);
        QString severity;
        // Lower levels are more severe: up to 3 is an error, 4 is a warning, and from 5 on the
        // severity stays empty and the flag is left alone.
        if (level <= 3) {
            severity = QStringLiteral("error");
        } else if (level == 4) {
            severity = QStringLiteral("warning");
        }
        _hasWarningsOrErrors = _hasWarningsOrErrors || !severity.isEmpty();
        QString description = QString::fromStdString(check.description);
        description.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        _problemsForCurrentMode->append(
            new HealthAndArmingCheckProblem(QString::fromStdString(check.message), description, severity, this));
    }

    _canArm = canArmInGroup(results, modeGroup);
    if (_takeoffModeGroup != -1) {
        _canTakeoff = canArmInGroup(results, _takeoffModeGroup);
    }
    if (_missionModeGroup != -1) {
        _canStartMission = canArmInGroup(results, _missionModeGroup);
    }

    const auto gps = results.healthComponents.find("gps");
    // Without a "gps" component the last colour stays. Either of the two states can raise it, and
    // errors outrank warnings.
    if (gps != results.healthComponents.end()) {
        const events::HealthComponentState &state = gps->second;
        if (state.health.error || state.armingCheck.error) {
            _gpsState = QStringLiteral("red");
        } else if (state.health.warning || state.armingCheck.warning) {
            _gpsState = QStringLiteral("yellow");
        } else {
            _gpsState = QStringLiteral("green");
        }
    }
    emit updated();
}
