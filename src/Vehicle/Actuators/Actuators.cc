/*
 * Builds output groups, mixer definitions and test sliders from a JSON document and keeps them in
 * step with the vehicle's parameters. load stores the document, init parses it once and drops
 * unusable groups, and parametersChanged then derives everything that depends on parameter values.
 * Subscribed facts lead back to parametersChanged through a queued call, so a burst of changes
 * costs one pass. The actuator geometry lives in the image provider's shared list, which drawing,
 * clicking and motor assignment all use.
 */
#include "Actuators.h"

#include "ActuatorAction.h"
#include "ActuatorActionGroup.h"
#include "ActuatorGeometry.h"
#include "ActuatorOutput.h"
#include "ActuatorOutputChannel.h"
#include "ActuatorOutputChannelConfig.h"
#include "ActuatorOutputChannelConfigInstance.h"
#include "ActuatorOutputConfigParameter.h"
#include "ActuatorOutputSubgroup.h"
#include "ActuatorTest.h"
#include "ActuatorTestActuator.h"
#include "FactSystem/Fact.h"
#include "MixerChannel.h"
#include "MixerChannelConfig.h"
#include "MixerChannelConfigInstance.h"
#include "MixerConfigGroup.h"
#include "Mixers.h"
#include "MotorAssignment.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/ParameterManager.h"
#include "Vehicle/Vehicle.h"
#include "VehicleGeometryImageProvider.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <algorithm>
#include <limits>

OBK_LOGGING_CATEGORY(ActuatorsLog, "Vehicle.Actuators.Actuators")

namespace {
// Bounds on what the vehicle's file may ask for.
constexpr int kMaxItems = 1024;
// Limits the loops that walk a type's function range, both ends included: from 100 to 1000000 the
// walk ends at 4196.
constexpr int kMaxFunctionSpan = 4096;

// On failure the result is 0, which could pass for a real number, so callers must look at ok. Base
// 10 is fixed, so a key such as "0x10" is refused.
int functionNumber(const QString &key, bool *ok)
{
    return key.toInt(ok, 10);
}

// An unknown text is logged and treated like no role, so the parameter still shows up among the
// ordinary settings. An empty text is normal and gives no warning.
ActuatorOutputs::ConfigParameterRole roleFromText(const QString &text, const QString &name)
{
    if (text == QLatin1String("enable")) {
        return ActuatorOutputs::ConfigParameterRole::Enable;
    }
    if (text == QLatin1String("primary")) {
        return ActuatorOutputs::ConfigParameterRole::Primary;
    }
    if (!text.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown function " << text << "for param" << name;
    }
    return ActuatorOutputs::ConfigParameterRole::None;
}

// Maps the text to the part a per-channel parameter plays; unknown text is logged, and the column
// is still created as Unspecified.
ActuatorOutputs::ChannelFunction channelFunctionFromText(const QString &text)
{
    using ActuatorOutputs::ChannelFunction;
    if (text == QLatin1String("function")) {
        return ChannelFunction::OutputFunction;
    }
    if (text == QLatin1String("disarmed")) {
        return ChannelFunction::Disarmed;
    }
    if (text == QLatin1String("min")) {
        return ChannelFunction::Minimum;
    }
    if (text == QLatin1String("max")) {
        return ChannelFunction::Maximum;
    }
    if (text == QLatin1String("failsafe")) {
        return ChannelFunction::Failsafe;
    }
    if (!text.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown 'function':" << text;
    }
    return ChannelFunction::Unspecified;
}

// The position in the table plus one is cast to the enum, so the table order must follow the enum
// values: "spin-dir" at index 3 gives 4. A new name also needs the loop bound raised.
Mixer::Function mixerFunctionFromText(const QString &text)
{
    static const char *const kNames[] = {"posx", "posy", "posz", "spin-dir", "axisx", "axisy", "axisz", "type"};
    for (int i = 0; i < 8; ++i) {
        if (text == QLatin1String(kNames[i])) {
            return Mixer::Function(i + 1);
        }
    }
    if (!text.isEmpty()) {
        qCWarning(ActuatorsLog) << "Unknown param function:" << text;
    }
    return Mixer::Function::None;
}

// Works by table position like mixerFunctionFromText: "beep" gives 1 and "set-spin-direction2"
// gives 5. On false the output argument is left untouched, and the caller has to skip the entry.
bool actionTypeFromText(const QString &text, ActuatorActions::ActionType &type)
{
    static const char *const kNames[] = {"beep", "3d-mode-on", "3d-mode-off", "set-spin-direction1", "set-spin-direction2"};
    for (int i = 0; i < 5; ++i) {
        if (text == QLatin1String(kNames[i])) {
            type = ActuatorActions::ActionType(i + 1);
            return true;
        }
    }
    return false;
}

// A missing key or a value of another type gives an empty array, so callers can loop over the
// result without checking. Beyond 1024 entries the tail is dropped and the first 1024 are kept.
QJsonArray boundedArray(const QJsonValue &value)
{
    QJsonArray array = value.toArray();
    while (array.size() > kMaxItems) {
        array.removeLast();
    }
    return array;
}
} // namespace

