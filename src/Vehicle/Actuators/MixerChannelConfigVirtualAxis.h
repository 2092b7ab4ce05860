#pragma once

#include "MixerChannelConfig.h"

namespace Mixer {

// The combined axis column: one direction choice standing for the three axis columns.
class ChannelConfigVirtualAxis : public ChannelConfig
{
    Q_OBJECT

public:
    using ChannelConfig::ChannelConfig;

    ChannelConfigInstance *instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *manager,
                                       const FactCallback &callback) override;
};

} // namespace Mixer
