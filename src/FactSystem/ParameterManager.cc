#include "ParameterManager.h"

#include "Fact.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

ParameterManager::ParameterManager(QObject *parent)
    : QObject(parent)
{
}

QString ParameterManager::parameterCacheDir()
{
    const QFileInfo settingsFile(QSettings().fileName());
    return settingsFile.dir().filePath(settingsFile.completeBaseName() + QStringLiteral("/ParamCache"));
}

bool ParameterManager::parameterExists(int componentId, const QString &name) const
{
    return getParameter(componentId, name) != nullptr;
}

Fact *ParameterManager::getParameter(int componentId, const QString &name) const
{
    return _componentFacts.value(componentId).value(name);
}

void ParameterManager::setParametersReady(bool parametersReady)
{
    if (_parametersReady == parametersReady) {
        return;
    }
    _parametersReady = parametersReady;
    emit parametersReadyChanged(parametersReady);
}

void ParameterManager::addParameter(Fact *fact)
{
    fact->setParent(this);
    _componentFacts[fact->componentId()].insert(fact->name(), fact);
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

void ParameterManager::refreshAllParameters()
{
    setParameterDownloadSkipped(false);
    tryHashCheckCacheLoad();
}

void ParameterManager::tryHashCheckCacheLoad()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            _parametersReady = true;
            emit parametersReadyChanged(true);
        },
        Qt::QueuedConnection);
}

void ParameterManager::setParameterDownloadSkipped(bool skipped)
{
    if (_parameterDownloadSkipped != skipped) {
        _parameterDownloadSkipped = skipped;
        emit parameterDownloadSkippedChanged(skipped);
    }
}