Actuators::Actuators(QObject *parent, Vehicle *vehicle)
    : QObject(parent)
    , _actuatorOutputs(new QmlObjectListModel(this))
    , _actuatorActions(new QmlObjectListModel(this))
    , _vehicle(vehicle)
{
    qRegisterMetaType<Actuators *>("Actuators*");
    // Built without a parent because its constructor takes just the vehicle; the next line ties
    // its lifetime to this object.
    _actuatorTest = new ActuatorTesting::ActuatorTest(vehicle);
    _actuatorTest->setParent(this);
    // The vehicle may be null, in which case the mixer gets no parameter manager.
    _mixer = new Mixer::Mixers(vehicle ? vehicle->parameterManager() : nullptr, this);
    // Receives the output list itself; parsing later empties and refills that list in place, so
    // the pointer stays good.
    _motorAssignment = new MotorAssignment(this, vehicle, _actuatorOutputs);
    (void)connect(_mixer, &Mixer::Mixers::paramChanged, this, &Actuators::_scheduleParametersChanged);
    (void)connect(_mixer, &Mixer::Mixers::geometryParamChanged, this, &Actuators::updateGeometryImage);
    (void)connect(_motorAssignment, &MotorAssignment::activeChanged, this, &Actuators::motorAssignmentActiveChanged);
    (void)connect(_motorAssignment, &MotorAssignment::messageChanged, this, &Actuators::motorAssignmentMessageChanged);
    (void)connect(_motorAssignment, &MotorAssignment::onAbort, this, [this] { highlightActuators(false); });
}

Actuators::~Actuators() = default;

// Keeps the document for init and parses nothing yet. A null document leaves an error text and an
// empty document behind; init then fails on the missing sections but keeps this more precise text.
void Actuators::load(const QString &path, const QJsonDocument &document)
{
    _initError.clear();
    if (document.isNull()) {
        _initError = tr("Could not load metadata file: %1").arg(path);
        _metadataDocument = QJsonDocument();
        qCWarning(ActuatorsLog).noquote() << _initError;
        return;
    }
    _metadataDocument = document;
}

// Parses the stored document and brings the derived state up to date. After a success further
// calls do nothing; after a failure _initialized is still false, so init can run again once
// another document is loaded.
void Actuators::init()
{
    if (_initialized) {
        return;
    }
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager || !manager->parametersReady()) {
        qCWarning(ActuatorsLog) << "Incorrect calling order, parameters not yet ready";
    }
    if (!_parseJson(_metadataDocument)) {
        return;
    }
    // The parsed objects hold what is needed from here on, so the document's memory can go.
    _metadataDocument = QJsonDocument();
    // The index moves on only when nothing was removed. If group 1 of three goes, the former group
    // 2 slides into position 1 and must be looked at next.
    for (int i = 0; i < _actuatorOutputs->count();) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        // An enable setting alone is enough to keep a group, since its function parameters may be
        // missing until the group is switched on.
        if (!output->enableParam() && !output->hasExistingOutputFunctionParams()) {
            qCDebug(ActuatorsLog) << "Removing actuator group w/o function parameters at" << i;
            _actuatorOutputs->removeAt(i);
            // Deletion waits for the event loop, so code still reacting to the removal does not
            // meet a destroyed object.
            output->deleteLater();
        } else {
            ++i;
        }
    }
    emit actuatorOutputsChanged();
    // Called directly, as no fact has changed yet that would trigger the first pass.
    parametersChanged();
}

