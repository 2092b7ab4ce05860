/*
 * Keeps the display state of one table cell and signals each time it is set.
 */
#include "MixerChannelConfigInstance.h"

#include "MixerChannelConfig.h"

namespace Mixer {

ChannelConfigInstance::ChannelConfigInstance(QObject *parent, Fact *fact, ChannelConfig *config)
    : QObject(parent)
    , _fact(fact)
    , _config(config)
{
}

// A plain cell needs nothing from its neighbours; a cell that does overrides this.
void ChannelConfigInstance::onAllInstancesCreated(QmlObjectListModel *row)
{
    Q_UNUSED(row)
}

// The setters always signal: the rule code re-announces each cell it touched.
void ChannelConfigInstance::setRuleVisible(bool visible)
{
    _ruleVisible = visible;
    emit visibleChanged();
}

void ChannelConfigInstance::setEnabled(bool enabled)
{
    _enabled = enabled;
    emit enabledChanged();
}

// Has its own flag, so that a rule run cannot undo the hiding done by a direction preset, or the
// reverse.
void ChannelConfigInstance::setAxisVisible(bool visible)
{
    _axisVisible = visible;
    emit visibleChanged();
}

} // namespace Mixer
