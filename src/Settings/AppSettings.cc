#include "AppSettings.h"

#include "FactSystem/Fact.h"
#include "OBKApplication.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

OBK_LOGGING_CATEGORY(AppSettingsLog, "Settings.AppSettings")

AppSettings::AppSettings(QObject *parent)
    : QObject(parent)
    , _audioVolume(new Fact(QString(), QStringLiteral("audioVolume"), 100.0, this))
    , _audioMuted(new Fact(QString(), QStringLiteral("audioMuted"), false, this))
    , _followTarget(new Fact(QString(), QStringLiteral("followTarget"), 2u, this))
    , _savePath(new Fact(QString(), QStringLiteral("savePath"), QString(), this))
{
    // The save directory defaults to the documents folder, or to the temporary
    // folder in a boot test, so that the boot test's clean-up can remove it.
    if (_savePath->rawValue().toString().isEmpty()) {
        const OBKApplication *app = qobject_cast<OBKApplication *>(QCoreApplication::instance());
        const bool bootTest = app && app->simpleBootTest();
        const QString base = QStandardPaths::writableLocation(bootTest ? QStandardPaths::TempLocation
                                                                       : QStandardPaths::DocumentsLocation);
        _savePath->setRawValue(QDir(base).filePath(QCoreApplication::applicationName()));
    }
    const QString savePath = _savePath->rawValue().toString();
    if (!QDir().mkpath(savePath)) {
        qCWarning(AppSettingsLog) << "Could not create the save directory" << savePath;
    }
}