// Looks a parameter up by name and subscribes to it on the way, so a fact obtained here also
// triggers a refresh when it changes. Returns null for an unknown name or without a parameter
// manager.
Fact *Actuators::getFact(const QString &name)
{
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    if (!manager || !manager->parameterExists(-1, name)) {
        qCDebug(ActuatorsLog) << "Mixer: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = manager->getParameter(-1, name);
    subscribeFact(fact);
    return fact;
}

// The set guards against connecting a fact twice, which can easily happen because several
// conditions and settings may name the same parameter. Null is accepted, so callers can pass the
// parameter of a condition unchecked.
void Actuators::subscribeFact(Fact *fact)
{
    if (!fact || _subscribedFacts.contains(fact)) {
        return;
    }
    (void)connect(fact, &Fact::rawValueChanged, this, &Actuators::_scheduleParametersChanged);
    _subscribedFacts.insert(fact);
}

// Reads the three required sections into output groups and mixer definitions. Functions and types
// are gathered first, then linked by number range, and the mixer gets the finished tables in a
// single reset. Returns false, with _initError set, if a required section is absent.
bool Actuators::_parseJson(const QJsonDocument &document)
{
    // Emptied before the checks, so a failed parse leaves no groups from an earlier attempt.
    _actuatorOutputs->clearAndDeleteContents();
    const QJsonObject root = document.object();
    QStringList missing;
    for (const char *section : {"outputs_v1", "functions_v1", "mixer_v1"}) {
        const QJsonValue value = root.value(QLatin1String(section));
        // An explicit JSON null counts as missing too. A document with just "outputs_v1" reports
        // "functions_v1, mixer_v1".
        if (value.isUndefined() || value.isNull()) {
            missing.append(QLatin1String(section));
        }
    }
    if (!missing.isEmpty()) {
        // An error set by load says more about the cause and is kept.
        if (_initError.isEmpty()) {
            _initError = tr("Missing required JSON sections: %1").arg(missing.join(QStringLiteral(", ")));
        }
        qCWarning(ActuatorsLog).noquote() << _initError;
        return false;
    }
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;

    _parseOutputs(boundedArray(root.value(QStringLiteral("outputs_v1"))));

    _showUiCondition = Condition(root.value(QStringLiteral("show-ui-if")).toString(), manager, QStringLiteral("show-ui-if"));

    Mixer::FunctionDefs functions;
    const QJsonObject functionsObject = root.value(QStringLiteral("functions_v1")).toObject();
    int functionCount = 0;
    // The limit counts accepted functions; entries skipped for a bad key or an empty label do not
    // use it up.
    for (auto it = functionsObject.constBegin(); it != functionsObject.constEnd() && functionCount < kMaxItems; ++it) {
        bool ok = false;
        const int number = functionNumber(it.key(), &ok);
        if (!ok) {
            continue;
        }
        const QJsonObject object = it.value().toObject();
        Mixer::FunctionDef definition;
        definition.label = object.value(QStringLiteral("label")).toString();
        if (definition.label.isEmpty()) {
            continue;
        }
        const QJsonObject note = object.value(QStringLiteral("note")).toObject();
        definition.note = note.value(QStringLiteral("text")).toString();
        definition.noteCondition = Condition(note.value(QStringLiteral("condition")).toString(), manager);
        // The note can appear or vanish with this parameter, so a change of it has to start a new
        // pass.
        subscribeFact(definition.noteCondition.parameter());
        definition.excludeFromActuatorTesting = object.value(QStringLiteral("exclude-from-actuator-testing")).toBool();
        functions.insert(number, definition);
        ++functionCount;
    }
    qCDebug(ActuatorsLog) << "functions:" << functions.keys();

    const QJsonObject mixerObject = root.value(QStringLiteral("mixer_v1")).toObject();
    Mixer::ActuatorTypeDefs types;
    const QJsonObject typesObject = mixerObject.value(QStringLiteral("actuator-types")).toObject();
    for (auto it = typesObject.constBegin(); it != typesObject.constEnd() && types.size() < kMaxItems; ++it) {
        const QJsonObject object = it.value().toObject();
        Mixer::ActuatorTypeDef type;
        type.functionMin = object.value(QStringLiteral("function-min")).toInt();
        type.functionMax = object.value(QStringLiteral("function-max")).toInt();
        type.labelIndexOffset = object.value(QStringLiteral("label-index-offset")).toInt();
        const QJsonObject values = object.value(QStringLiteral("values")).toObject();
        type.minValue = float(values.value(QStringLiteral("min")).toDouble());
        type.maxValue = float(values.value(QStringLiteral("max")).toDouble());
        // JSON has no NaN, so the document asks for it with a separate flag, which takes
        // precedence over "default".
        type.defaultValue = values.value(QStringLiteral("default-is-nan")).toBool()
                                ? std::numeric_limits<float>::quiet_NaN()
                                : float(values.value(QStringLiteral("default")).toDouble());
        type.reversible = values.value(QStringLiteral("reversible")).toBool();
        for (const QJsonValue &value : boundedArray(object.value(QStringLiteral("per-item-parameters")))) {
            Parameter parameter;
            parameter.parse(value);
            type.perItemParameters.append(parameter);
        }
        types.insert(it.key(), type);
    }
    // Runs after both tables are complete, because a function finds its type by lying in the
    // type's range. With overlapping ranges the type visited last wins.
    for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
        // This entry is the fallback for functions that no range covers, so it must not claim
        // functions here.
        if (it.key() == QLatin1String("DEFAULT")) {
            continue;
        }
        const int last = qMin(it->functionMax, it->functionMin + kMaxFunctionSpan);
        for (int number = it->functionMin; number <= last; ++number) {
            auto function = functions.find(number);
            // Numbers in the range without a definition are passed over; the range creates no
            // functions.
            if (function != functions.end()) {
                function->actuatorType = it.key();
            }
        }
    }

    Mixer::GeometryDefs geometries;
    for (const QJsonValue &value : boundedArray(mixerObject.value(QStringLiteral("config")))) {
        const QJsonObject object = value.toObject();
        Mixer::GeometryDef geometry;
        geometry.option = object.value(QStringLiteral("option")).toString();
        geometry.type = object.value(QStringLiteral("type")).toString();
        geometry.title = object.value(QStringLiteral("title")).toString();
        geometry.helpUrl = object.value(QStringLiteral("help-url")).toString();
        for (const QJsonValue &group : boundedArray(object.value(QStringLiteral("actuators")))) {
            geometry.actuatorGroups.append(_parseGeometryGroup(group.toObject()));
        }
        geometries.append(geometry);
    }

    Mixer::RuleDefs rules;
    for (const QJsonValue &value : boundedArray(mixerObject.value(QStringLiteral("rules")))) {
        const QJsonObject object = value.toObject();
        Mixer::RuleDef rule;
        rule.selectIdentifier = object.value(QStringLiteral("select-identifier")).toString();
        // Read before the items, since their number decides which items are valid.
        for (const QJsonValue &identifier : boundedArray(object.value(QStringLiteral("apply-identifiers")))) {
            rule.applyIdentifiers.append(identifier.toString());
        }
        const QJsonObject items = object.value(QStringLiteral("items")).toObject();
        for (auto it = items.constBegin(); it != items.constEnd() && rule.items.size() < kMaxItems; ++it) {
            bool ok = false;
            const int selection = functionNumber(it.key(), &ok);
            if (!ok) {
                continue;
            }
            const QJsonArray array = it.value().toArray();
            // An item needs exactly one entry per apply identifier, because the two are matched by
            // position. With two identifiers, a one-entry array is logged and skipped. The check
            // also caps the size, so the array is not bounded separately.
            if (array.size() != rule.applyIdentifiers.size()) {
                qCWarning(ActuatorsLog) << "Rules: unexpected num items in " << array << "expected:"
                                        << rule.applyIdentifiers.size();
                continue;
            }
            QList<Mixer::RuleItemDef> ruleItems;
            for (const QJsonValue &itemValue : array) {
                const QJsonObject itemObject = itemValue.toObject();
                Mixer::RuleItemDef item;
                // A missing number reads as 0, so the flag is what tells an absent limit from a
                // limit of 0.
                item.hasMin = itemObject.contains(QStringLiteral("min"));
                item.minValue = float(itemObject.value(QStringLiteral("min")).toDouble());
                item.hasMax = itemObject.contains(QStringLiteral("max"));
                item.maxValue = float(itemObject.value(QStringLiteral("max")).toDouble());
                item.hasDefault = itemObject.contains(QStringLiteral("default"));
                item.defaultValue = float(itemObject.value(QStringLiteral("default")).toDouble());
                item.hidden = itemObject.value(QStringLiteral("hidden")).toBool();
                item.disabled = itemObject.value(QStringLiteral("disabled")).toBool();
                ruleItems.append(item);
            }
            rule.items.insert(selection, ruleItems);
        }
        rules.append(rule);
    }

    // Handed over complete, with the types already linked to the functions; the mixer is brought
    // in line with the parameters later, by the update call in parametersChanged.
    _mixer->reset(types, geometries, functions, rules);
    _initialized = true;
    return true;
}

