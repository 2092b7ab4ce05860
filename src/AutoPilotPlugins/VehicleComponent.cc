/*
 * Supplies what setup pages have in common: the signals that tell when setup or sections may have
 * changed, and the sections read from a JSON page definition. The definition is read at most once
 * per object, into mutable members that hold the titles, the keywords and the rules tying repeated
 * sections to their enable parameters. connectSetupTriggers() fills this cache and subscribes to
 * the parameters, and sections() applies the current parameter values to a copy of the cached
 * titles on each call. The number of repeated instances is fixed at that one reading, so the
 * vehicle's parameters have to be loaded by then.
 */
#include "VehicleComponent.h"

#include "FactSystem/Fact.h"
#include "MAVLink/OBKMAVLink.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

OBK_LOGGING_CATEGORY(VehicleComponentLog, "AutoPilotPlugins.VehicleComponent")

namespace {

// ArduPilot numbers batteries BATT_, BATT2_ .. BATT9_, then BATTA_ on.
constexpr int kMaxApmBatteries = 16;

// The index counts from 0. With the prefix "BATT", index 0 gives "BATT_", 1 gives "BATT2_" and 8
// gives "BATT9_"; from 9 on, 56 + index is a letter's character code, so 9 gives 65, "BATTA_", and
// the last index, 15, gives 71, "BATTG_".
QString apmBatteryPrefix(const QString &prefix, int index)
{
    if (index == 0) {
        return prefix + QLatin1Char('_');
    }
    if (index <= 8) {
        return prefix + QString::number(index + 1) + QLatin1Char('_');
    }
    return prefix + QChar(56 + index) + QLatin1Char('_');
}

// Matches the prefixes except for the first battery, whose label is "1" although its parameters
// carry no number.
QString apmBatteryLabel(int index)
{
    return index <= 8 ? QString::number(index + 1) : QString(QChar(56 + index));
}

} // namespace

