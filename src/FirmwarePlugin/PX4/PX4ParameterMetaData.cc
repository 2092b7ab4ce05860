#include "PX4ParameterMetaData.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

OBK_LOGGING_CATEGORY(PX4ParameterMetaDataLog, "FirmwarePlugin.PX4ParameterMetaData")

PX4ParameterMetaData::PX4ParameterMetaData(QObject *parent)
    : ParameterMetaData(parent)
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

PX4ParameterMetaData::~PX4ParameterMetaData()
{
    qCDebug(PX4ParameterMetaDataLog) << this;
}

void PX4ParameterMetaData::parseParameterJson(const QJsonObject &json)
{
    const int version = json.value(QStringLiteral("version")).toInt(0);
    if (version <= 0) {
        qCWarning(PX4ParameterMetaDataLog) << "Parameter JSON version too old:" << version;
        return;
    }

    const QMap<QString, QString> noDefines;
    const QJsonArray parameters = json.value(QStringLiteral("parameters")).toArray();
    for (const QJsonValue &value : parameters) {
        if (!value.isObject()) {
            continue;
        }
        const QJsonObject object = value.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) {
            continue;
        }
        if (FactMetaData *const previous = _metaDataByName.take(name)) {
            qCWarning(PX4ParameterMetaDataLog) << "Duplicate parameter:" << name;
            previous->deleteLater();
        }

        FactMetaData *const metaData = FactMetaData::createFromJsonObject(object, noDefines, this);
        if (metaData->name().isEmpty()) {
            qCWarning(PX4ParameterMetaDataLog) << "Skipping invalid parameter metadata:" << name;
            metaData->deleteLater();
            continue;
        }
        _adjustMetaData(name, metaData);
        _metaDataByName.insert(name, metaData);
    }
}

void PX4ParameterMetaData::_adjustMetaData(const QString &name, FactMetaData *metaData)
{
    Q_UNUSED(name)
    if (metaData->category().isEmpty() || metaData->category() == QLatin1String("Other")) {
        metaData->setCategory(QStringLiteral("Standard"));
    }
    if (metaData->volatileValue()) {
        metaData->setReadOnly(true);
    }
    metaData->setShortDescription(metaData->shortDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    metaData->setLongDescription(metaData->longDescription().replace(QLatin1Char('\n'), QLatin1Char(' ')));
}