// Builds the groups, their subgroups and the channel tables. Facts behind settings and conditions
// are subscribed along the way. Within a subgroup the order matters: columns come before channels,
// since a channel receives the column list when it is constructed.
void Actuators::_parseOutputs(const QJsonArray &outputs)
{
    using namespace ActuatorOutputs;
    ParameterManager *manager = _vehicle ? _vehicle->parameterManager() : nullptr;
    // Passed to the channels so that facts they look up themselves can join the same set of
    // subscriptions.
    const auto subscribe = [this](Fact *fact) { subscribeFact(fact); };
    for (const QJsonValue &outputValue : outputs) {
        const QJsonObject outputObject = outputValue.toObject();
        const QString label = outputObject.value(QStringLiteral("label")).toString();
        qCDebug(ActuatorsLog) << "Actuator group:" << label;
        const Condition groupsVisible(outputObject.value(QStringLiteral("show-subgroups-if")).toString(), manager,
                                      QStringLiteral("show-subgroups-if"));
        subscribeFact(groupsVisible.parameter());
        auto *output = new ActuatorOutput(this, label, groupsVisible);
        _actuatorOutputs->append(output);

        for (const QJsonValue &value : boundedArray(outputObject.value(QStringLiteral("parameters")))) {
            Parameter parameter;
            parameter.parse(value);
            const ConfigParameterRole role =
                roleFromText(value.toObject().value(QStringLiteral("function")).toString(), parameter.name);
            // getFact may return null here; the setting is created all the same, with its label
            // but no fact.
            auto *config = new ConfigParameter(output, getFact(parameter.name), parameter.label, role);
            // The enable setting has a slot of its own in the group; other roles, the primary one
            // included, go into the general list at this level.
            if (role == ConfigParameterRole::Enable) {
                output->setEnableParam(config);
            } else {
                output->configParams()->append(config);
            }
        }

        for (const QJsonValue &subgroupValue : boundedArray(outputObject.value(QStringLiteral("subgroups")))) {
            const QJsonObject subgroupObject = subgroupValue.toObject();
            auto *subgroup = new ActuatorOutputSubgroup(this, subgroupObject.value(QStringLiteral("label")).toString());
            output->subgroups()->append(subgroup);
            emit output->subgroupsChanged();

            const QJsonObject actions = subgroupObject.value(QStringLiteral("supported-actions")).toObject();
            for (auto it = actions.constBegin(); it != actions.constEnd(); ++it) {
                SupportedAction action;
                // An unknown action is skipped on its own, and the remaining actions of the
                // subgroup are still read.
                if (!actionTypeFromText(it.key(), action.type)) {
                    qCWarning(ActuatorsLog) << "Unknown 'supported-actions':" << it.key();
                    continue;
                }
                const QJsonObject actionObject = it.value().toObject();
                for (const QJsonValue &type : boundedArray(actionObject.value(QStringLiteral("actuator-types")))) {
                    action.actuatorTypes.insert(type.toString());
                }
                action.condition = Condition(actionObject.value(QStringLiteral("supported-if")).toString(), manager,
                                             QStringLiteral("supported-if"));
                // Whether the action is offered depends on this parameter, so a change must lead
                // to a rebuild of the actions.
                subscribeFact(action.condition.parameter());
                subgroup->addSupportedAction(action);
            }

            for (const QJsonValue &value : boundedArray(subgroupObject.value(QStringLiteral("parameters")))) {
                Parameter parameter;
                parameter.parse(value);
                const ConfigParameterRole role =
                    roleFromText(value.toObject().value(QStringLiteral("function")).toString(), parameter.name);
                auto *config = new ConfigParameter(output, getFact(parameter.name), parameter.label, role);
                // In a subgroup the primary setting gets the separate slot, and other roles,
                // enable included, go into the list. If two are marked primary, the later one
                // replaces the first.
                if (role == ConfigParameterRole::Primary) {
                    subgroup->setPrimaryParam(config);
                } else {
                    subgroup->configParams()->append(config);
                }
            }

            for (const QJsonValue &value : boundedArray(subgroupObject.value(QStringLiteral("per-channel-parameters")))) {
                const QJsonObject object = value.toObject();
                Parameter parameter;
                parameter.parse(value);
                const ChannelFunction function = channelFunctionFromText(object.value(QStringLiteral("function")).toString());
                const Condition visible(object.value(QStringLiteral("show-if")).toString(), manager, QStringLiteral("show-if"));
                // Column visibility follows this parameter; parametersChanged then tells the views
                // to read it again.
                subscribeFact(visible.parameter());
                subgroup->channelConfigs()->append(new ChannelConfig(this, parameter, function, visible));
                emit subgroup->channelConfigsChanged();
                qCDebug(ActuatorsLog) << "per-channel-param:" << parameter.label << "param:" << parameter.name;
            }

            // Read after the per-channel parameters, so the column list given to a channel is
            // already complete.
            for (const QJsonValue &value : boundedArray(subgroupObject.value(QStringLiteral("channels")))) {
                const QJsonObject object = value.toObject();
                const QString channelLabel = object.value(QStringLiteral("label")).toString();
                // A missing or non-numeric index reads as 0.
                const int paramIndex = object.value(QStringLiteral("param-index")).toInt();
                subgroup->channels()->append(
                    new ActuatorOutputChannel(this, channelLabel, paramIndex, subgroup->channelConfigs(), manager, subscribe));
                emit subgroup->channelsChanged();
                qCDebug(ActuatorsLog) << "channel label:" << channelLabel << "param-index" << paramIndex;
            }
        }
    }
}

