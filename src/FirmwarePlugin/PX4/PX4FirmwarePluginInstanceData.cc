/*
 * Rules out one MAVLink command for PX4 in advance and leaves the others undecided.
 */
#include "PX4FirmwarePluginInstanceData.h"

PX4FirmwarePluginInstanceData::PX4FirmwarePluginInstanceData(QObject *parent)
    : FirmwarePluginInstanceData(parent)
{
}

FirmwarePluginInstanceData::CommandSupport PX4FirmwarePluginInstanceData::commandSupport(MAV_CMD command) const
{
    return command == MAV_CMD_DO_SET_MISSION_CURRENT ? Unsupported : Unknown;
}
