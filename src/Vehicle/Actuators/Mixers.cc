/*
 * Builds the actuator tables of the geometry the vehicle has selected. reset stores the metadata
 * and calls update, which picks the first geometry whose option holds and creates, for each of its
 * groups, the columns, then the rows with their cells, then the settings. Along the way it
 * subscribes to the parameters it reads: the option, counts, settings and type cells lead to
 * paramChanged, the other bound cells to geometryParamChanged. functionLabel and usedFunctions
 * read the finished tables, so they answer for the last update.
 */
#include "Mixers.h"

#include "FactSystem/Fact.h"
#include "MixerChannel.h"
#include "MixerChannelConfig.h"
#include "MixerChannelConfigInstance.h"
#include "MixerChannelConfigVirtualAxis.h"
#include "MixerConfigGroup.h"
#include "MixerConfigParameter.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Vehicle/ParameterManager.h"

OBK_LOGGING_CATEGORY(ActuatorsMixerLog, "Vehicle.Actuators.Mixer")

namespace Mixer {

Mixers::Mixers(ParameterManager *parameterManager, QObject *parent)
    : QObject(parent)
    , _parameterManager(parameterManager)
    , _groups(new QmlObjectListModel(this))
{
}

// Clears the groups before replacing the metadata, because their rows hold pointers into _rules.
// Ends with a full update.
void Mixers::reset(const ActuatorTypeDefs &actuatorTypes, const GeometryDefs &geometries, const FunctionDefs &functions,
                   const RuleDefs &rules)
{
    _groups->clearAndDeleteContents();
    _functionSpecificLabels.clear();
    _actuatorTypes = actuatorTypes;
    _geometries = geometries;
    _functions = functions;
    _rules = rules;
    _options.clear();
    // One condition per geometry in the same order, so an index into _options is also an index
    // into _geometries.
    for (const GeometryDef &geometry : std::as_const(_geometries)) {
        _options.append(Condition(geometry.option, _parameterManager, QStringLiteral("mixer-option")));
    }
    update();
}

// Null when no option held at the last update. The pointer refers to an element of _geometries, so
// do not keep it across a reset.
const GeometryDef *Mixers::selectedGeometryDef() const
{
    return _selectedGeometry >= 0 ? &_geometries.at(_selectedGeometry) : nullptr;
}

QString Mixers::title() const
{
    const GeometryDef *geometry = selectedGeometryDef();
    return geometry ? geometry->title : QString();
}

QString Mixers::helpUrl() const
{
    const GeometryDef *geometry = selectedGeometryDef();
    return geometry ? geometry->helpUrl : QString();
}

// Looking a parameter up also subscribes to it, so its later changes reach paramChanged. Returns
// null without a manager or when the vehicle lacks the parameter; callers have to cope with that.
Fact *Mixers::_getFact(const QString &name)
{
    if (!_parameterManager || !_parameterManager->parameterExists(-1, name)) {
        qCDebug(ActuatorsMixerLog) << "Mixers: Param does not exist:" << name;
        return nullptr;
    }
    Fact *fact = _parameterManager->getParameter(-1, name);
    _subscribe(fact, false);
    return fact;
}

// The sets guard against double connections: a count parameter read twice during one update is
// still connected once. Null is ignored, so callers need not check.
void Mixers::_subscribe(Fact *fact, bool geometry)
{
    if (!fact) {
        return;
    }
    QSet<Fact *> &set = geometry ? _geometryFacts : _paramFacts;
    if (set.contains(fact)) {
        return;
    }
    set.insert(fact);
    if (geometry) {
        (void)connect(fact, &Fact::rawValueChanged, this, &Mixers::geometryParamChanged);
    } else {
        (void)connect(fact, &Fact::rawValueChanged, this, &Mixers::paramChanged);
    }
}

void Mixers::_unsubscribeAll()
{
    for (Fact *fact : std::as_const(_paramFacts)) {
        (void)disconnect(fact, &Fact::rawValueChanged, this, &Mixers::paramChanged);
    }
    for (Fact *fact : std::as_const(_geometryFacts)) {
        (void)disconnect(fact, &Fact::rawValueChanged, this, &Mixers::geometryParamChanged);
    }
    // Has to go with the disconnects: a fact left in a set would be taken as connected and skipped
    // by the next _subscribe.
    _paramFacts.clear();
    _geometryFacts.clear();
}

// Rebuilds everything instead of adjusting it, so pointers to groups, columns, rows or cells must
// not be kept across a call.
void Mixers::update()
{
    _groups->clearAndDeleteContents();
    _functionSpecificLabels.clear();
    _unsubscribeAll();

    _selectedGeometry = -1;
    // The first option that holds wins, so the order in the metadata matters. A text Condition
    // cannot read counts as true and ends the search as well.
    for (int i = 0; i < _options.size(); ++i) {
        if (_options.at(i).evaluate()) {
            _selectedGeometry = i;
            break;
        }
    }
    if (_selectedGeometry >= 0) {
        _subscribe(_options.at(_selectedGeometry).parameter(), false);
        qCDebug(ActuatorsMixerLog) << "selected mixer index:" << _selectedGeometry;

        // Next free index per actuator type. Two groups of the same type with 4 and 2 rows get
        // indices 0 to 3 and 4 to 5, and so distinct output functions.
        QHash<QString, int> typeCounts;
        for (const ActuatorGroupDef &groupDef : _geometries.at(_selectedGeometry).actuatorGroups) {
            int count = groupDef.count;
            if (!groupDef.countParameter.isEmpty()) {
                // If the count parameter is missing, the definition's own count stays in force.
                if (Fact *countFact = _getFact(groupDef.countParameter)) {
                    count = countFact->rawValue().toInt();
                }
            }
            // Bounded: the count comes from the vehicle.
            count = qBound(0, count, 256);
            int typeIndex = typeCounts.value(groupDef.actuatorType, 0);
            auto *group = new MixerConfigGroup(this, groupDef);
            const auto type = _actuatorTypes.constFind(groupDef.actuatorType);
            // With an unknown type the group is still built, but without the type's columns and
            // with output function 0 for its rows.
            const bool typeExists = type != _actuatorTypes.constEnd();
            QmlObjectListModel *columns = group->channelConfigs();
            if (typeExists) {
                // The type's own columns come first. They have no role or identifier, and true
                // makes their parameter index run across groups.
                for (const Parameter &parameter : type->perItemParameters) {
                    ItemParameterDef item;
                    item.param = parameter;
                    columns->append(new ChannelConfig(group, item, true));
                    emit group->channelConfigsChanged();
                }
            }
            // Positions are noted before each append, so they include the type's columns in front:
            // after one such column, the first item is at 1.
            int axisColumn[3] = {-1, -1, -1};
            const RuleDef *rule = nullptr;
            for (const ItemParameterDef &item : groupDef.itemParameters) {
                switch (item.function) {
                case Function::AxisX:
                    axisColumn[0] = columns->count();
                    break;
                case Function::AxisY:
                    axisColumn[1] = columns->count();
                    break;
                case Function::AxisZ:
                    axisColumn[2] = columns->count();
                    break;
                default:
                    break;
                }
                columns->append(new ChannelConfig(group, item, false));
                emit group->channelConfigsChanged();
                if (!item.identifier.isEmpty()) {
                    // If several rules name this identifier, or several columns select one, the
                    // last match wins. The pointer leads into _rules, so that list must stay
                    // unchanged while the rows use it.
                    for (const RuleDef &candidate : std::as_const(_rules)) {
                        if (candidate.selectIdentifier == item.identifier) {
                            rule = &candidate;
                        }
                    }
                }
            }
            // The combined column is added only when all three axes are present. It goes in at the
            // X column's place and moves that one to the right.
            if (axisColumn[0] >= 0 && axisColumn[1] >= 0 && axisColumn[2] >= 0) {
                auto *xColumn = columns->value<ChannelConfig *>(axisColumn[0]);
                ItemParameterDef axis;
                // Copies the X column's settings, such as its advanced flag, but not its role, so
                // the row's search for axis cells passes over the combined one.
                axis.param = xColumn->parameter();
                axis.param.label = tr("Axis");
                axis.param.name.clear();
                columns->insert(axisColumn[0], new ChannelConfigVirtualAxis(group, axis, false));
                emit group->channelConfigsChanged();
            }
            if (!groupDef.countParameter.isEmpty()) {
                group->setCountParam(new ConfigParameter(group, _getFact(groupDef.countParameter), QString(), false));
            }

            for (int i = 0; i < count; ++i, ++typeIndex) {
                int outputFunction = 0;
                QString label;
                if (typeExists) {
                    // With functionMin 101 and typeIndex 2 the row drives function 103.
                    outputFunction = type->functionMin + typeIndex;
                    label = _functions.value(outputFunction).label;
                    if (label.isEmpty()) {
                        qCWarning(ActuatorsMixerLog) << "No label for output function" << outputFunction;
                    }
                }
                QString prefix;
                // A single prefix is a template for all rows, numbered from 1: "Motor ${i}" gives
                // "Motor 1" in row 0. Several prefixes are taken row by row, and rows past the end
                // of the list get none.
                if (groupDef.itemLabelPrefix.size() == 1) {
                    prefix = groupDef.itemLabelPrefix.first();
                    prefix.replace(QStringLiteral("${i}"), QString::number(i + 1));
                } else if (i < groupDef.itemLabelPrefix.size()) {
                    prefix = groupDef.itemLabelPrefix.at(i);
                }
                if (!prefix.isEmpty()) {
                    label = prefix + QStringLiteral(" (") + label + QLatin1Char(')');
                    // Kept without the part in brackets, for functionLabel.
                    _functionSpecificLabels[outputFunction] = prefix;
                }
                auto *channel = new MixerChannel(group, label, outputFunction, i, typeIndex, rule);
                QmlObjectListModel *row = channel->configInstances();
                for (int c = 0; c < columns->count(); ++c) {
                    auto *column = columns->value<ChannelConfig *>(c);
                    // Type cells are watched apart from the rest, since their value decides what
                    // functionLabel returns.
                    ChannelConfigInstance *instance = column->instantiate(
                        i, typeIndex, _parameterManager,
                        [this](Function function, Fact *fact) { _subscribe(fact, function != Function::Type); });
                    if (rule) {
                        // The selector's identifier is not empty here, since the rule was found
                        // through a named column; a column without an identifier therefore cannot
                        // pass for the selector.
                        if (column->identifier() == rule->selectIdentifier) {
                            // Taken before the append below, so the count is the position this
                            // cell is about to get.
                            channel->setRuleSelectInstance(row->count());
                            if (instance->fact()) {
                                // Gives applyRule the current selection to compare with, so that
                                // only a later change brings in defaults.
                                channel->setRuleSelectValue(instance->fact()->rawValue().toInt());
                            }
                        } else {
                            for (int k = 0; k < rule->applyIdentifiers.size(); ++k) {
                                if (rule->applyIdentifiers.at(k) == column->identifier()) {
                                    // The position in applyIdentifiers is also the position of the
                                    // cell's item in the rule's lists.
                                    instance->setRuleItemIndex(k);
                                }
                            }
                        }
                        // Connects every cell with a fact, not just the selector, so an edit
                        // outside the limits is corrected too. The combined axis cell has no fact
                        // yet; its choices arrive through the axis facts.
                        if (instance->fact()) {
                            (void)connect(instance->fact(), &Fact::rawValueChanged, channel,
                                          qOverload<>(&MixerChannel::applyRule));
                        }
                    }
                    row->append(instance);
                }
                // Needs its own loop: the combined axis cell stands before the axis cells it looks
                // for, so the row must be full first.
                for (int c = 0; c < row->count(); ++c) {
                    row->value<ChannelConfigInstance *>(c)->onAllInstancesCreated(row);
                }
                // Runs after the loop above, so that the combined axis cell follows the X cell's
                // new state, and before the row is listed. True keeps the building of a table from
                // writing parameters.
                channel->applyRule(true);
                group->channels()->append(channel);
                emit group->channelsChanged();
            }

            for (const Parameter &parameter : groupDef.parameters) {
                group->configParams()->append(
                    new ConfigParameter(group, _getFact(parameter.name), parameter.label, parameter.advanced));
            }
            _groups->append(group);
            // Has moved on by the number of rows, so the next group of this type continues from
            // here.
            typeCounts[groupDef.actuatorType] = typeIndex;
        }
    }
    // Sent even when no geometry was selected, since the old groups are gone in that case too.
    emit groupsChanged();
}

// Prefers the text of the actuator's type cell, then the metadata's row prefix, then the
// function's own label. If two rows are set to the same type "Rudder", the one on "Servo 2" reads
// "Rudder (Servo 2)".
QString Mixers::functionLabel(int outputFunction) const
{
    Fact *typeFact = nullptr;
    // Looks for a type cell with a fact in the rows of this function; the loop conditions end the
    // search at the first one.
    for (int g = 0; g < _groups->count() && !typeFact; ++g) {
        QmlObjectListModel *channels = _groups->value<MixerConfigGroup *>(g)->channels();
        for (int c = 0; c < channels->count() && !typeFact; ++c) {
            auto *channel = channels->value<MixerChannel *>(c);
            if (channel->outputFunction() != outputFunction) {
                continue;
            }
            QmlObjectListModel *row = channel->configInstances();
            for (int i = 0; i < row->count(); ++i) {
                auto *cell = row->value<ChannelConfigInstance *>(i);
                if (cell->fact() && cell->channelConfig()->function() == Function::Type) {
                    typeFact = cell->fact();
                    break;
                }
            }
        }
    }
    const QString functionDefLabel = _functions.value(outputFunction).label;
    // No row has such a cell, or the function is not in the tables at all.
    if (!typeFact) {
        return _functionSpecificLabels.value(outputFunction, functionDefLabel);
    }
    // Another actuator of the same type: the function's own label tells them apart.
    const QVariant typeValue = typeFact->rawValue();
    for (int g = 0; g < _groups->count(); ++g) {
        QmlObjectListModel *channels = _groups->value<MixerConfigGroup *>(g)->channels();
        for (int c = 0; c < channels->count(); ++c) {
            auto *channel = channels->value<MixerChannel *>(c);
            // Leaves out the function's own rows, which would match themselves.
            if (channel->outputFunction() == outputFunction) {
                continue;
            }
            QmlObjectListModel *row = channel->configInstances();
            for (int i = 0; i < row->count(); ++i) {
                auto *cell = row->value<ChannelConfigInstance *>(i);
                if (cell->fact() && cell->channelConfig()->function() == Function::Type &&
                    cell->fact()->rawValue() == typeValue) {
                    return typeFact->enumOrValueString() + QStringLiteral(" (") + functionDefLabel + QLatin1Char(')');
                }
            }
        }
    }
    // No other row has this type, so its text is enough.
    return typeFact->enumOrValueString();
}

// Collects the output functions of the current rows, or just those of required groups. The result
// is empty when no geometry is selected.
QSet<int> Mixers::usedFunctions(bool requiredOnly) const
{
    QSet<int> used;
    for (int g = 0; g < _groups->count(); ++g) {
        auto *group = _groups->value<MixerConfigGroup *>(g);
        if (requiredOnly && !group->group().required) {
            continue;
        }
        QmlObjectListModel *channels = group->channels();
        for (int c = 0; c < channels->count(); ++c) {
            const int function = channels->value<MixerChannel *>(c)->outputFunction();
            // Rows of a group with an unknown actuator type carry 0, which stands for no function.
            if (function != 0) {
                used.insert(function);
            }
        }
    }
    return used;
}

} // namespace Mixer
