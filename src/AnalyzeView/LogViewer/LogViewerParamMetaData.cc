/*
 * Adds units, descriptions, decimal places and enum choices to the parameters read from a log. For
 * ArduPilot, enrichForAPM() maps the vehicle type to the name used in the resource files, picks a
 * metadata file by version, loads it and passes it to enrichFromMetaData(), which edits the list
 * in place. When a step finds nothing, the parameters stay as they were.
 */
#include "LogViewerParamMetaData.h"

#include "FirmwarePlugin/APM/APMParameterMetaData.h"
#include "FirmwarePlugin/ParameterMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QFile>

#include <memory>

OBK_LOGGING_CATEGORY(LogViewerParamMetaDataLog, "AnalyzeView.LogViewerParamMetaData")

namespace LogViewerParamMetaData {

namespace {

QString apmPath(const QString &vehicleName, int major, int minor)
{
    // For "Copter", 4 and 5 this ends in "APMParameterFactMetaData.Copter.4.5.json".
    return QStringLiteral(":/FirmwarePlugin/APM/APMParameterFactMetaData.%1.%2.%3.json").arg(vehicleName).arg(major).arg(minor);
}

} // namespace

QString apmMetaDataVehicleName(const QString &vehicleType)
{
    if (vehicleType == QLatin1String("ArduCopter")) return QStringLiteral("Copter");
    if (vehicleType == QLatin1String("ArduPlane")) return QStringLiteral("Plane");
    if (vehicleType == QLatin1String("ArduRover")) return QStringLiteral("Rover");
    if (vehicleType == QLatin1String("ArduSub")) return QStringLiteral("Sub");
    return QString();
}

QString findAPMMetaDataFile(const QString &vehicleName, int major, int minor)
{
    // Walks down from the wanted version to the nearest older file: 5.2 tries 5.2, 5.1, 4.10, 4.9
    // and so on to 4.1.
    while (major >= 4 && minor >= 1) {
        const QString path = apmPath(vehicleName, major, minor);
        if (QFile::exists(path)) {
            return path;
        }
        if (minor == 1) {
            --major;
            minor = 10;
        } else {
            --minor;
        }
    }
    // Nothing at or below the wanted version was found, so the lowest 4.x file from 4.0 to 4.9 is
    // taken, even if it is newer than the log. For 4.3 with only 4.5 present, this gives 4.5.
    for (int i = 0; i <= 9; ++i) {
        const QString path = apmPath(vehicleName, 4, i);
        if (QFile::exists(path)) {
            return path;
        }
    }
    return QString();
}

void enrichFromMetaData(QVariantList &parameters, ParameterMetaData *metaData)
{
    if (!metaData) {
        return;
    }
    for (QVariant &entry : parameters) {
        // toMap() returns a copy, so the edited map has to be assigned back to the entry at the
        // end of the loop.
        QVariantMap map = entry.toMap();
        const QString name = map.value(QStringLiteral("name")).toString();
        const bool isFloat = map.value(QStringLiteral("isFloat")).toBool();
        // An entry without "isFloat" is looked up as an integer.
        const FactMetaData *fact = metaData->getMetaDataForFact(
            name, isFloat ? FactMetaData::valueTypeFloat : FactMetaData::valueTypeInt32);
        if (fact) {
            map.insert(QStringLiteral("decimalPlaces"), fact->decimalPlaces());
            map.insert(QStringLiteral("units"), fact->rawUnits());
            map.insert(QStringLiteral("shortDescription"), fact->shortDescription());
            map.insert(QStringLiteral("enumStrings"), fact->enumStrings());
            map.insert(QStringLiteral("enumValues"), fact->enumValues());
        }
        entry = map;
    }
}

void enrichForAPM(QVariantList &parameters, const QString &vehicleType, int major, int minor)
{
    if (parameters.isEmpty()) {
        return;
    }
    const QString vehicleName = apmMetaDataVehicleName(vehicleType);
    if (vehicleName.isEmpty()) {
        qCDebug(LogViewerParamMetaDataLog) << "Unknown APM vehicle type:" << vehicleType;
        return;
    }
    // Versions below 4 or unknown (-1) start from high numbers so that the downward search meets
    // the newest file first: -1 and -1 start at 9.99, while 4 and -1 start at 4.99 and stay within
    // 4.x.
    const int searchMajor = major < 4 ? 9 : major;
    const int searchMinor = minor < 0 ? 99 : minor;
    const QString path = findAPMMetaDataFile(vehicleName, searchMajor, searchMinor);
    if (path.isEmpty()) {
        qCDebug(LogViewerParamMetaDataLog) << "No APM metadata file found for" << vehicleType << major << "." << minor;
        return;
    }
    qCDebug(LogViewerParamMetaDataLog) << "Loading APM metadata:" << path;
    const auto metaData = std::make_unique<APMParameterMetaData>();
    metaData->loadParameterFactMetaDataFile(path);
    enrichFromMetaData(parameters, metaData.get());
}

} // namespace LogViewerParamMetaData
