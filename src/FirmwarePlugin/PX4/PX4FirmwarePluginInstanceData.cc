#include "PX4FirmwarePluginInstanceData.h"

PX4FirmwarePluginInstanceData::PX4FirmwarePluginInstanceData(QObject *parent)
    : FirmwarePluginInstanceData(parent)
{
}
