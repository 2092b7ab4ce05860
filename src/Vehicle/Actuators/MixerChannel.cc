/*
 * Applies a metadata rule to one actuator's row of cells: the value in the selector cell picks a
 * list of items, and each item can limit, preset, hide or disable the cell that points at it.
 * Mixers::update fills the row, names the selector and runs applyRule once; later runs come from
 * value changes of the row's facts.
 */
#include "MixerChannel.h"

#include "FactSystem/Fact.h"
#include "MixerChannelConfigInstance.h"
#include "QmlControls/QmlObjectListModel.h"

namespace Mixer {

MixerChannel::MixerChannel(QObject *parent, const QString &label, int outputFunction, int paramIndex,
                           int actuatorTypeIndex, const RuleDef *rule)
    : QObject(parent)
    , _label(label)
    , _outputFunction(outputFunction)
    , _paramIndex(paramIndex)
    , _actuatorTypeIndex(actuatorTypeIndex)
    , _rule(rule)
    , _configInstances(new QmlObjectListModel(this))
{
}

void MixerChannel::applyRule(bool noConstraints)
{
    // The writes below change facts whose signals lead back here; _applyingRule ends such a nested
    // run at once.
    if (!_rule || _ruleSelectInstance < 0 || _applyingRule) {
        return;
    }
    _applyingRule = true;
    auto *selector = _configInstances->value<ChannelConfigInstance *>(_ruleSelectInstance);
    Fact *selectorFact = selector ? selector->fact() : nullptr;
    if (!selectorFact || selectorFact->type() != FactMetaData::valueTypeInt32) {
        _applyingRule = false;
        return;
    }
    const int selected = selectorFact->rawValue().toInt();
    const auto entry = _rule->items.constFind(selected);
    for (int i = 0; i < _configInstances->count(); ++i) {
        auto *cell = _configInstances->value<ChannelConfigInstance *>(i);
        // A selection the rule does not list lifts its effects: the whole row is shown and
        // enabled, and no value changes.
        if (entry == _rule->items.constEnd()) {
            cell->setRuleVisible(true);
            cell->setEnabled(true);
            continue;
        }
        // Cells the rule does not name, the selector among them, carry index -1 and keep their
        // state.
        if (!cell->fact() || cell->ruleItemIndex() < 0 || cell->ruleItemIndex() >= entry->size()) {
            continue;
        }
        const RuleItemDef &item = entry->at(cell->ruleItemIndex());
        double value = cell->fact()->rawValue().toDouble();
        bool clamped = false;
        if (item.hasMin && value < item.minValue) {
            value = item.minValue;
            clamped = true;
        }
        if (item.hasMax && value > item.maxValue) {
            value = item.maxValue;
            clamped = true;
        }
        // A new selection writes the default even over a value within the limits. Otherwise only a
        // value outside them is corrected: with limits 0 to 1, 1.5 becomes 1.
        if (selected != _ruleSelectValue && item.hasDefault) {
            if (!noConstraints) {
                cell->fact()->setRawValue(item.defaultValue);
            }
        } else if (clamped && !noConstraints) {
            cell->fact()->setRawValue(value);
        }
        cell->setRuleVisible(!item.hidden);
        cell->setEnabled(!item.disabled);
    }
    // Stored even when no values were written, so the next run compares against this selection.
    _ruleSelectValue = selected;
    _applyingRule = false;
}

} // namespace Mixer