// Translates one actuator group of a geometry into a definition. It does not look at parameter
// values: a count held in a parameter is stored by name and left for the mixer.
Mixer::ActuatorGroupDef Actuators::_parseGeometryGroup(const QJsonObject &object)
{
    Mixer::ActuatorGroupDef group;
    group.groupLabel = object.value(QStringLiteral("group-label")).toString();
    const QJsonValue count = object.value(QStringLiteral("count"));
    // A string names the parameter that holds the count, while a number is the count itself.
    if (count.isString()) {
        group.countParameter = count.toString();
    } else {
        // Clamped to what the file may ask for: -3 becomes 0 and 5000 becomes 1024.
        group.count = qBound(0, count.toInt(), kMaxItems);
    }
    group.actuatorType = object.value(QStringLiteral("actuator-type")).toString();
    group.required = object.value(QStringLiteral("required")).toBool();
    for (const QJsonValue &value : boundedArray(object.value(QStringLiteral("parameters")))) {
        Parameter parameter;
        parameter.parse(value);
        group.parameters.append(parameter);
    }
    for (const QJsonValue &value : boundedArray(object.value(QStringLiteral("per-item-parameters")))) {
        const QJsonObject itemObject = value.toObject();
        Mixer::ItemParameterDef item;
        item.param.parse(value);
        item.identifier = itemObject.value(QStringLiteral("identifier")).toString();
        item.function = mixerFunctionFromText(itemObject.value(QStringLiteral("function")).toString());
        // Without a parameter name the item carries fixed values instead of an editable parameter.
        if (item.param.name.isEmpty()) {
            for (const QJsonValue &fixed : boundedArray(itemObject.value(QStringLiteral("value")))) {
                item.values.append(float(fixed.toDouble()));
            }
            // Either one value shared by the whole group or one per actuator is accepted. For a
            // count of 4, lists of 1 and 4 values pass, and a list of 3 is logged and left out.
            if (item.values.size() != group.count && item.values.size() != 1) {
                qCWarning(ActuatorsLog) << "Invalid mixer param config:" << group.count << "," << item.values.size();
                continue;
            }
        }
        group.itemParameters.append(item);
    }
    const QJsonValue prefix = object.value(QStringLiteral("item-label-prefix"));
    // A single string becomes a list with one entry, so the definition holds a list in both forms.
    if (prefix.isString()) {
        group.itemLabelPrefix.append(prefix.toString());
    } else {
        for (const QJsonValue &text : boundedArray(prefix)) {
            group.itemLabelPrefix.append(text.toString());
        }
        if (group.itemLabelPrefix.size() > 1 && group.itemLabelPrefix.size() != group.count) {
            qCWarning(ActuatorsLog) << "Invalid mixer config (item-label-prefix):" << group.count << ","
                                    << group.itemLabelPrefix.size();
        }
    }
    return group;
}

// False as well when no geometry is selected.
bool Actuators::isMultirotor() const
{
    const Mixer::GeometryDef *geometry = _mixer->selectedGeometryDef();
    return geometry && geometry->type == QLatin1String("multirotor");
}

bool Actuators::motorAssignmentActive() const
{
    return _motorAssignment->active();
}

QString Actuators::motorAssignmentMessage() const
{
    return _motorAssignment->message();
}

// Null for an empty list. Otherwise it relies on the stored index, which selectActuatorOutput
// keeps within the list at the time of selection.
ActuatorOutputs::ActuatorOutput *Actuators::selectedActuatorOutput() const
{
    if (_actuatorOutputs->count() == 0) {
        return nullptr;
    }
    return _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(_selectedOutputIndex);
}

// An index outside the list falls back to the first group, and to 0 if the list is empty. The
// signal is emitted even when the index stays the same.
void Actuators::selectActuatorOutput(int index)
{
    if (index < 0 || index >= _actuatorOutputs->count()) {
        index = 0;
    }
    _selectedOutputIndex = index;
    emit selectedActuatorOutputChanged();
}

// Merges a burst of changes into one pass: if five facts change before the event loop runs, the
// first queues the call and the other four return here. Queuing also keeps the rebuild out of the
// handler that reported the change.
void Actuators::_scheduleParametersChanged()
{
    if (_parametersChangedPending) {
        return;
    }
    _parametersChangedPending = true;
    QMetaObject::invokeMethod(this, &Actuators::parametersChanged, Qt::QueuedConnection);
}

