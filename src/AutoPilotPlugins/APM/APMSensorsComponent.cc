/*
 * Judges from stored parameters whether compass and accelerometer are calibrated. Tables of
 * parameter names drive both the checks and the list of triggers, so an entry changed in a table
 * reaches both. setupComplete needs both checks to pass, and they treat zeros differently: one
 * zero offset fails a compass, while the accelerometer fails only when all its offsets are zero.
 */
#include "APMSensorsComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMSensorsComponentLog, "AutoPilotPlugins.APM.APMSensorsComponent")

namespace {
// The three compass tables share one index, so entry i of each must describe the same compass.
const char *const kSensorsCompassDevIds[] = {"COMPASS_DEV_ID", "COMPASS_DEV_ID2", "COMPASS_DEV_ID3"};
const char *const kSensorsCompassUse[] = {"COMPASS_USE", "COMPASS_USE2", "COMPASS_USE3"};
const char *const kSensorsCompassOffsets[3][3] = {{"COMPASS_OFS_X", "COMPASS_OFS_Y", "COMPASS_OFS_Z"},
                                    {"COMPASS_OFS2_X", "COMPASS_OFS2_Y", "COMPASS_OFS2_Z"},
                                    {"COMPASS_OFS3_X", "COMPASS_OFS3_Y", "COMPASS_OFS3_Z"}};
const char *const kSensorsAccelOffsets[] = {"INS_ACCOFFS_X", "INS_ACCOFFS_Y", "INS_ACCOFFS_Z"};
} // namespace

APMSensorsComponent::APMSensorsComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownSensorsVehicleComponent, parent)
    , _name(tr("Sensors"))
{
}

QString APMSensorsComponent::description() const
{
    return tr("Configure and calibrate compass, accelerometer, and other onboard sensors.");
}

double APMSensorsComponent::_value(const QString &name, double missing) const
{
    // The caller chooses the result for an absent parameter, and the same result covers having no
    // vehicle or no manager.
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager || !manager->parameterExists(-1, name)) {
        return missing;
    }
    return manager->getParameter(-1, name)->rawValue().toDouble();
}

bool APMSensorsComponent::compassSetupNeeded() const
{
    for (int i = 0; i < 3; ++i) {
        // A compass without a device ID or switched off is skipped. If its use parameter is absent
        // it counts as in use, because the fallback is 1.
        if (_value(QLatin1String(kSensorsCompassDevIds[i])) == 0 || _value(QLatin1String(kSensorsCompassUse[i]), 1) == 0) {
            continue;
        }
        for (const char *offset : kSensorsCompassOffsets[i]) {
            // A single zero axis marks the compass as uncalibrated: offsets of 12, 0 and -30 still
            // ask for setup. If all three compasses were skipped, none is needed.
            if (float(_value(QLatin1String(offset))) == 0.0f) {
                return true;
            }
        }
    }
    return false;
}

bool APMSensorsComponent::accelSetupNeeded() const
{
    for (const char *offset : kSensorsAccelOffsets) {
        // One non-zero axis proves a calibration, so 0, 0.02 and 0 passes here.
        if (float(_value(QLatin1String(offset))) != 0.0f) {
            return false;
        }
    }
    return true;
}

bool APMSensorsComponent::setupComplete() const
{
    return !compassSetupNeeded() && !accelSetupNeeded();
}

QUrl APMSensorsComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSensorsComponent.qml"));
}

QUrl APMSensorsComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMSensorsComponentSummary.qml"));
}

QStringList APMSensorsComponent::setupCompleteTriggerParams() const
{
    // Collects the names the two checks read: five for each of three compasses and three for the
    // accelerometer, 18 in all. Names are listed whether or not the vehicle has them. A parameter
    // added to a check must be added here too, or its changes would not be among the triggers.
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        names << QLatin1String(kSensorsCompassDevIds[i]) << QLatin1String(kSensorsCompassUse[i]);
        for (const char *offset : kSensorsCompassOffsets[i]) {
            names << QLatin1String(offset);
        }
    }
    for (const char *offset : kSensorsAccelOffsets) {
        names << QLatin1String(offset);
    }
    return names;
}
