#include "AppSettings.h"

#include "FactSystem/SettingsFact.h"
#include "OBKApplication.h"
#include "Utilities/FileSystem/OBKFileHelper.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

OBK_LOGGING_CATEGORY(AppSettingsLog, "Settings.AppSettings")

AppSettings::AppSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("App"), QString(), parent)
{
    // Without a stored or overridden save directory, use the documents folder;
    // a boot test uses the temporary folder so its clean-up can remove it.
    Fact *savePathFact = savePath();
    if (savePathFact->rawValue().toString().isEmpty() && savePathFact->rawDefaultValue().toString().isEmpty()) {
        const auto *app = qobject_cast<const OBKApplication *>(QCoreApplication::instance());
        const bool bootTest = app && app->simpleBootTest();
        const QString base = QStandardPaths::writableLocation(bootTest ? QStandardPaths::TempLocation
                                                                       : QStandardPaths::DocumentsLocation);
        savePathFact->setRawValue(QDir(base).filePath(QCoreApplication::applicationName()));
    }
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::savePathsChanged);
    connect(savePathFact, &Fact::rawValueChanged, this, &AppSettings::_checkSavePathDirectories);
    _checkSavePathDirectories();
}

void AppSettings::_checkSavePathDirectories()
{
    const QString path = savePath()->rawValue().toString();
    // An empty path would name the working directory (and "/Logs" below it the root).
    if (path.isEmpty() || !OBKFileHelper::ensureDirectoryExists(path)) {
        return;
    }
    static const char *const children[] = {"Parameters", "Telemetry", "Missions", "Logs", "Video",
                                           "Photo", "CrashLogs", "MavlinkActions", "Settings"};
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    for (const char *child : children) {
        OBKFileHelper::ensureDirectoryExists(prefix + QLatin1String(child));
    }
}

AppSettings::~AppSettings() = default;

SettingsFact *AppSettings::_fact(SettingsFact *&cache, const char *name) const
{
    // Facts are made on first use; the getters stay callable on a const group.
    if (!cache) {
        cache = const_cast<AppSettings *>(this)->_createSettingsFact(QString::fromLatin1(name));
    }
    return cache;
}

Fact *AppSettings::audioMuted() const
{
    return _fact(_audioMutedFact, "audioMuted");
}

Fact *AppSettings::audioVolume() const
{
    return _fact(_audioVolumeFact, "audioVolume");
}

Fact *AppSettings::savePath() const
{
    return _fact(_savePathFact, "savePath");
}

Fact *AppSettings::followTarget() const
{
    return _fact(_followTargetFact, "followTarget");
}

Fact *AppSettings::disableAllPersistence() const
{
    return _fact(_disableAllPersistenceFact, "disableAllPersistence");
}

QString AppSettings::_childSavePath(const QString &childName) const
{
    const QString path = savePath()->rawValue().toString();
    if (path.isEmpty() || !QDir(path).exists()) {
        return QString();
    }
    return QDir(path).filePath(childName);
}