// Recomputes what depends on parameter values: notes, column visibility, test sliders, missing
// required functions, enum texts, actions and the image. The mixer is updated first because the
// later steps read its functions, types and labels.
void Actuators::parametersChanged()
{
    // Cleared at the start, so a change made while this pass runs queues another one and is not
    // lost.
    _parametersChangedPending = false;
    qCDebug(ActuatorsLog) << "Param update";
    _mixer->update();
    const Mixer::FunctionDefs &functions = _mixer->functions();

    QList<int> configured;
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        output->clearNotes();
        QList<Fact *> facts;
        output->getAllChannelFunctions(facts);
        for (const Fact *fact : std::as_const(facts)) {
            const int function = fact->rawValue().toInt();
            // A value of 0 stands for an output without a function; it gets no slider and does not
            // count as configured.
            if (function != 0) {
                configured.append(function);
            }
            const auto definition = functions.constFind(function);
            // Notes were cleared above and are collected afresh, so one whose condition no longer
            // holds disappears.
            if (definition != functions.constEnd() && !definition->note.isEmpty() && definition->noteCondition.evaluate()) {
                qCDebug(ActuatorsLog) << "Showing Note:" << definition->note;
                output->addNote(definition->note);
            }
        }
        QmlObjectListModel *subgroups = output->subgroups();
        for (int s = 0; s < subgroups->count(); ++s) {
            QmlObjectListModel *configs = subgroups->value<ActuatorOutputs::ActuatorOutputSubgroup *>(s)->channelConfigs();
            for (int c = 0; c < configs->count(); ++c) {
                // Visibility is computed on reading and nothing here records which column depends
                // on which parameter, so the columns are all told to refresh.
                emit configs->value<ActuatorOutputs::ChannelConfig *>(c)->visibleChanged();
            }
        }
    }
    // Puts the sliders in order of function number, whatever the order of the outputs.
    std::sort(configured.begin(), configured.end());

    QList<ActuatorTesting::Actuator *> testActuators;
    QSet<int> seen;
    const Mixer::ActuatorTypeDefs &types = _mixer->actuatorTypes();
    for (const int function : std::as_const(configured)) {
        // Two outputs may share a function but get one slider: 102, 101, 101 is sorted to 101,
        // 101, 102 and gives sliders for 101 and 102.
        if (seen.contains(function)) {
            continue;
        }
        // Recorded before the exclusion check, so a function kept out of testing still counts as
        // assigned in the check for required functions below.
        seen.insert(function);
        const QString label = _mixer->functionLabel(function);
        const auto definition = functions.constFind(function);
        if (definition != functions.constEnd() && definition->excludeFromActuatorTesting) {
            continue;
        }
        bool matched = false;
        for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
            // Both ends belong to the range, and the first matching type decides the slider's
            // limits. A type without a range has 0 to 0 and matches nothing, as function 0 was
            // filtered out above.
            if (it->functionMin <= function && it->functionMax >= function) {
                testActuators.append(new ActuatorTesting::Actuator(_actuatorTest, label, it->minValue, it->maxValue,
                                                                    it->defaultValue, function,
                                                                    it.key() == QLatin1String("motor")));
                matched = true;
                break;
            }
        }
        const auto fallback = types.constFind(QStringLiteral("DEFAULT"));
        // A function outside the ranges gets the fallback limits and is not treated as a motor;
        // without a fallback entry it has no slider.
        if (!matched && fallback != types.constEnd()) {
            testActuators.append(new ActuatorTesting::Actuator(_actuatorTest, label, fallback->minValue, fallback->maxValue,
                                                                fallback->defaultValue, function, false));
        }
    }
    // Also resets the test states and deletes the previous sliders, so pointers to those must not
    // be kept across a pass.
    _actuatorTest->replaceActuators(testActuators);

    const QSet<int> required = _mixer->usedFunctions(true);
    _hasUnsetRequiredFunctions = false;
    for (const int function : required) {
        // One required function that no output carries is enough to set the flag, so the search
        // can stop there.
        if (!seen.contains(function)) {
            _hasUnsetRequiredFunctions = true;
            break;
        }
    }
    emit hasUnsetRequiredFunctionsChanged();

    _updateFunctionMetadata();
    _updateActuatorActions();
    updateGeometryImage();
}

