/*
 * Follows the joystick manager's active joystick and turns its state into the page's completeness,
 * status text and feature list. The manager comes from a static hook that is read once, in the
 * constructor, so the hook has to be installed before a component is built. From then on a change
 * signalled by the manager passes through _managerJoystickChanged() to _activeJoystickChanged(),
 * which moves the connections from the old joystick to the new one and emits the change signals.
 * The text getters cache nothing and read the joystick by name at each call.
 */
#include "JoystickComponent.h"

#include "FactSystem/Fact.h"

OBK_LOGGING_CATEGORY(JoystickComponentLog, "AutoPilotPlugins.JoystickComponent")

namespace {
std::function<QObject *()> &managerSource()
{
    // Built on the first call, so installing the hook does not depend on the order in which static
    // objects are initialised.
    static std::function<QObject *()> source;
    return source;
}
} // namespace

void JoystickComponent::setJoystickManagerSource(std::function<QObject *()> source)
{
    managerSource() = std::move(source);
}

JoystickComponent::JoystickComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownJoystickVehicleComponent, parent)
    , _name(tr("Joystick"))
{
    // An empty std::function throws when called, hence the test first; an unset hook and a hook
    // that returns null both leave the component without a manager.
    QObject *manager = managerSource() ? managerSource()() : nullptr;
    if (!manager) {
        qCDebug(JoystickComponentLog) << "no joystick manager";
        return;
    }
    // By name: the manager's signal carries a type of the joystick layer, so the joystick is read
    // from its property.
    _manager = manager;
    (void)connect(manager, SIGNAL(activeJoystickChanged(Joystick*)), this, SLOT(_managerJoystickChanged()));
    (void)connect(manager, SIGNAL(activeJoystickChanged(Joystick*)), this, SIGNAL(setupCompleteChanged()));
    // The signal tells only of later changes, so a joystick that is already active is picked up
    // here.
    _managerJoystickChanged();
}

void JoystickComponent::_managerJoystickChanged()
{
    _activeJoystickChanged(_manager ? _manager->property("activeJoystick").value<QObject *>() : nullptr);
}

QString JoystickComponent::description() const
{
    return tr("Configure axis calibration, button assignments, and input settings.");
}

QUrl JoystickComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/JoystickComponent.qml"));
}

QUrl JoystickComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/JoystickComponentSummary.qml"));
}

Fact *JoystickComponent::_calibratedFact() const
{
    if (!_joystick) {
        return nullptr;
    }
    // A missing property gives an invalid QVariant, which converts to a null pointer, so a
    // joystick without settings ends in null and not in a failed cast.
    const QObject *settings = _joystick->property("settings").value<QObject *>();
    return settings ? settings->property("calibrated").value<Fact *>() : nullptr;
}

void JoystickComponent::_activeJoystickChanged(QObject *joystick)
{
    if (_joystick) {
        // Must run before _joystick is cleared, because _calibratedFact() finds the old fact
        // through it; otherwise the old fact would go on signalling this component.
        if (Fact *calibrated = _calibratedFact()) {
            calibrated->disconnect(this);
        }
        _joystick->disconnect(this);
        _joystick = nullptr;
    }
    if (joystick) {
        _joystick = joystick;
        if (Fact *calibrated = _calibratedFact()) {
            (void)connect(calibrated, &Fact::rawValueChanged, this, &JoystickComponent::setupCompleteChanged);
            (void)connect(calibrated, &Fact::rawValueChanged, this, &JoystickComponent::_joystickCalibrationChanged);
        }
        (void)connect(joystick, SIGNAL(batteryStateChanged()), this, SLOT(_joystickBatteryChanged()));
    }
    emit activeJoystickChanged();
    emit joystickStatusChanged();
}

bool JoystickComponent::setupComplete() const
{
    const Fact *calibrated = _calibratedFact();
    // No joystick counts as complete, while a joystick whose calibrated fact can't be found counts
    // as incomplete.
    return !_joystick || (calibrated && calibrated->rawValue().toBool());
}

QString JoystickComponent::joystickStatusText() const
{
    if (!_joystick) {
        return tr("No joystick detected");
    }
    // Tested before calibration, so a device with no axes is never reported as needing it.
    if (_joystick->property("axisCount").toInt() == 0) {
        return tr("Buttons only");
    }
    if (!_joystick->property("requiresCalibration").toBool()) {
        return tr("Ready");
    }
    return setupComplete() ? tr("Calibrated") : tr("Needs calibration");
}

QString JoystickComponent::joystickFeaturesText() const
{
    if (!_joystick) {
        return QString();
    }
    QStringList features;
    const std::pair<const char *, QString> flags[] = {
        {"hasRumble", tr("Rumble")}, {"hasRumbleTriggers", tr("Trigger Rumble")}, {"hasLED", tr("LED")},
    };
    for (const auto &[property, text] : flags) {
        if (_joystick->property(property).toBool()) {
            features << text;
        }
    }
    // Sensors and touchpads are asked for, not properties.
    const std::pair<const char *, QString> sensors[] = {{"hasGyroscope", tr("Gyro")}, {"hasAccelerometer", tr("Accel")}};
    for (const auto &[method, text] : sensors) {
        bool has = false;
        // The call returns false when the joystick has no such invokable method, and the feature
        // is then left out. A direct connection is needed because a queued call can't hand back a
        // return value.
        if (QMetaObject::invokeMethod(_joystick.data(), method, Qt::DirectConnection, Q_RETURN_ARG(bool, has)) && has) {
            features << text;
        }
    }
    int touchpads = 0;
    if (QMetaObject::invokeMethod(_joystick.data(), "touchpadCount", Qt::DirectConnection, Q_RETURN_ARG(int, touchpads))
        && touchpads > 0) {
        features << tr("Touchpad");
    }
    return features.join(QStringLiteral(", "));
}
