/*
 * Builds the list of setup pages for a PX4 vehicle on request and tells which unfinished page
 * holds up another. vehicleComponents() needs the parameters to be ready; it creates the pages,
 * passes each through _append() to connect its triggers, and sorts the result by name. The page
 * pointers stored on the way are what prerequisiteSetup() consults later. Once the list holds
 * pages it is returned unchanged, so the conditions tested while building count only at that
 * moment. The image provider callback is shared by all instances and has to be installed before
 * the list is built to have an effect.
 */
#include "PX4AutoPilotPlugin.h"

#include "AutoPilotPlugins/Common/ESP8266Component.h"
#include "AutoPilotPlugins/Common/ESP8266ComponentController.h"
#include "AutoPilotPlugins/Common/JoystickComponent.h"
#include "AutoPilotPlugins/Common/MotorComponent.h"
#include "AutoPilotPlugins/Common/SyslinkComponent.h"
#include "AutoPilotPlugins/PX4/ActuatorComponent.h"
#include "AutoPilotPlugins/PX4/AirframeComponent.h"
#include "AutoPilotPlugins/PX4/FlightModesComponent.h"
#include "AutoPilotPlugins/PX4/PX4AirframeLoader.h"
#include "AutoPilotPlugins/PX4/PX4FlightBehavior.h"
#include "AutoPilotPlugins/PX4/PX4RadioComponent.h"
#include "AutoPilotPlugins/PX4/PX4TuningComponent.h"
#include "AutoPilotPlugins/PX4/PowerComponent.h"
#include "AutoPilotPlugins/PX4/SafetyComponent.h"
#include "AutoPilotPlugins/PX4/SensorsComponent.h"
#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Utilities/OBKAppMessages.h"
#include "Vehicle/Actuators/Actuators.h"
#include "Vehicle/Actuators/VehicleGeometryImageProvider.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <algorithm>

OBK_LOGGING_CATEGORY(PX4AutoPilotPluginLog, "Vehicle.Actuators.PX4AutoPilotPlugin")

namespace {
// The static sits inside the function so that it is constructed on first use, whatever the order
// in which other static objects are initialised. Returning a reference lets the setter replace the
// stored callback in place.
PX4AutoPilotPlugin::ImageProviderRegistrar &imageProviderRegistrar()
{
    static PX4AutoPilotPlugin::ImageProviderRegistrar registrar;
    return registrar;
}
} // namespace

void PX4AutoPilotPlugin::setImageProviderRegistrar(ImageProviderRegistrar registrar)
{
    // Replaces any earlier callback. Passing an empty function switches registration off, because
    // the caller tests the callback before using it.
    imageProviderRegistrar() = std::move(registrar);
}

PX4AutoPilotPlugin::PX4AutoPilotPlugin(Vehicle *vehicle, QObject *parent)
    : AutoPilotPlugin(vehicle, parent)
{
    // Without a vehicle the loader pointer keeps its null default, which the destructor can delete
    // without effect.
    if (!vehicle) {
        qWarning() << "Internal error";
        return;
    }
    _airframeLoader = new PX4AirframeLoader();
    PX4AirframeLoader::loadAirframeMetaData();
}

PX4AutoPilotPlugin::~PX4AutoPilotPlugin()
{
    // The loader is created without a parent, so no QObject tree frees it and it has to be deleted
    // here.
    delete _airframeLoader;
}

// Component id -1 addresses the vehicle's default component. A missing vehicle or parameter
// manager gives the same false as a missing parameter, so callers need no null checks of their
// own.
bool PX4AutoPilotPlugin::_defaultParamExists(const QString &name) const
{
    ParameterManager *manager = vehicle() ? vehicle()->parameterManager() : nullptr;
    return manager && manager->parameterExists(-1, name);
}

void PX4AutoPilotPlugin::_append(VehicleComponent *component)
{
    // Runs before the page enters the list, so a page obtained from the list already has its
    // triggers connected.
    component->connectSetupTriggers();
    _components.append(QVariant::fromValue(component));
}

