#include "PX4FirmwarePlugin.h"

#include "FirmwarePlugin/PX4/PX4ParameterMetaData.h"

PX4FirmwarePlugin::PX4FirmwarePlugin(QObject *parent)
    : FirmwarePlugin(parent)
{
}

PX4FirmwarePlugin::~PX4FirmwarePlugin() = default;

QString PX4FirmwarePlugin::_internalParameterMetaDataFile(const Vehicle *vehicle) const
{
    Q_UNUSED(vehicle)
    return QStringLiteral(":/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json");
}

ParameterMetaData *PX4FirmwarePlugin::_createParameterMetaData()
{
    return new PX4ParameterMetaData();
}