// Adapts the choices offered by the output function parameters to the current mixer: used
// functions get the mixer's label, and unused ones within a type's range are taken out. Functions
// that belong to no type range are left as they are.
void Actuators::_updateFunctionMetadata()
{
    const QSet<int> used = _mixer->usedFunctions(false);
    QHash<int, QString> labels;
    for (const int function : used) {
        labels.insert(function, _mixer->functionLabel(function));
    }
    // Rewriting the enum lists is needed only when the set of used functions or their labels
    // changed, so most parameter changes end here.
    if (labels == _usedMixerLabels) {
        return;
    }
    _usedMixerLabels = labels;
    QSet<int> removed;
    const Mixer::ActuatorTypeDefs &types = _mixer->actuatorTypes();
    for (auto it = types.constBegin(); it != types.constEnd(); ++it) {
        if (it.key() == QLatin1String("DEFAULT")) {
            continue;
        }
        const int last = qMin(it->functionMax, it->functionMin + kMaxFunctionSpan);
        for (int function = it->functionMin; function <= last; ++function) {
            // With 101 and 102 in use and a range of 101 to 112, the numbers 103 to 112 are
            // collected for removal.
            if (!used.contains(function)) {
                removed.insert(function);
            }
        }
    }
    // A set has no fixed order; sorting makes the insertions below run in ascending order.
    QList<int> usedSorted(used.cbegin(), used.cend());
    std::sort(usedSorted.begin(), usedSorted.end());
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        output->visitOutputFunctionFacts([&](ActuatorOutputs::ActuatorOutputSubgroup *, ActuatorOutputs::ChannelConfigInstance *,
                                             Fact *fact) {
            QStringList texts = fact->enumStrings();
            // A parameter without enum texts has no list of choices to adapt and is left alone.
            if (texts.isEmpty()) {
                return;
            }
            QVariantList values = fact->enumValues();
            // Looks for the function among the values and, failing that, for the place before the
            // first larger one. With 0, 101, 201 and function 102, the place is index 2, giving 0,
            // 101, 102, 201. This also brings back a function that an earlier pass removed.
            for (const int function : std::as_const(usedSorted)) {
                int position = -1;
                int insertAt = int(values.size());
                for (int v = 0; v < values.size(); ++v) {
                    const int value = values.at(v).toInt();
                    if (value == function) {
                        position = v;
                        break;
                    }
                    // The second test keeps the first larger value found; without it, later ones
                    // would move the place towards the end.
                    if (value > function && insertAt == values.size()) {
                        insertAt = v;
                    }
                }
                if (position >= 0) {
                    texts[position] = labels.value(function);
                } else {
                    values.insert(insertAt, function);
                    // Texts and values are matched by index, so each insertion or removal has to
                    // be made in both lists at the same position.
                    texts.insert(insertAt, labels.value(function));
                }
            }
            // Runs backwards, so that a removal does not shift entries still to be checked.
            for (int v = int(values.size()) - 1; v >= 0; --v) {
                if (removed.contains(values.at(v).toInt())) {
                    values.removeAt(v);
                    texts.removeAt(v);
                }
            }
            fact->setEnumInfo(texts, values);
        });
    }
}

// Rebuilds the action groups from the functions now assigned to outputs. Groups are created when
// the first action of their type turns up, so no empty group appears.
void Actuators::_updateActuatorActions()
{
    _actuatorActions->clearAndDeleteContents();
    QSet<int> added;
    const Mixer::FunctionDefs &functions = _mixer->functions();
    for (int i = 0; i < _actuatorOutputs->count(); ++i) {
        auto *output = _actuatorOutputs->value<ActuatorOutputs::ActuatorOutput *>(i);
        output->visitOutputFunctionFacts([&](ActuatorOutputs::ActuatorOutputSubgroup *subgroup,
                                             ActuatorOutputs::ChannelConfigInstance *, Fact *fact) {
            const int function = fact->rawValue().toInt();
            const auto definition = functions.constFind(function);
            // Skips outputs without a function, functions that already have their actions, and
            // numbers the metadata does not define, as these have no label or type to go by.
            if (function == 0 || added.contains(function) || definition == functions.constEnd()) {
                return;
            }
            for (const ActuatorOutputs::SupportedAction &supported : subgroup->supportedActions()) {
                // The action's condition must hold, and the function's type must be listed unless
                // the list is empty.
                if (!supported.condition.evaluate() ||
                    !(supported.actuatorTypes.isEmpty() || supported.actuatorTypes.contains(definition->actuatorType))) {
                    continue;
                }
                ActuatorActions::ActionGroup *group = nullptr;
                // Ends as soon as a group of this type is found, so actions of one type from
                // different outputs land in the same group.
                for (int g = 0; g < _actuatorActions->count() && !group; ++g) {
                    auto *candidate = _actuatorActions->value<ActuatorActions::ActionGroup *>(g);
                    if (candidate->type() == supported.type) {
                        group = candidate;
                    }
                }
                if (!group) {
                    group = new ActuatorActions::ActionGroup(this, ActuatorActions::ActionGroup::typeLabel(supported.type),
                                                             supported.type);
                    _actuatorActions->append(group);
                }
                group->actions()->append(new ActuatorActions::Action(group, definition->label, function, supported.type, _vehicle));
                // Marks the function after an action was really added. The test for it sits before
                // the loop, so further actions of this subgroup are still added, while another
                // output with the same function adds none.
                added.insert(function);
            }
        });
    }
    emit actuatorActionsChanged();
}

