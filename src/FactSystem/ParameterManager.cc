#include "ParameterManager.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

QString ParameterManager::parameterCacheDir()
{
    const QFileInfo settingsFile(QSettings().fileName());
    return settingsFile.dir().filePath(settingsFile.completeBaseName() + QStringLiteral("/ParamCache"));
}
