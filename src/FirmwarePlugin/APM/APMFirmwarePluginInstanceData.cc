/*
 * Passes the parent on; the per-vehicle fields keep their in-class defaults.
 */
#include "APMFirmwarePluginInstanceData.h"

APMFirmwarePluginInstanceData::APMFirmwarePluginInstanceData(QObject *parent)
    : FirmwarePluginInstanceData(parent)
{
}
