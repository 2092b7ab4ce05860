/*
 * Loads a component's actuator file and passes both its path and the parsed document to the
 * vehicle.
 */
#include "CompInfoActuators.h"

#include "Vehicle/Vehicle.h"

#include <QtCore/QJsonDocument>

OBK_LOGGING_CATEGORY(CompInfoActuatorsLog, "ComponentInformation.CompInfoActuators")

CompInfoActuators::CompInfoActuators(quint8 compId_, Vehicle *vehicle_, QObject *parent)
    : CompInfo(5, compId_, vehicle_, parent)
{
}

void CompInfoActuators::setJson(const QString &metadataJsonFileName)
{
    if (metadataJsonFileName.isEmpty()) {
        return;
    }
    QJsonDocument document;
    if (!_readJson(metadataJsonFileName, QStringLiteral(":/json/component_metadata/actuators.schema.json"), document,
                   CompInfoActuatorsLog())) {
        // The vehicle is called even if the file could not be read; the reset ensures it then gets
        // a null document.
        document = QJsonDocument();
    }
    if (vehicle) {
        vehicle->setActuatorsMetadata(compId, metadataJsonFileName, document);
    }
}
