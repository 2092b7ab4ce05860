#include "ParameterManager.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

ParameterManager::ParameterManager(Vehicle *vehicle, QObject *parent)
    : QObject(parent)
    , _vehicle(vehicle)
{
}

QString ParameterManager::parameterCacheDir()
{
    const QFileInfo settingsFile(QSettings().fileName());
    return settingsFile.dir().filePath(settingsFile.completeBaseName() + QStringLiteral("/ParamCache"));
}

void ParameterManager::_handleParamValue(int componentId, const QString &parameterName, int parameterCount,
                                         int parameterIndex, int mavParamType, const QVariant &parameterValue)
{
    Q_UNUSED(componentId)
    Q_UNUSED(parameterName)
    Q_UNUSED(parameterCount)
    Q_UNUSED(parameterIndex)
    Q_UNUSED(mavParamType)
    Q_UNUSED(parameterValue)
}
