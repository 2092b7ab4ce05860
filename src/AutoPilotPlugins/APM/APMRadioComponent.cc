/*
 * Decides whether the radio is calibrated and watches the parameters that decision rests on. The
 * four mapping parameters name the channels, and the minimum, maximum and trim of those channels
 * are compared with their defaults. connectSetupTriggers starts the watch; after that each change
 * announces a possible new state and rebuilds the channel part of the watch, since a new mapping
 * points to other parameters.
 */
#include "APMRadioComponent.h"

#include "FactSystem/Fact.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

OBK_LOGGING_CATEGORY(APMRadioComponentLog, "AutoPilotPlugins.APM.APMRadioComponent")

APMRadioComponent::APMRadioComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, QObject *parent)
    : VehicleComponent(vehicle, autopilot, AutoPilotPlugin::KnownRadioVehicleComponent, parent)
    , _name(tr("Radio"))
    , _mapParams{QStringLiteral("RCMAP_ROLL"), QStringLiteral("RCMAP_PITCH"), QStringLiteral("RCMAP_YAW"),
                 QStringLiteral("RCMAP_THROTTLE")}
{
}

QString APMRadioComponent::description() const
{
    return tr("Configure transmitter calibration and channel assignment.");
}

QUrl APMRadioComponent::setupSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/RadioComponent.qml"));
}

QUrl APMRadioComponent::summaryQmlSource() const
{
    return QUrl::fromUserInput(QStringLiteral("qrc:/qml/Orbisk/VehicleSetup/APMRadioComponentSummary.qml"));
}

Fact *APMRadioComponent::_param(const QString &name) const
{
    // Returns null without a vehicle, a manager or the parameter, so callers can test a single
    // pointer.
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    return manager && manager->parameterExists(-1, name) ? manager->getParameter(-1, name) : nullptr;
}

bool APMRadioComponent::setupComplete() const
{
    QList<int> channels;
    for (const QString &name : _mapParams) {
        const Fact *fact = _param(name);
        // A missing mapping counts as channel 0, and one unmapped control is enough to make the
        // setup incomplete.
        const int channel = fact ? fact->rawValue().toInt() : 0;
        if (channel <= 0) {
            return false;
        }
        channels << channel;
    }
    for (int channel : channels) {
        const Fact *min = _param(QStringLiteral("RC%1_MIN").arg(channel));
        const Fact *max = _param(QStringLiteral("RC%1_MAX").arg(channel));
        const Fact *trim = _param(QStringLiteral("RC%1_TRIM").arg(channel));
        // One value off its default is enough. With roll on channel 1, an RC1_TRIM of 1512
        // completes the setup even if the rest are still 1100, 1900 and 1500. Calibration
        // parameters that do not exist are passed over.
        if ((min && min->rawValue().toInt() != 1100) || (max && max->rawValue().toInt() != 1900)
            || (trim && trim->rawValue().toInt() != 1500)) {
            return true;
        }
    }
    return false;
}

void APMRadioComponent::connectSetupTriggers()
{
    // The mapping connections last as long as the component and are made here, apart from the
    // channel watch, which is torn down and rebuilt.
    for (const QString &name : _mapParams) {
        if (Fact *fact = _param(name)) {
            (void)connect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged);
        }
    }
    _connectSetupTriggers();
}

void APMRadioComponent::_connectSetupTriggers()
{
    // Drops the old watch first, or channels no longer mapped would keep triggering. A parameter
    // destroyed in the meantime has become null and is skipped.
    for (const QPointer<Fact> &fact : std::as_const(_triggerFacts)) {
        if (fact) {
            (void)disconnect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged);
        }
    }
    _triggerFacts.clear();
    for (const QString &name : _mapParams) {
        const Fact *map = _param(name);
        if (!map) {
            continue;
        }
        const int channel = map->rawValue().toInt();
        for (const char *format : {"RC%1_MIN", "RC%1_MAX", "RC%1_TRIM"}) {
            if (Fact *fact = _param(QString::fromLatin1(format).arg(channel))) {
                // Two controls mapped to one channel meet the same parameter twice; the unique
                // connection keeps that to one call per change.
                _triggerFacts << fact;
                (void)connect(fact, &Fact::valueChanged, this, &APMRadioComponent::_triggerChanged, Qt::UniqueConnection);
            }
        }
    }
    qCDebug(APMRadioComponentLog) << "watching" << _triggerFacts.size() << "calibration parameters";
}

void APMRadioComponent::_triggerChanged()
{
    // The order does not affect listeners, because setupComplete reads the parameters afresh and
    // not the watch list.
    emit setupCompleteChanged();
    _connectSetupTriggers();
}
