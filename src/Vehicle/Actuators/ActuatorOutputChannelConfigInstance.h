/*
 * Ties one fact to the column description it belongs to, so that a view can reach both from a
 * single object.
 */
#pragma once

#include <QtCore/QObject>

class Fact;

Q_MOC_INCLUDE("Vehicle/Actuators/ActuatorOutputChannelConfig.h")

namespace ActuatorOutputs {

class ChannelConfig;

// One cell of a subgroup's channel table.
class ChannelConfigInstance : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ActuatorOutputs::ChannelConfig *config READ channelConfig CONSTANT)
    Q_PROPERTY(Fact *fact READ fact CONSTANT)

public:
    ChannelConfigInstance(QObject *parent, Fact *fact, ChannelConfig *config);

    ChannelConfig *channelConfig() const { return _config; }
    Fact *fact() const { return _fact; }

private:
    // Neither this pointer nor the fact is deleted here; both must outlive the cell.
    ChannelConfig *_config = nullptr;
    Fact *_fact = nullptr;
};

} // namespace ActuatorOutputs
