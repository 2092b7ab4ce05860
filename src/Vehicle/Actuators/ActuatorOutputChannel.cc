/*
 * Builds a row by binding each channel parameter config to the fact for this channel's index.
 * Facts that exist are also handed to the caller through factAdded, while the cells go into the
 * row's own model.
 */
#include "ActuatorOutputChannel.h"

#include "ActuatorOutputChannelConfig.h"
#include "ActuatorOutputChannelConfigInstance.h"
#include "ActuatorsCommon.h"
#include "QmlControls/QmlObjectListModel.h"

OBK_LOGGING_CATEGORY(ActuatorOutputsLog, "Vehicle.Actuators.ActuatorOutputs")

namespace ActuatorOutputs {

ActuatorOutputChannel::ActuatorOutputChannel(QObject *parent, const QString &label, int paramIndex,
                                             QmlObjectListModel *channelConfigs, ParameterManager *parameterManager,
                                             const std::function<void(Fact *)> &factAdded)
    : QObject(parent)
    , _label(label)
    , _paramIndex(paramIndex)
    , _configInstances(new QmlObjectListModel(this))
{
    for (int i = 0; i < channelConfigs->count(); ++i) {
        auto *config = channelConfigs->value<ChannelConfig *>(i);
        // The offset shifts the row's index for this parameter: paramIndex 3 with an indexOffset
        // of 1 looks up index 4.
        const int index = paramIndex + config->parameter().indexOffset;
        const QString name = ActuatorsCommon::parameterName(config->parameter(), index);
        Fact *fact = ActuatorsCommon::bindFact(parameterManager, config->parameter(), name, index, config);
        if (fact) {
            factAdded(fact);
        } else {
            qCDebug(ActuatorOutputsLog) << "ActuatorOutputChannel: Param does not exist:" << name;
        }
        // Appended even when the fact is null, so that cell i always belongs to config i and the
        // columns of all rows line up. Code that reads a cell must therefore check its fact.
        _configInstances->append(new ChannelConfigInstance(this, fact, config));
    }
}

} // namespace ActuatorOutputs
