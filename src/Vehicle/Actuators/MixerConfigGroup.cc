/*
 * Creates a group with its own copy of the definition and three empty lists, which Mixers::update
 * fills.
 */
#include "MixerConfigGroup.h"

#include "MixerConfigParameter.h"
#include "QmlControls/QmlObjectListModel.h"

namespace Mixer {

MixerConfigGroup::MixerConfigGroup(QObject *parent, const ActuatorGroupDef &group)
    : QObject(parent)
    , _group(group)
    , _channels(new QmlObjectListModel(this))
    , _channelConfigs(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
}

} // namespace Mixer