const QVariantList &PX4AutoPilotPlugin::vehicleComponents()
{
    // An empty list counts as not built yet. A call that comes before the parameters are ready
    // therefore returns the empty list, and a later call tries again.
    if (!_components.isEmpty()) {
        return _components;
    }
    Vehicle *v = vehicle();
    if (!v) {
        qWarning() << "Internal error";
        return _components;
    }
    ParameterManager *manager = v->parameterManager();
    if (!manager || !manager->parametersReady()) {
        qWarning() << "Call to vehicleCompenents prior to parametersReady";
    } else {
        _airframeComponent = new AirframeComponent(v, this, this);
        _airframeComponent->setName(tr("Airframe"));
        _append(_airframeComponent);

        // Tests one bit of the base mode, whatever the other bits are: 128 + 32 = 160 contains the
        // flag (32) and leaves the sensors page out, while 128 alone keeps it.
        if (!(v->baseMode() & MAV_MODE_FLAG_HIL_ENABLED)) {
            _sensorsComponent = new SensorsComponent(v, this, this);
            _append(_sensorsComponent);
        }

        _radioComponent = new PX4RadioComponent(v, this, this);
        _radioComponent->setName(tr("Radio"));
        _append(_radioComponent);

        _flightModesComponent = new FlightModesComponent(v, this, this);
        _flightModesComponent->setName(tr("Flight Modes"));
        _append(_flightModesComponent);

        _powerComponent = new PowerComponent(v, this, this);
        _powerComponent->setName(tr("Power"));
        _append(_powerComponent);

        _appendMotorOrActuatorPage();

        _safetyComponent = new SafetyComponent(v, this, this);
        _safetyComponent->setName(tr("Safety"));
        _append(_safetyComponent);

        _tuningComponent = new PX4TuningComponent(v, this, this);
        _tuningComponent->setName(tr("PID Tuning"));
        _append(_tuningComponent);

        if (_defaultParamExists(QStringLiteral("SYS_VEHICLE_RESP"))) {
            _flightBehavior = new PX4FlightBehavior(v, this, this);
            _flightBehavior->setName(tr("Flight Behavior"));
            _append(_flightBehavior);
        }

        // Looks under the ESP8266's own component id instead of -1, since this parameter belongs
        // to that module and not to the default component.
        if (manager->parameterExists(ESP8266ComponentController::kComponentId, QStringLiteral("SW_VER"))) {
            _esp8266Component = new ESP8266Component(v, this, this);
            _append(_esp8266Component);
        }

        _joystickComponent = new JoystickComponent(v, this, this);
        _append(_joystickComponent);

        // Only with the parameters known: made earlier, it would be the whole list from then on.
        if (_defaultParamExists(QStringLiteral("SLNK_RADIO_CHAN"))) {
            _syslinkComponent = new SyslinkComponent(v, this, this);
            _append(_syslinkComponent);
        }
    }

    // Sorts by the translated names without regard to case, so the order can differ between
    // languages; "Flight Behavior" comes before "Flight Modes" because b precedes m. The casts are
    // not checked for null, so the list may hold nothing but VehicleComponent objects.
    std::sort(_components.begin(), _components.end(), [](const QVariant &a, const QVariant &b) {
        const auto *first = qobject_cast<VehicleComponent *>(a.value<QObject *>());
        const auto *second = qobject_cast<VehicleComponent *>(b.value<QObject *>());
        return first->name().toLower() < second->name().toLower();
    });
    return _components;
}