VehicleComponent::VehicleComponent(Vehicle *vehicle, AutoPilotPlugin *autopilot, AutoPilotPlugin::KnownVehicleComponent kind,
                                   QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
    , _autopilot(autopilot)
    , _known(kind)
{
    // Only logs; the object is still constructed, which is why the methods below test _vehicle
    // before using it.
    if (!vehicle || !autopilot) {
        qCWarning(VehicleComponentLog) << "Internal error";
    }
}

VehicleComponent::~VehicleComponent() = default;

bool VehicleComponent::sectionSetupComplete(const QString &section) const
{
    Q_UNUSED(section)
    return true;
}

void VehicleComponent::addSummaryQmlComponent(QQmlContext *context, QQuickItem *parent)
{
    Q_UNUSED(context)
    Q_UNUSED(parent)
}

// The new value is ignored. The signal makes listeners read setupComplete again, and the page then
// works out its answer itself.
void VehicleComponent::_triggerUpdated(const QVariant &value)
{
    Q_UNUSED(value)
    emit setupCompleteChanged();
}

// Checks vehicle, manager and parameter in that order. The code below calls it before
// getParameter(), so a parameter the firmware lacks is skipped instead of being fetched.
bool VehicleComponent::_hasParameter(const QString &name) const
{
    return _vehicle && _vehicle->parameterManager() && _vehicle->parameterManager()->parameterExists(-1, name);
}

// Each call adds its connections anew, so a second call would make every change signal twice.
void VehicleComponent::connectSetupTriggers()
{
    for (const QString &name : setupCompleteTriggerParams()) {
        if (_hasParameter(name)) {
            (void)connect(_vehicle->parameterManager()->getParameter(-1, name), &Fact::valueChanged, this,
                          &VehicleComponent::_triggerUpdated);
        }
    }
    // The rules walked below are made by this call; without it the loop would find none and
    // changes of the enable parameters would go unnoticed.
    _ensureSectionsCached();
    for (const SectionEnableRule &rule : std::as_const(_repeatRules)) {
        for (const QString &name : rule.enableParams) {
            if (_hasParameter(name)) {
                (void)connect(_vehicle->parameterManager()->getParameter(-1, name), &Fact::valueChanged, this,
                              &VehicleComponent::sectionsChanged);
            }
        }
    }
}

// Lets a section through unless a known restriction rules it out: an empty or unknown "onlyFor"
// and a missing vehicle all give true. If MODE1 exists on a vehicle reporting a multirotor frame,
// "roverFirmware" matches and "multiRotor" does not.
bool VehicleComponent::_sectionForThisVehicle(const QString &onlyFor) const
{
    if (onlyFor.isEmpty() || !_vehicle) {
        return true;
    }
    // Rover firmware is told by its mode parameters, whatever the frame it reports.
    const bool roverFirmware = _hasParameter(QStringLiteral("MODE1"));
    const OBKMAVLink::VehicleClass_t vehicleClass = OBKMAVLink::vehicleClass(_vehicle->vehicleType());
    if (onlyFor == QLatin1String("roverFirmware")) {
        return roverFirmware;
    }
    if (onlyFor == QLatin1String("multiRotor")) {
        return !roverFirmware && vehicleClass == OBKMAVLink::VehicleClassMultiRotor;
    }
    if (onlyFor == QLatin1String("fixedWing")) {
        return !roverFirmware && vehicleClass == OBKMAVLink::VehicleClassFixedWing;
    }
    return true;
}

void VehicleComponent::_ensureSectionsCached() const
{
    if (_sectionsCached) {
        return;
    }
    // Set before any work, so a missing or malformed file is reported once and not opened again at
    // each call. The sections then stay empty.
    _sectionsCached = true;
    const QString path = vehicleConfigJson();
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(VehicleComponentLog) << "Failed to open page definition:" << path;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(VehicleComponentLog) << "Failed to parse page definition:" << path << error.errorString();
        return;
    }
    const QJsonObject root = document.object();
    const QJsonObject constants = root.value(QStringLiteral("constants")).toObject();
    const bool haveParams = _vehicle && _vehicle->parameterManager();

    for (const QJsonValue &value : root.value(QStringLiteral("sections")).toArray()) {
        const QJsonObject section = value.toObject();
        const QString title = section.value(QStringLiteral("title")).toString();
        // The title serves as section name and as keyword map key, so a section without one is
        // dropped.
        if (title.isEmpty() || !_sectionForThisVehicle(section.value(QStringLiteral("onlyFor")).toString())) {
            continue;
        }
        QStringList keywords{title};
        for (const QJsonValue &keyword : section.value(QStringLiteral("keywords")).toArray()) {
            keywords << keyword.toString();
        }
        for (const QJsonValue &control : section.value(QStringLiteral("controls")).toArray()) {
            const QString label = control.toObject().value(QStringLiteral("label")).toString();
            if (!label.isEmpty()) {
                keywords << label;
            }
        }
        // Labels often repeat within a section; the first occurrence stays, so the title remains
        // in front.
        keywords.removeDuplicates();

        const QJsonObject repeat = section.value(QStringLiteral("repeat")).toObject();
        // Without parameters the instances cannot be counted, so a repeated section is then listed
        // once under its plain title.
        if (repeat.isEmpty() || !haveParams) {
            if (!_cachedSections.contains(title)) {
                _cachedSections << title;
            }
            _sectionKeywords.insert(title, keywords);
            continue;
        }

        const QString prefix = repeat.value(QStringLiteral("paramPrefix")).toString();
        const QString postfix = repeat.value(QStringLiteral("probePostfix")).toString();
        const QString enable = repeat.value(QStringLiteral("enableParam")).toString();
        const QString disabledText = repeat.value(QStringLiteral("disabledParamValue")).toString();
        const int start = repeat.value(QStringLiteral("startIndex")).toInt(1);
        const bool omitFirst = repeat.value(QStringLiteral("firstIndexOmitsNumber")).toBool(false);
        // A rule needs both the parameter and its disabled value. The value has to be a JSON
        // string such as "0": a bare number reads as empty text here and leaves the block without
        // a rule.
        const bool hasRule = !enable.isEmpty() && !disabledText.isEmpty();
        SectionEnableRule rule;
        rule.disabledHeading = repeat.value(QStringLiteral("disabledSection")).toObject().value(QStringLiteral("heading")).toString();
        // The text is first looked up among the file's constants and otherwise read as a number.
        // With a constant "OFF" of -1, "OFF" gives -1, while "0" gives 0 directly.
        if (constants.contains(disabledText)) {
            const QJsonValue constant = constants.value(disabledText);
            rule.disabledValue = constant.isDouble() ? constant.toInt() : constant.toVariant().toString().toInt();
        } else {
            rule.disabledValue = disabledText.toInt();
        }

        // Both lists of the rule grow together, which lets sections() use one index for a section
        // and its enable parameter.
        auto addInstance = [&](const QString &sectionName, const QString &enableParam) {
            _cachedSections << sectionName;
            _sectionKeywords.insert(sectionName, keywords);
            if (hasRule) {
                rule.sectionNames << sectionName;
                rule.enableParams << enableParam;
            }
        };

        if (repeat.value(QStringLiteral("indexing")).toString() == QLatin1String("apm_battery")) {
            int found = 0;
            // Counting stops at the first gap: with BATT_ and BATT3_ but no BATT2_, found is 1.
            // The limit keeps the index within the range the prefix function is meant for.
            while (found < kMaxApmBatteries && _hasParameter(apmBatteryPrefix(prefix, found) + postfix)) {
                ++found;
            }
            // With none or one found there is a single section without a number. With three,
            // "Battery" becomes "Battery 1" to "Battery 3", tied to BATT_, BATT2_ and BATT3_.
            if (found <= 1) {
                addInstance(title, apmBatteryPrefix(prefix, 0) + enable);
            } else {
                for (int k = 0; k < found; ++k) {
                    addInstance(title + QLatin1Char(' ') + apmBatteryLabel(k), apmBatteryPrefix(prefix, k) + enable);
                }
            }
        } else {
            // Drops the number of the first instance only if the file asks for it: from start 1
            // the parameters are then BAT_ and BAT2_ instead of BAT1_ and BAT2_, given the prefix
            // "BAT" and a postfix beginning with an underscore.
            auto number = [&](int m) { return omitFirst && m == start ? QString() : QString::number(m); };
            int found = 0;
            // Bounded by the parameters the vehicle has.
            while (_hasParameter(prefix + number(start + found) + postfix)) {
                ++found;
            }
            if (found <= 1) {
                addInstance(title, prefix + number(start) + enable);
            } else {
                for (int l = 0; l < found; ++l) {
                    // The title shows the real number even where the parameter name omits it.
                    addInstance(title + QLatin1Char(' ') + QString::number(start + l), prefix + number(start + l) + enable);
                }
            }
        }
        // The list stores a copy, so the rule is appended only after all instances have been added
        // to it.
        if (hasRule) {
            _repeatRules << rule;
        }
    }
}

