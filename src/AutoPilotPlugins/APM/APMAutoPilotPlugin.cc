/*
 * Builds the list of setup pages for an ArduPilot vehicle, tells which page must be finished
 * before another, and warns about one board. vehicleComponents() fills _components through
 * _append() according to vehicle type, firmware version and existing parameters, then sorts it;
 * later calls return that same list. prerequisiteSetup() compares against the page pointers set by
 * this build, so until then its answer is an empty string. _checkForBadCubeBlack() works apart
 * from the pages: it recognises the board by its serial port and leaves the parameter test to
 * badCubeBlackParameters().
 */
#include "APMAutoPilotPlugin.h"

#include "APMAirframeComponent.h"
#include "APMAdvancedTuningCopterComponent.h"
#include "APMAirspeedComponent.h"
#include "APMESCComponent.h"
#include "APMFailsafesComponent.h"
#include "APMFlightSafetyComponent.h"
#include "APMFlightModesComponent.h"
#include "APMGimbalComponent.h"
#include "APMHeliComponent.h"
#include "APMLightsComponent.h"
#include "APMLoggingComponent.h"
#include "APMMotorComponent.h"
#include "APMPowerComponent.h"
#include "APMRadioComponent.h"
#include "APMRemoteSupportComponent.h"
#include "APMSensorsComponent.h"
#include "APMServoComponent.h"
#include "APMSubFrameComponent.h"
#include "APMTuningComponent.h"
#include "AutoPilotPlugins/Common/ESP8266Component.h"
#include "AutoPilotPlugins/Common/ESP8266ComponentController.h"
#include "AutoPilotPlugins/Common/JoystickComponent.h"
#include "AutoPilotPlugins/Common/ScriptingComponent.h"
#include "Comms/LinkConfiguration.h"
#include "Comms/LinkInterface.h"
#include "Comms/OBKSerialPortInfo.h"
#include "Comms/SerialConfiguration.h"
#include "Comms/SerialLink.h"
#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "Vehicle/VehicleSupports.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(APMAutoPilotPluginLog, "AutoPilotPlugins.APM.apmautopilotplugin")

APMAutoPilotPlugin::APMAutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
}

// Connects the page's setup triggers before the page enters the list, so no listed page lacks
// them. Pages are wrapped in QVariant because the list is handed out as a QVariantList; the sort
// in vehicleComponents() has to unwrap them again.
void APMAutoPilotPlugin::_append(VehicleComponent *component)
{
    component->connectSetupTriggers();
    _components.append(QVariant::fromValue(component));
}

const QVariantList &APMAutoPilotPlugin::vehicleComponents()
{
    // A non-empty list marks the build as done. Pages are not chosen anew when a parameter appears
    // later.
    if (!_components.isEmpty()) {
        return _components;
    }
    Vehicle *v = vehicle();
    // Several pages below depend on which parameters exist, so an early build would fix a list
    // that lacks them. Returning the still empty list lets a later call build it.
    if (!v || !v->parameterManager() || !v->parameterManager()->parametersReady()) {
        qCWarning(APMAutoPilotPluginLog) << "Call to vehicleComponents prior to parametersReady";
        return _components;
    }

    _airframeComponent = new APMAirframeComponent(v, this, this);
    _append(_airframeComponent);
    // Without radio support _radioComponent stays null, and prerequisiteSetup() then skips its
    // radio test.
    if (v->supports() && v->supports()->radio()) {
        _radioComponent = new APMRadioComponent(v, this, this);
        _append(_radioComponent);
    }
    // Subs from 3.5 on set their modes elsewhere.
    const bool sub = OBKMAVLink::vehicleClass(v->vehicleType()) == OBKMAVLink::VehicleClassSub;
    if (!sub || v->versionCompare(3, 5, 0) < 0) {
        _flightModesComponent = new APMFlightModesComponent(v, this, this);
        _append(_flightModesComponent);
    }
    _sensorsComponent = new APMSensorsComponent(v, this, this);
    _append(_sensorsComponent);
    ParameterManager *parameters = v->parameterManager();
    if (parameters->parameterExists(-1, QStringLiteral("ARSPD_TYPE"))) {
        _airspeedComponent = new APMAirspeedComponent(v, this, this);
        _append(_airspeedComponent);
    }
    _powerComponent = new APMPowerComponent(v, this, this);
    _append(_powerComponent);
    _escComponent = new APMESCComponent(v, this, this);
    _append(_escComponent);
    // A sub on 3.5.2, for example, gets neither the flight modes page nor this motor page, but
    // does get the sub frame page further down; from 3.5.3 on it has the motor page too.
    if (!sub || v->versionCompare(3, 5, 3) >= 0) {
        // Pages appended without a member pointer, like this one, match nothing in
        // prerequisiteSetup() and so never have a prerequisite.
        _append(new APMMotorComponent(v, this, this));
    }
    if (parameters->parameterExists(-1, QStringLiteral("SERVO1_MIN"))) {
        _append(new APMServoComponent(v, this, this));
    }
    _flightSafetyComponent = new APMFlightSafetyComponent(v, this, this);
    _append(_flightSafetyComponent);
    _append(new APMFailsafesComponent(v, this, this));
    const int mavType = v->vehicleType();
    if (mavType == MAV_TYPE_HELICOPTER && v->versionCompare(4, 0, 0) >= 0) {
        _append(new APMHeliComponent(v, this, this));
    }
    if (!sub) {
        _tuningComponent = new APMTuningComponent(v, this, this);
        _append(_tuningComponent);
    }
    if (OBKMAVLink::vehicleClass(mavType) == OBKMAVLink::VehicleClassMultiRotor) {
        _append(new APMAdvancedTuningCopterComponent(v, this, this));
    }
    _append(new APMGimbalComponent(v, this, this));
    if (sub) {
        _append(new APMLightsComponent(v, this, this));
        if (v->versionCompare(3, 5, 0) >= 0) {
            _append(new APMSubFrameComponent(v, this, this));
        }
    }
    // Looked up under the ESP8266's own component id instead of the -1 used for the other
    // parameters.
    if (parameters->parameterExists(ESP8266ComponentController::kComponentId, QStringLiteral("SW_VER"))) {
        _append(new ESP8266Component(v, this, this));
    }
    _append(new APMLoggingComponent(v, this, this));
    _append(new APMRemoteSupportComponent(v, this, this));
    _joystickComponent = new JoystickComponent(v, this, this);
    _append(_joystickComponent);
    _append(new ScriptingComponent(v, this, this));

    // The order of creation above does not decide the final order. Names are compared in lower
    // case so that capitals, as in "ESC", do not affect the place. The casts are used without a
    // null check because _append() takes nothing but VehicleComponent pointers.
    std::sort(_components.begin(), _components.end(), [](const QVariant &a, const QVariant &b) {
        const auto *first = qobject_cast<VehicleComponent *>(a.value<QObject *>());
        const auto *second = qobject_cast<VehicleComponent *>(b.value<QObject *>());
        return first->name().toLower() < second->name().toLower();
    });
    return _components;
}

