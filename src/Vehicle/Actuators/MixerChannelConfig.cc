/*
 * Creates a column's cells, one per row, binding each to a vehicle parameter or to a fixed value,
 * and derives the column's visibility from them. A cell's visibleChanged leads to
 * instanceVisibleChanged, which signals onward only when the column's own state flips.
 */
#include "MixerChannelConfig.h"

#include "ActuatorsCommon.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "MixerChannelConfigInstance.h"

namespace Mixer {

ChannelConfig::ChannelConfig(QObject *parent, const ItemParameterDef &parameter, bool perActuatorType)
    : QObject(parent)
    , _parameter(parameter)
    , _perActuatorType(perActuatorType)
{
}

ChannelConfigInstance *ChannelConfig::instantiate(int paramIndex, int actuatorTypeIndex, ParameterManager *manager,
                                                  const FactCallback &callback)
{
    const Parameter &param = _parameter.param;
    // With paramIndex 1, actuatorTypeIndex 3 and an offset of 1, a column counted per actuator
    // type uses index 4 and any other column index 2.
    const int index = (_perActuatorType ? actuatorTypeIndex : paramIndex) + param.indexOffset;
    const QString name = ActuatorsCommon::parameterName(param, index);
    Fact *fact = nullptr;
    if (!name.isEmpty() || _perActuatorType) {
        fact = ActuatorsCommon::bindFact(manager, param, name, index, this);
        // The callback lets the caller watch the bound fact. Without a fact the cell is still
        // created, with a null one, so that the row keeps one cell per column.
        if (fact) {
            callback(_parameter.function, fact);
        } else {
            qCDebug(ActuatorsCommonLog) << "ActuatorOutputChannel: Param does not exist:" << name;
        }
    } else {
        // A column without a parameter shows the metadata's fixed value for the row.
        float value = 0.f;
        // A single value serves every row. Otherwise row i takes entry i, and a row past the end
        // of the list shows 0: with {0.1, 0.2}, row 1 gets 0.2 and row 2 gets 0.
        if (_parameter.values.size() == 1) {
            value = _parameter.values.first();
        } else if (paramIndex >= 0 && paramIndex < _parameter.values.size()) {
            value = _parameter.values.at(paramIndex);
        }
        fact = new Fact(-1, QString(), FactMetaData::valueTypeFloat, this);
        auto *metaData = new FactMetaData(FactMetaData::valueTypeFloat, fact);
        metaData->setReadOnly(true);
        metaData->setDecimalPlaces(4);
        fact->setMetaData(metaData);
        fact->forceSetRawValue(value);
    }
    auto *instance = new ChannelConfigInstance(this, fact, this);
    _record(instance);
    return instance;
}

void ChannelConfig::_record(ChannelConfigInstance *instance)
{
    _instances.append(instance);
    (void)connect(instance, &ChannelConfigInstance::visibleChanged, this, &ChannelConfig::instanceVisibleChanged);
}

void ChannelConfig::instanceVisibleChanged()
{
    // One visible cell is enough to keep the column, so all cells are asked again on each signal.
    bool visible = false;
    for (const ChannelConfigInstance *instance : std::as_const(_instances)) {
        visible = visible || instance->visible();
    }
    if (visible != _visible) {
        _visible = visible;
        emit visibleChanged();
    }
}

} // namespace Mixer