QStringList VehicleComponent::sections() const
{
    _ensureSectionsCached();
    if (_repeatRules.isEmpty() || !_vehicle || !_vehicle->parameterManager()) {
        return _cachedSections;
    }
    // Works on a copy so that a section hidden now can return in its old place once its parameter
    // changes.
    QStringList result = _cachedSections;
    for (const SectionEnableRule &rule : std::as_const(_repeatRules)) {
        bool disabledSome = false;
        for (qsizetype j = 0; j < rule.sectionNames.size(); ++j) {
            const QString &param = rule.enableParams.at(j);
            // An enable parameter the vehicle lacks leaves its section visible.
            if (_hasParameter(param)
                && _vehicle->parameterManager()->getParameter(-1, param)->rawValue().toInt() == rule.disabledValue) {
                result.removeAll(rule.sectionNames.at(j));
                disabledSome = true;
            }
        }
        // The heading goes to the end of the list, once per rule however many instances are off.
        // With "Battery 2" and "Battery 3" disabled, both titles vanish and one heading is added.
        if (disabledSome && !rule.disabledHeading.isEmpty()) {
            result << rule.disabledHeading;
        }
    }
    return result;
}

// Covers every cached section, including those that sections() leaves out at the moment.
QVariantMap VehicleComponent::sectionKeywords() const
{
    _ensureSectionsCached();
    QVariantMap map;
    for (auto it = _sectionKeywords.cbegin(); it != _sectionKeywords.cend(); ++it) {
        map.insert(it.key(), it.value());
    }
    return map;
}

static void obkRegisterVehicleComponentQmlType()
{
    // QML can use the type's name and its properties, but an attempt to create one there fails
    // with this message.
    qmlRegisterUncreatableType<VehicleComponent>("OBK", 1, 0, "VehicleComponent", QStringLiteral("Made by the setup plug-in"));
}
// Qt runs the function when the application object is constructed, so no start-up code has to call
// it.
Q_COREAPP_STARTUP_FUNCTION(obkRegisterVehicleComponentQmlType)