// Rebuilds the shared geometry list from the mixer's channels, carries highlights over and makes
// the view reload its image. It is called after parameter changes and after changes to the
// highlights, so it must not lose them.
void Actuators::updateGeometryImage()
{
    // A reference to the provider's own list: the changes below take effect there directly, and
    // the copy on the next line is the one record of the old highlights.
    QList<ActuatorGeometry> &list = GeometryImage::VehicleGeometryImageProvider::instance()->actuators();
    const QList<ActuatorGeometry> previous = list;
    list.clear();
    const Mixer::ActuatorTypeDefs &types = _mixer->actuatorTypes();
    QmlObjectListModel *groups = _mixer->groups();
    for (int g = 0; g < groups->count(); ++g) {
        auto *group = groups->value<Mixer::MixerConfigGroup *>(g);
        const QString typeName = group->group().actuatorType;
        const ActuatorGeometry::Kind kind = ActuatorGeometry::kindFromText(typeName);
        const auto type = types.constFind(typeName);
        // The type supplies the label offset, so a group of unknown type is not drawn.
        if (type == types.constEnd()) {
            continue;
        }
        QmlObjectListModel *channels = group->channels();
        for (int c = 0; c < channels->count(); ++c) {
            auto *channel = channels->value<Mixer::MixerChannel *>(c);
            ActuatorGeometry entry;
            entry.kind = kind;
            entry.number = channel->actuatorTypeIndex();
            entry.labelOffset = type->labelIndexOffset;
            int positions = 0;
            QmlObjectListModel *cells = channel->configInstances();
            for (int i = 0; i < cells->count(); ++i) {
                auto *cell = cells->value<Mixer::ChannelConfigInstance *>(i);
                // Such a cell has no value to read; if it was an axis, the count stays below three
                // and the actuator is left out.
                if (!cell->fact()) {
                    continue;
                }
                switch (cell->channelConfig()->function()) {
                case Mixer::Function::PositionX:
                    entry.position.setX(cell->fact()->rawValue().toFloat());
                    ++positions;
                    break;
                case Mixer::Function::PositionY:
                    entry.position.setY(cell->fact()->rawValue().toFloat());
                    ++positions;
                    break;
                case Mixer::Function::PositionZ:
                    entry.position.setZ(cell->fact()->rawValue().toFloat());
                    ++positions;
                    break;
                case Mixer::Function::SpinDirection:
                    // Nonzero is drawn as counterclockwise and zero as clockwise.
                    entry.spin = cell->fact()->rawValue().toBool() ? ActuatorGeometry::Spin::SpinCounterClockwise
                                                                   : ActuatorGeometry::Spin::SpinClockwise;
                    break;
                default:
                    break;
                }
            }
            // An entry is listed only when three position values were read, so an incomplete one
            // is not drawn at a default coordinate.
            if (positions == 3) {
                qCDebug(ActuatorsLog) << "Airframe actuator:" << entry.number << "pos:" << entry.position;
                list.append(entry);
            }
        }
    }
    // Highlights are matched by index, so they carry over only if the list kept its length and the
    // entry at that index still has the same kind and number. After a change from four motors to
    // six, they are dropped.
    if (list.size() == previous.size() && !list.isEmpty()) {
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).kind == previous.at(i).kind && list.at(i).number == previous.at(i).number) {
                list[i].highlighted = previous.at(i).highlighted;
            }
        }
    }
    // The value itself has no meaning; flipping it gives bindings a change to react to, even if
    // the image source stays the same.
    _imageRefreshFlag = !_imageRefreshFlag;
    emit imageRefreshFlagChanged();
    // Motor assignment works by clicking motors in the image, so it needs at least one motor that
    // made it into the list.
    _motorAssignmentEnabled = std::any_of(list.cbegin(), list.cend(),
                                          [](const ActuatorGeometry &entry) { return entry.kind == ActuatorGeometry::Kind::Motor; });
    emit motorAssignmentEnabledChanged();
}

// Sets the flag on the motors in the shared list; the update that follows rebuilds the list and
// copies the flags over from its snapshot. Other kinds of actuator are not touched.
void Actuators::highlightActuators(bool highlight)
{
    for (ActuatorGeometry &entry : GeometryImage::VehicleGeometryImageProvider::instance()->actuators()) {
        if (entry.kind == ActuatorGeometry::Kind::Motor) {
            entry.highlighted = highlight;
        }
    }
    updateGeometryImage();
}

// Turns a click on the image into a motor choice while an assignment is running; at other times
// the click is just logged.
void Actuators::imageClicked(QSizeF displaySize, float x, float y)
{
    GeometryImage::VehicleGeometryImageProvider *provider = GeometryImage::VehicleGeometryImageProvider::instance();
    const int motor = provider->getHighlightedMotorIndexAtPos(displaySize, QPointF(x, y));
    qCDebug(ActuatorsLog) << "Image clicked: position:" << QPointF(x, y) << "displaySize:" << displaySize
                          << "motor index:" << motor;
    if (!_motorAssignment->active()) {
        return;
    }
    bool matched = false;
    for (ActuatorGeometry &entry : provider->actuators()) {
        if (entry.kind == ActuatorGeometry::Kind::Motor && entry.number == motor) {
            // A chosen motor loses its highlight, so the motors still highlighted are the ones
            // left to choose.
            entry.highlighted = false;
            matched = true;
        }
    }
    updateGeometryImage();
    // Stays false when the number returned for the click belongs to no motor in the list, so such
    // a click does not advance the assignment.
    if (matched) {
        _motorAssignment->selectMotor(motor);
    }
}

// Prepares an assignment for the selected output group, using the first function number of the
// "motor" type and the number of motors in the shared list. That list must be current, which
// updateGeometryImage sees to. Returns false if the metadata has no such type; otherwise the
// result comes from initAssignment.
bool Actuators::initMotorAssignment()
{
    const QList<ActuatorGeometry> &list = GeometryImage::VehicleGeometryImageProvider::instance()->actuators();
    const int motors = int(std::count_if(list.cbegin(), list.cend(),
                                         [](const ActuatorGeometry &entry) { return entry.kind == ActuatorGeometry::Kind::Motor; }));
    const auto type = _mixer->actuatorTypes().constFind(QStringLiteral("motor"));
    if (type == _mixer->actuatorTypes().constEnd()) {
        qCWarning(ActuatorsLog) << "Actuator type 'motor' not found";
        return false;
    }
    return _motorAssignment->initAssignment(_selectedOutputIndex, type->functionMin, motors);
}

void Actuators::startMotorAssignment()
{
    // Done before the start, so the motors are clickable by the time the assignment runs.
    highlightActuators(true);
    _motorAssignment->start();
}

void Actuators::spinCurrentMotor()
{
    _motorAssignment->spinCurrentMotor();
}

// The highlights are not cleared here; the onAbort signal connected in the constructor does that.
void Actuators::abortMotorAssignment()
{
    _motorAssignment->abort();
}