// Returns the name of the page to finish first, or an empty string when nothing stands in the way.
QString APMAutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    const bool airframeUnfinished = _airframeComponent && !_airframeComponent->setupComplete();
    // The null test matters: page pointers may be unset, and a null argument would otherwise equal
    // them. Flight modes wait for the frame and then the radio. With both unfinished the frame's
    // name is returned, and once the frame is done the radio's name follows; the radio page itself
    // waits for the frame as well.
    if (component && component == _flightModesComponent) {
        if (airframeUnfinished) {
            return _airframeComponent->name();
        }
        if (_radioComponent && !_radioComponent->setupComplete()) {
            return _radioComponent->name();
        }
        return QString();
    }
    // Pages built on the frame's outputs wait for the frame.
    const bool needsFrame =
        component && (component == _radioComponent || component == _powerComponent || component == _escComponent
                      || component == _sensorsComponent || component == _flightSafetyComponent
                      || component == _airspeedComponent || component == _tuningComponent);
    if (needsFrame && airframeUnfinished) {
        return _airframeComponent->name();
    }
    return QString();
}

void APMAutoPilotPlugin::_checkForBadCubeBlack(bool parametersReady)
{
    Vehicle *v = vehicle();
    if (!parametersReady || !v) {
        return;
    }
    // Holding the shared pointer keeps the link alive until the function returns.
    const std::shared_ptr<LinkInterface> link = v->primaryLink();
    if (!link || !link->linkConfiguration() || link->linkConfiguration()->linkType() != LinkConfiguration::TypeSerial
        || !qobject_cast<SerialLink *>(link.get())) {
        return;
    }
    const auto *serial = qobject_cast<const SerialConfiguration *>(link->linkConfiguration().get());
    if (!serial) {
        return;
    }
    QString description;
    for (const OBKSerialPortInfo::PortData &port : OBKSerialPortInfo::availablePortData()) {
        // The configured name may be either the full system location or the short port name, such
        // as /dev/ttyACM0 or ttyACM0, so both are compared.
        if (port.systemLocation == serial->portName() || port.portName == serial->portName()) {
            description = port.description;
            break;
        }
    }
    // A port that was not found leaves the description empty, which also ends the check here.
    if (!description.contains(QLatin1String("CubeBlack"))) {
        return;
    }
    if (badCubeBlackParameters(v->parameterManager())) {
        // Sites point this at the maker's bulletin post; the program carries no address of its own.
        QString link = qEnvironmentVariable("OBK_SERVICE_BULLETIN_URL");
        // An unset variable and one set to empty text both read as empty, so either way the
        // message names the forum in words.
        if (link.isEmpty()) {
            link = tr("the board maker's support forum");
        }
        showAppMessage(tr("WARNING: The flight board you are using has a critical service bulletin against it which "
                          "advises against flying. For details see: ")
                       + link);
    }
}

// Existence is tested before any value is read, so one missing parameter gives false. With both
// ids 0, a mask of 7 gives true and a mask of 3 gives false; a nonzero id for either sensor also
// gives false.
bool APMAutoPilotPlugin::badCubeBlackParameters(ParameterManager *manager)
{
    if (!manager) {
        return false;
    }
    const QString acc3 = QStringLiteral("INS_ACC3_ID");
    const QString gyr3 = QStringLiteral("INS_GYR3_ID");
    const QString mask = QStringLiteral("INS_ENABLE_MASK");
    if (!manager->parameterExists(-1, acc3) || !manager->parameterExists(-1, gyr3) || !manager->parameterExists(-1, mask)) {
        return false;
    }
    // The third IMU is enabled but reports no device: the failure the bulletin is about.
    return manager->getParameter(-1, acc3)->rawValue().toInt() == 0 && manager->getParameter(-1, gyr3)->rawValue().toInt() == 0
           && manager->getParameter(-1, mask)->rawValue().toInt() >= 7;
}
