#include "AppSettings.h"

#include "FactSystem/SettingsFact.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QDir>

OBK_LOGGING_CATEGORY(AppSettingsLog, "Settings.AppSettings")

AppSettings::AppSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("App"), QString(), parent)
{
}

AppSettings::~AppSettings() = default;

Fact *AppSettings::savePath()
{
    if (!_savePathFact) {
        _savePathFact = _createSettingsFact(QStringLiteral("savePath"));
        connect(_savePathFact, &Fact::rawValueChanged, this, &AppSettings::savePathsChanged);
    }
    return _savePathFact;
}

QString AppSettings::_childSavePath(const QString &childName)
{
    const QString path = savePath()->rawValue().toString();
    if (path.isEmpty() || !QDir(path).exists()) {
        return QString();
    }
    return QDir(path).filePath(childName);
}
