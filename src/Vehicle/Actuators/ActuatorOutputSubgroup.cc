/*
 * Creates the three empty list models of a subgroup as its children and swaps its primary
 * parameter; the lists are filled from outside, through the getters.
 */
#include "ActuatorOutputSubgroup.h"

#include "ActuatorOutputConfigParameter.h"
#include "QmlControls/QmlObjectListModel.h"

namespace ActuatorOutputs {

ActuatorOutputSubgroup::ActuatorOutputSubgroup(QObject *parent, const QString &label)
    : QObject(parent)
    , _label(label)
    , _channels(new QmlObjectListModel(this))
    , _channelConfigs(new QmlObjectListModel(this))
    , _configParams(new QmlObjectListModel(this))
{
}

void ActuatorOutputSubgroup::setPrimaryParam(ConfigParameter *parameter)
{
    // Deleting null does nothing, so the first call needs no check. The new parameter must be a
    // different object, because the old one is gone before the assignment.
    delete _primaryParam;
    _primaryParam = parameter;
}

} // namespace ActuatorOutputs
