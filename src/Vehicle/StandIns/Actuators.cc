/*
 * Each load replaces file name, metadata and error together, so a good document clears an earlier
 * error.
 */
#include "Actuators.h"

Actuators::Actuators(QObject *parent)
    : QObject(parent)
{
}

void Actuators::load(const QString &fileName, const QJsonDocument &document)
{
    _metadataFile = fileName;
    _metadata = document;
    _loadError = document.isNull() ? tr("Could not load metadata file: %1").arg(fileName) : QString();
}
