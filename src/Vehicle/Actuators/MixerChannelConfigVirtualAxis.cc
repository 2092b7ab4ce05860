/*
 * Makes the combined axis cells. A cell needs no indices or parameter here, as it takes its values
 * from the row's axis cells in onAllInstancesCreated.
 */
#include "MixerChannelConfigVirtualAxis.h"

#include "MixerChannelConfigInstanceVirtualAxis.h"

namespace Mixer {

ChannelConfigInstance *ChannelConfigVirtualAxis::instantiate(int paramIndex, int actuatorTypeIndex,
                                                             ParameterManager *manager, const FactCallback &callback)
{
    Q_UNUSED(paramIndex)
    Q_UNUSED(actuatorTypeIndex)
    Q_UNUSED(manager)
    Q_UNUSED(callback)
    auto *instance = new ChannelConfigInstanceVirtualAxis(this, this);
    // Lets the cell's visibility count toward the column's.
    _record(instance);
    return instance;
}

} // namespace Mixer
