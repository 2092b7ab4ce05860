#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>

class ParameterMetaData;

// Describes a log's parameters from the firmware's parameter metadata.
namespace LogViewerParamMetaData {

void enrichForAPM(QVariantList &parameters, const QString &vehicleType, int major, int minor);
void enrichFromMetaData(QVariantList &parameters, ParameterMetaData *metaData);
QString apmMetaDataVehicleName(const QString &vehicleType);
QString findAPMMetaDataFile(const QString &vehicleName, int major, int minor);

} // namespace LogViewerParamMetaData
