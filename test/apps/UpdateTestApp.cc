// A tiny program that the update tests install into a managed installation.
// It runs the update service with the real back end, as the program does:
//   "update": checks, downloads and hands the package over at exit, asking
//             for a restart; prints how the check went.
//   "switch <channel>": switches to the channel, prints what it offers and
//             whether it must be confirmed, then cancels.
//   otherwise: reports the outcome of the last hand-off into
//             <root>/report.<version>.txt and exits.
// Its version is the VERSION file of its installed tree; the test's policy key
// comes in OBK_TEST_POLICY_KEY as "<key id>:<public key hex>".

#include "AppUpdate/AppUpdateManager.h"
#include "AppUpdate/UpdateTrustedKeys.h"
#include "AppUpdate/UpdaterBackend.h"
#include "AppUpdate/UpdaterInstallation.h"
#include "AppUpdate/UpdaterLibrary.h"
#include "Settings/SettingsManager.h"
#include "common/AppUpdateManagerTestAccess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTimer>

#include <cstdio>

namespace {

constexpr int kGiveUpMs = 60000;

QString readVersion()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/../VERSION"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

void print(const QString &line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    vpkc_app_run(nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKUpdateTestApp"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SettingsManager::instance()->init();

    const QStringList key = qEnvironmentVariable("OBK_TEST_POLICY_KEY").split(QLatin1Char(':'));
    if (key.size() == 2) {
        AppUpdate::setTestTrustedKeys({{key.at(0), key.at(1)}});
    }
    const QString version = readVersion();
    auto manager = AppUpdateManagerTestAccess::make(std::make_unique<AppUpdate::UpdaterBackend>(), version);
    QStringList failures;
    QObject::connect(manager.get(), &AppUpdateManager::applyFailed,
                     [&failures](const QString &expected, const QString &actual) { failures << expected + ' ' + actual; });
    manager->init();

    const QString mode = app.arguments().value(1);
    if (mode != QLatin1String("update") && mode != QLatin1String("switch")) {
        const QString root = AppUpdate::UpdaterInstallation::locate(QCoreApplication::applicationFilePath()).root();
        QFile report(root + QStringLiteral("/report.%1.txt").arg(version));
        if (report.open(QIODevice::WriteOnly)) {
            report.write(QStringLiteral("running %1\napplyFailed %2\n").arg(version, failures.join(',')).toUtf8());
        }
        return 0;
    }

    QObject::connect(manager.get(), &AppUpdateManager::stateChanged, &app, [&](AppUpdateManager::State state) {
        switch (state) {
        case AppUpdateManager::UpdateAvailable:
            if (mode == QLatin1String("switch")) {
                print(QStringLiteral("offer %1 confirm %2 installActions %3")
                          .arg(manager->availableVersion())
                          .arg(int(manager->downgradeConfirmationRequired()))
                          .arg(int(manager->installActionsAvailable())));
                manager->cancelDowngrade();
                return;
            }
            manager->downloadUpdate();
            return;
        case AppUpdateManager::Idle:
            print(QStringLiteral("state %1 offer %2").arg(int(state)).arg(manager->availableVersion()));
            app.exit(0);
            return;
        case AppUpdateManager::ReadyToApply:
            print(QStringLiteral("ready %1").arg(manager->availableVersion()));
            print(manager->applyPendingUpdateOnExit(false, true) ? QStringLiteral("handed over")
                                                                 : QStringLiteral("hand-off failed"));
            app.exit(0);
            return;
        case AppUpdateManager::UpToDate:
        case AppUpdateManager::Error:
            print(QStringLiteral("state %1 notifyOnly %2 error %3")
                      .arg(int(state))
                      .arg(int(manager->notifyOnly()))
                      .arg(manager->errorString()));
            app.exit(0);
            return;
        default:
            return;
        }
    });
    QTimer::singleShot(kGiveUpMs, &app, [&app] {
        print(QStringLiteral("timed out"));
        app.exit(1);
    });
    if (mode == QLatin1String("switch")) {
        manager->requestChannelSwitch(app.arguments().value(2));
    } else {
        manager->checkForUpdates();
    }
    return app.exec();
}