// Adds exactly one of two pages: the actuators page if the metadata is there, initialises and asks
// to be shown, otherwise the motor page. The vehicle is used unchecked, as vehicleComponents() has
// already tested it.
void PX4AutoPilotPlugin::_appendMotorOrActuatorPage()
{
    Vehicle *v = vehicle();
    Actuators *actuators = v->actuators();
    if (actuators && !actuators->initialized()) {
        actuators->init();
    }
    // Asks initialized() again because the init() call above may have failed; showUi() is
    // consulted only after it has succeeded.
    if (actuators && actuators->initialized() && actuators->showUi()) {
        qCDebug(PX4AutoPilotPluginLog) << "Actuators page WILL show (all conditions passed)";
        _actuatorComponent = new ActuatorComponent(v, this, actuators, this);
        _actuatorComponent->setName(tr("Actuators"));
        // Calling an empty std::function throws, so the provider is registered only if a callback
        // was installed. The page is added either way.
        if (imageProviderRegistrar()) {
            imageProviderRegistrar()(QStringLiteral("actuators"), GeometryImage::VehicleGeometryImageProvider::instance());
        }
        _append(_actuatorComponent);
        return;
    }
    qCDebug(PX4AutoPilotPluginLog) << "Actuators page will NOT show because:";
    if (!actuators) {
        qCDebug(PX4AutoPilotPluginLog) << "  - Vehicle did not provide actuators metadata via component information";
    } else if (actuators->initialized()) {
        qCDebug(PX4AutoPilotPluginLog) << "  - Condition 'show-ui-if' evaluated to false";
        qCDebug(PX4AutoPilotPluginLog) << "    (see 'Evaluating [show-ui-if]' log above for details)";
    } else {
        // noquote() keeps QDebug from putting the error text in quotation marks and escaping it.
        qCDebug(PX4AutoPilotPluginLog).noquote() << "  - Actuators initialization failed:" << actuators->initError();
    }
    qCDebug(PX4AutoPilotPluginLog) << "  → Using legacy Motor page instead";
    _motorComponent = new MotorComponent(v, this, AutoPilotPlugin::UnknownVehicleComponent, this);
    _append(_motorComponent);
}

// Returns the name of the page to finish first, or an empty string if nothing stands in the way.
// Only one name comes back even when several pages are unfinished.
QString PX4AutoPilotPlugin::prerequisiteSetup(VehicleComponent *component) const
{
    if (!component) {
        return QString();
    }
    // A page that was never built leaves its pointer null and so counts as no obstacle.
    const bool airframeUnfinished = _airframeComponent && !_airframeComponent->setupComplete();
    if (qobject_cast<FlightModesComponent *>(component)) {
        ParameterManager *manager = vehicle() ? vehicle()->parameterManager() : nullptr;
        // With the value 1 the flight modes page waits for nothing, not even an unfinished
        // airframe, so this test has to come before the other two.
        if (manager && manager->getParameter(-1, QStringLiteral("COM_RC_IN_MODE"))->rawValue().toInt() == 1) {
            return QString();
        }
        // The airframe is tested before the radio: with both unfinished the answer is the airframe
        // page, and the radio is named only once that is complete.
        if (airframeUnfinished) {
            return _airframeComponent->name();
        }
        if (_radioComponent && !_radioComponent->setupComplete()) {
            return _radioComponent->name();
        }
        return QString();
    }
    const bool needsAirframe = qobject_cast<PX4TuningComponent *>(component) || qobject_cast<PowerComponent *>(component) ||
                               qobject_cast<SafetyComponent *>(component) || qobject_cast<SensorsComponent *>(component);
    if (needsAirframe && airframeUnfinished) {
        return _airframeComponent->name();
    }
    return QString();
}

void PX4AutoPilotPlugin::parametersReadyPreChecks()
{
    AutoPilotPlugin::parametersReadyPreChecks();
    // The existence test comes first and also covers a missing vehicle or manager, so the second
    // operand can use the pointers directly.
    if (_defaultParamExists(QStringLiteral("SYS_HITL")) &&
        vehicle()->parameterManager()->getParameter(-1, QStringLiteral("SYS_HITL"))->rawValue().toBool()) {
        showAppMessage(tr("Warning: Hardware In The Loop (HITL) simulation is enabled for this vehicle."));
    }
}
